// The polling cycle: one tick of tmr_reload polls the modules, shows, charts and logs the values.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/bus/PortSession.h"
#include "core/bus/Pump.h"
#include "core/bus/StoppablePump.h"
#include "core/config/Settings.h"
#include "core/monitor/Clock.h"
#include "core/monitor/MainWindowView.h"
#include "core/monitor/MonitoredSeries.h"
#include "core/monitor/RefreshToggle.h"
#include "core/monitor/TemperatureLog.h"

namespace vemro {

inline constexpr char kPortFailedMessage[] = "COMPort konnte nicht ge\xF6"
                                             "ffnet werden.";
inline constexpr char kNoMoreValuesMessage[] = "Die Hardware meldet keine Werte mehr\r"
                                               "Das Aktualisieren wird abgebrochen";
// Its second line names the folder and the system's reason.
inline constexpr char kLogStartFailedMessage[] = "Das Mitloggen der Daten konnte nicht gestartet werden.";
inline constexpr char kLogWriteFailedMessage[] =
    "Es ist ein Fehler beim Schreiben der Daten auf die Festplatte aufgetreten.";

// Missed answers that are still retried; the next one stops refreshing.
inline constexpr std::int16_t kMaxRetriedMisses = 5;

// A cycle builds one Sample of the monitored series from the answers and keeps each series' last value
// itself: the window is shown the sample after each answer, and a completed cycle hands it to the chart
// (when every value fits 16 bits) and to the log. A series not polled keeps its value from before.
class PollingCycle {
public:
    PollingCycle(const Settings& settings, SharedPort& port, Pump& pump, LogState& log, std::string logDirectory,
                 const Clock& clock, MainWindowView& window, RefreshToggle& toggle);
    PollingCycle(const PollingCycle&) = delete;
    PollingCycle& operator=(const PollingCycle&) = delete;

    // The Timer event of tmr_reload: runs one cycle. A tick is dropped (returns at once, nothing shown,
    // MissedAnswers unchanged) while a cycle runs (in one of its pumps), while the ticks are held, while
    // a pass of this program holds the port (a module dialog's pass, the port probe) or a dialog waits
    // for it (SharedPort::Wait), and after requestStop(); refreshing and the log go on with the next tick.
    void run();
    bool running() const { return running_; }

    // Held while the quit question is open: its answer must come back at once, not after a cycle.
    void holdTicks(bool held) { ticksHeld_ = held; }

    // For closing the program: the running cycle ends after its current exchange, without further
    // pumps, messages, chart sample or log row, and closes the port; later ticks do nothing.
    void requestStop() { stopRequested_ = true; }

    // MissedAnswers: unanswered queries since the last stop of refreshing by the cycle.
    std::int16_t missedAnswers() const { return missedAnswers_; }

private:
    enum class Outcome { Next, Retry, Ended };

    void runCycle();
    // One query and its answer, kept in `sample` and in the values of the cycle when it is a series'.
    Outcome exchange(PortSession& session, const std::string& prefix, const std::string& queryName, Sample& sample);
    void stopForMissingAnswers(PortSession& session);
    void portFailed();
    void writeLog(const Sample& sample);
    // The message of a failed log start, with the folder and the system's reason on its second line.
    void logStartFailed();
    // Shows a message with an OK button. Every wait of the cycle is followed by a test for a stop
    // request that ends the cycle, so no box comes after one.
    void tell(const std::string& text, MessageIcon icon);

    bool running_ = false;
    bool stopRequested_ = false;
    bool ticksHeld_ = false;
    const Settings& settings_;
    SharedPort& port_;
    StoppablePump pump_;
    LogState& log_;
    std::string logDirectory_;
    const Clock& clock_;
    MainWindowView& window_;
    RefreshToggle& toggle_;
    std::int16_t missedAnswers_ = 0;
    // The last value of every series, whether this cycle answered it or not: what the log writes and
    // the chart takes for a series that is not polled.
    std::array<SeriesValue, kSeriesCount> values_;
};

}  // namespace vemro
