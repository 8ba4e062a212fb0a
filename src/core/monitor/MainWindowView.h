// What the polling cycle, the refresh toggle and the program's end need of the main window frmMain.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/Messages.h"
#include "core/monitor/MonitoredSeries.h"

namespace vemro {

// Background colours of the refresh indicator pic_aktualisieren.
enum class IndicatorColour { Red, Green, Yellow };

// Texts are Windows-1252 bytes; the window converts them at its widgets.
class MainWindowView {
public:
    virtual ~MainWindowView() = default;

    // Shows the sample of the running cycle, after each of its answers: each series' label takes its
    // text; one missing (not answered yet) keeps its caption.
    virtual void showSample(const Sample& sample) = 0;

    // Background of pic_aktualisieren.
    virtual void setRefreshIndicator(IndicatorColour colour) = 0;
    // Switches tmr_aktualisierung (500 ms, ends the green flash) on or off.
    virtual void setRefreshFlashTimer(bool on) = 0;
    // Makes pic_systemfehler visible and starts tmr_systemfehler, which hides it 500 ms later.
    virtual void showSystemFault() = 0;
    // Shows or hides pic_logging.
    virtual void setLoggingIndicatorVisible(bool visible) = 0;

    // Interval of tmr_reload in milliseconds.
    virtual void setReloadInterval(int milliseconds) = 0;
    // Switches tmr_reload on or off.
    virtual void setReloadTimer(bool on) = 0;

    // The check mark of mnu_aktualisieren: set while refreshing is on.
    virtual bool refreshChecked() const = 0;
    virtual void setRefreshChecked(bool checked) = 0;

    // A modal message box with the program's title; returns the button the user chose.
    virtual MessageAnswer showMessage(const std::string& text, MessageIcon icon, MessageButtons buttons) = 0;

    // One sample for frmChart's AddData: a value per series, taken at `time` (seconds since 1970 UTC).
    virtual void addChartSample(const ChartRow& values, std::int64_t time) = 0;

    // The menus and double-click targets take no more commands: the program is ending.
    virtual void disableCommands() = 0;
    // Closes the chart window frmChart with every other window of the chart, if one is loaded.
    virtual void closeChart() = 0;
    // Asks for the close of the main window again once the running handler has returned to the event
    // loop.
    virtual void closeLater() = 0;
    // The close is done: the program ends now, with every window it still has.
    virtual void endProgram() = 0;
    // A file-system path as Windows-1252 text for a message, with the system's separators.
    virtual std::string pathText(const std::string& path) const = 0;
};

}  // namespace vemro
