// The refresh toggle: switching on and off, the reminder, the 16-bit interval.
#include <gtest/gtest.h>

#include "core/config/Settings.h"
#include "core/monitor/RefreshToggle.h"
#include "support/MonitorFakes.h"

namespace vemro {
namespace {

using test::RecordingMainWindow;

// Drives a RefreshToggle against a recording window and checks what each switch leaves behind
// there. The toggle is bound to the fixture's settings and window once, so a test steers it by
// changing their fields and then calling toggle() or switchOff(). Whether toggle() switches on or
// off follows the window's state, not a flag of its own. Settings and window are declared before
// the toggle because members are constructed in that order.
class RefreshToggleTest : public ::testing::Test {
protected:
    Settings settings;
    RecordingMainWindow window;
    RefreshToggle toggle{settings, window};
};

TEST_F(RefreshToggleTest, SwitchingOnUsesTheRefreshTimeAsMilliseconds) {
    struct Case {
        std::int16_t seconds;
        bool logging;
        int interval;
    };
    // 32 is the last whole second whose milliseconds fit a signed 16-bit value: 32000 fits below
    // 32767, 33000 does not.
    for (const Case& c : {Case{1, false, 1000}, Case{5, true, 5000}, Case{32, true, 32000}}) {
        SCOPED_TRACE(c.seconds);
        // Assigned in place, so the toggle still refers to this window; the cleared check makes
        // toggle() switch on again instead of off.
        window = RecordingMainWindow();
        settings.RefreshSeconds = c.seconds;
        settings.LoggingEnabled = c.logging;
        toggle.toggle();
        EXPECT_EQ(window.indicator, IndicatorColour::Green);
        EXPECT_TRUE(window.checked);
        EXPECT_EQ(window.loggingVisible, c.logging);
        EXPECT_EQ(window.reloadInterval, c.interval);
        EXPECT_TRUE(window.reloadTimer);
        EXPECT_TRUE(window.messages.empty());
    }
}

// No usable refresh time: 0 is "not set", and outside 1 to 32 s the interval has no 16-bit product.
TEST_F(RefreshToggleTest, WithoutAUsableRefreshTimeTheReminderChangesNothing) {
    for (std::int16_t seconds : {0, -1, 33, 32767, -32768}) {
        SCOPED_TRACE(seconds);
        window = RecordingMainWindow();
        settings.RefreshSeconds = seconds;
        // Logging is enabled so that the hidden logging display below shows the refusal, not the
        // setting.
        settings.LoggingEnabled = true;
        toggle.toggle();
        ASSERT_EQ(window.messages.size(), 1u);
        EXPECT_EQ(window.messages[0].text, "Bitte zuerst eine Aktualisierungszeit eintragen\rMen\xFC"
                                           "punkt: Einstellungen");
        EXPECT_EQ(window.messages[0].icon, MessageIcon::None);
        EXPECT_EQ(window.messages[0].buttons, MessageButtons::Ok);
        EXPECT_FALSE(window.checked);
        EXPECT_FALSE(window.reloadTimer);
        EXPECT_EQ(window.reloadInterval, 0);
        EXPECT_FALSE(window.loggingVisible);
        EXPECT_EQ(window.indicator, IndicatorColour::Red);
    }
}

TEST_F(RefreshToggleTest, SecondToggleSwitchesOffWithoutAMessage) {
    settings.RefreshSeconds = 2;
    settings.LoggingEnabled = true;
    toggle.toggle();
    window.indicator = IndicatorColour::Yellow;  // between two cycles
    window.flashTimer = true;                    // a cycle's flash still running
    toggle.toggle();
    EXPECT_EQ(window.indicator, IndicatorColour::Red);
    EXPECT_FALSE(window.flashTimer);
    EXPECT_FALSE(window.loggingVisible);
    EXPECT_FALSE(window.reloadTimer);
    EXPECT_FALSE(window.checked);
    EXPECT_TRUE(window.messages.empty());
    // and on again
    toggle.toggle();
    EXPECT_TRUE(window.checked);
    EXPECT_TRUE(window.reloadTimer);
}

TEST_F(RefreshToggleTest, SwitchOffFormWorksWhateverTheMenuCheck) {
    window.loggingVisible = true;
    window.reloadTimer = true;
    window.indicator = IndicatorColour::Green;
    // The check was never set here, so toggle() would switch on; switchOff() must not depend on
    // it.
    toggle.switchOff();
    EXPECT_EQ(window.indicator, IndicatorColour::Red);
    EXPECT_FALSE(window.loggingVisible);
    EXPECT_FALSE(window.reloadTimer);
    EXPECT_FALSE(window.checked);
}

}  // namespace
}  // namespace vemro
