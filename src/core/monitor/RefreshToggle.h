// The refresh toggle of the main window: switches polling on and off.
#pragma once

#include "core/config/Settings.h"
#include "core/monitor/MainWindowView.h"

namespace vemro {

// Shown when refreshing is switched on without a usable refresh time.
inline constexpr char kRefreshTimeReminder[] = "Bitte zuerst eine Aktualisierungszeit eintragen\rMen\xFC"
                                               "punkt: Einstellungen";

class RefreshToggle {
public:
    RefreshToggle(const Settings& settings, MainWindowView& window) : settings_(settings), window_(window) {}

    // The menu item mnu_aktualisieren and the double-clicks on the refresh indicator: switches off
    // when refreshing is on, else switches on, or shows the reminder when there is no usable refresh
    // time. The first cycle runs one interval after switching on.
    void toggle();

    // The switch-off form, also used by the polling cycle's ending paths whatever the menu check:
    // indicator red (and its flash ended), pic_logging hidden, tmr_reload off, menu unchecked. Neither
    // the log nor the port is touched.
    void switchOff();

private:
    void switchOn();

    const Settings& settings_;
    MainWindowView& window_;
};

}  // namespace vemro
