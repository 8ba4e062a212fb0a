// Switching refreshing on and off from the main window.
#include "core/monitor/RefreshToggle.h"

namespace vemro {

void RefreshToggle::toggle() {
    if (window_.refreshChecked()) {
        switchOff();
        return;
    }
    // 0 is no refresh time. A time outside kRefreshInterval comes only from a hand-edited settings
    // file, as the settings dialog refuses it; it is refused like a missing time, with the same
    // reminder, rather than clamped to an interval the user never chose.
    if (settings_.RefreshSeconds == 0 || !kRefreshInterval.holds(settings_.RefreshSeconds)) {
        window_.showMessage(kRefreshTimeReminder, MessageIcon::None, MessageButtons::Ok);
        return;
    }
    switchOn();
}

void RefreshToggle::switchOff() {
    window_.setRefreshIndicator(IndicatorColour::Red);
    window_.setLoggingIndicatorVisible(false);
    window_.setReloadTimer(false);
    // A cycle's green flash still running would turn the indicator yellow while refreshing is off.
    window_.setRefreshFlashTimer(false);
    window_.setRefreshChecked(false);
}

void RefreshToggle::switchOn() {
    window_.setRefreshIndicator(IndicatorColour::Green);
    window_.setRefreshChecked(true);
    if (settings_.LoggingEnabled) window_.setLoggingIndicatorVisible(true);
    window_.setReloadInterval(RefreshInterval::milliseconds(settings_.RefreshSeconds));
    window_.setReloadTimer(true);
}

}  // namespace vemro
