// Switching refreshing on and off from the main window.
#include "core/monitor/RefreshToggle.h"

#include <cstdint>

namespace vemro {

namespace {

constexpr std::int16_t kMinRefreshSeconds = 1;

}  // namespace

void RefreshToggle::toggle() {
    if (window_.refreshChecked()) {
        switchOff();
        return;
    }
    // A refresh time outside 1 to 32 s has no 16-bit interval. The settings dialog refuses such
    // values, so only a hand-edited settings file gets here; it is refused like a missing time, with
    // the same reminder, rather than clamped to an interval the user never chose.
    if (settings_.RefreshSeconds < kMinRefreshSeconds || settings_.RefreshSeconds > kMaxRefreshSeconds) {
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
    const auto interval = static_cast<std::int16_t>(settings_.RefreshSeconds * kMillisecondsPerSecond);
    window_.setReloadInterval(interval);
    window_.setReloadTimer(true);
}

}  // namespace vemro
