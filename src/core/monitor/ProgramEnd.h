// The end of the program: the quit question of the main window and the close that follows it.
#pragma once

#include "core/bus/PortSession.h"
#include "core/config/Settings.h"
#include "core/monitor/MainWindowView.h"
#include "core/monitor/PollingCycle.h"
#include "core/monitor/TemperatureLog.h"

namespace vemro {

inline constexpr char kQuitQuestion[] = "Wirklich beenden";
inline constexpr char kSaveFailedMessage[] = "Die Einstellungen konnten nicht gespeichert werden.";

class ProgramEnd {
public:
    ProgramEnd(const Settings& settings, LogState& log, SharedPort& port, PollingCycle& cycle, MainWindowView& window)
        : settings_(settings), log_(log), port_(port), cycle_(cycle), window_(window) {}
    ProgramEnd(const ProgramEnd&) = delete;
    ProgramEnd& operator=(const ProgramEnd&) = delete;

    // Query-unload of the main window (close box, "Beenden"). Asks "Wirklich beenden" with the ticks
    // held; on "Nein" returns false and everything goes on as before. On "Ja" the window's commands and
    // the ticks stop, the cycle
    // and every reading pass stop after their current exchange, a sending pass runs to its end; then,
    // as soon as none of them is on the stack, the close is done: SaveSettings (a warning with the
    // file's path when it fails), StopLog, the chart closed, endProgram(). Returns true when the close
    // is done (the window closes now, also on any later call), false while it waits: the window is
    // then asked to close again (closeLater) when the last of them has left the stack.
    bool requestClose();

    // The system asks the program to end (a signal, the console's close, the session's end): as "Ja"
    // without the question. The same stops as on "Ja", then the window is asked to close (closeLater),
    // whose requestClose does the close or waits for the stack as above. A question open at that
    // moment counts as answered "Ja", whatever closes its box. Does nothing once the close is done.
    void endUnasked();

    // "Ja" was answered.
    bool confirmed() const { return confirmed_; }
    // The close is done.
    bool ended() const { return ended_; }

private:
    // What "Ja" stops at once; runs once.
    void confirm();
    void finish();

    const Settings& settings_;
    LogState& log_;
    SharedPort& port_;
    PollingCycle& cycle_;
    MainWindowView& window_;
    bool asking_ = false;
    bool confirmed_ = false;
    bool ended_ = false;
};

}  // namespace vemro
