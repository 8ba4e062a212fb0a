// OK of the settings dialog: how the entries are read, and that all are checked before any is applied.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/config/SettingsEntries.h"

namespace vemro {
namespace {

// Checks how the texts typed into the settings dialog become settings. Three tables drive it:
// interval texts go through refreshSecondsFrom, second counts through RefreshInterval, and whole
// sets of entries through applySettingsEntries. The last table runs each row on a Settings object
// with the same starting values and compares the returned message, the three settings and the
// timer calls. The German refusal texts are shared by the tables, so a reworded message has to be
// changed here as well.
constexpr char kOutOfRange[] = "Bitte eine Aktualisierung von 0 bis 32 Sekunden eintragen";
constexpr char kNoInterval[] = "Bitte Aktualisierung eintragen";
constexpr char kBadPort[] = "Bitte einen COM-Port wie COM1 eintragen";

struct IntervalCase {
    const char* text;
    int seconds;  // -1: refused
};

class IntervalEntry : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(IntervalEntry, ReadsTheNumberAtTheStartWithinTheTimersRange) {
    const auto seconds = refreshSecondsFrom(GetParam().text);
    // A negative expectation is only a marker for refusal. It cannot clash with a real result,
    // because the accepted range starts at 0.
    if (GetParam().seconds < 0) {
        EXPECT_FALSE(seconds) << GetParam().text;
    } else {
        EXPECT_EQ(seconds, std::optional<std::int16_t>(GetParam().seconds)) << GetParam().text;
    }
}

// Halves go to the even neighbour: "2.5" gives 2 and "3.5" gives 4. The range applies after
// rounding, so "32.5" becomes 32 and passes, while "32.6" becomes 33 and is refused. Text without
// a leading number counts as 0, blanks between digits are skipped, and "&H10" is read as
// hexadecimal. No name generator is given, since texts like "2.5" are not valid test names; the
// failure message shows the text instead.
INSTANTIATE_TEST_SUITE_P(Texts, IntervalEntry,
                         ::testing::Values(IntervalCase{"5", 5}, IntervalCase{"0", 0}, IntervalCase{"abc", 0},
                                           IntervalCase{"2.5", 2}, IntervalCase{"3.5", 4}, IntervalCase{"12s", 12},
                                           IntervalCase{" 1 2 ", 12}, IntervalCase{"&H10", 16}, IntervalCase{"32", 32},
                                           IntervalCase{"32.4", 32}, IntervalCase{"32.5", 32}, IntervalCase{"32.6", -1},
                                           IntervalCase{"33", -1}, IntervalCase{"-1", -1}, IntervalCase{"-0.5", 0},
                                           IntervalCase{"99999", -1}, IntervalCase{"1E400", -1}));

TEST(IntervalEntry, TheRefusalNamesTheLongestInterval) { EXPECT_EQ(kRefreshInterval.outOfRangeMessage(), kOutOfRange); }

// The timer's milliseconds hold at the bounds and beyond 32 s, where a 16-bit interval turned negative.
struct MillisecondsCase {
    const char* name;
    RefreshInterval interval;
    std::int16_t seconds;
    bool held;
    std::int32_t milliseconds;
    const char* refusal;
};

class IntervalMilliseconds : public ::testing::TestWithParam<MillisecondsCase> {};

TEST_P(IntervalMilliseconds, AreExactOverTheWholeRange) {
    const MillisecondsCase& c = GetParam();
    EXPECT_EQ(c.interval.holds(c.seconds), c.held) << c.seconds;
    // The conversion does not check the range: 61 seconds still give 61000 although holds()
    // refuses them. Callers have to ask holds() first.
    EXPECT_EQ(RefreshInterval::milliseconds(c.seconds), c.milliseconds) << c.seconds;
    // The message depends on the bounds alone, so it is compared for accepted seconds too.
    EXPECT_EQ(c.interval.outOfRangeMessage(), c.refusal);
}

// A second range shows that both bounds come from the object: 0 is held by kRefreshInterval but
// not here, and 33 the other way round.
constexpr RefreshInterval kUpToAMinute{1, 60};
constexpr char kUpToAMinuteRefusal[] = "Bitte eine Aktualisierung von 1 bis 60 Sekunden eintragen";

INSTANTIATE_TEST_SUITE_P(
    Bounds, IntervalMilliseconds,
    ::testing::Values(MillisecondsCase{"BelowZero", kRefreshInterval, -1, false, -1000, kOutOfRange},
                      MillisecondsCase{"Zero", kRefreshInterval, 0, true, 0, kOutOfRange},
                      MillisecondsCase{"Longest", kRefreshInterval, 32, true, 32000, kOutOfRange},
                      MillisecondsCase{"AboveTheLongest", kRefreshInterval, 33, false, 33000, kOutOfRange},
                      MillisecondsCase{"MinuteZero", kUpToAMinute, 0, false, 0, kUpToAMinuteRefusal},
                      MillisecondsCase{"MinuteShortest", kUpToAMinute, 1, true, 1000, kUpToAMinuteRefusal},
                      MillisecondsCase{"Minute33", kUpToAMinute, 33, true, 33000, kUpToAMinuteRefusal},
                      MillisecondsCase{"MinuteLongest", kUpToAMinute, 60, true, 60000, kUpToAMinuteRefusal},
                      MillisecondsCase{"MinuteAbove", kUpToAMinute, 61, false, 61000, kUpToAMinuteRefusal},
                      MillisecondsCase{"MinuteLargestNumber", kUpToAMinute, 32767, false, 32767000,
                                       kUpToAMinuteRefusal}),
    [](const ::testing::TestParamInfo<MillisecondsCase>& info) { return std::string(info.param.name); });

// The settings as the dialog finds them, and what OK leaves behind.
struct Outcome {
    std::int16_t port;
    std::int16_t seconds;
    bool logging;
    // Milliseconds handed to the timer callback, in call order. Empty means it was not called,
    // which differs from {0}, a call with interval 0.
    std::vector<int> intervals;
};

struct OkCase {
    const char* name;
    SettingsEntries entries;
    const char* refusal;  // nullptr: applied
    Outcome after;
};

// Has to match the values the test body puts into Settings before the call. It must also stay
// above kOkCases, whose rows copy it during initialization.
const Outcome kUnchanged{4, 9, false, {}};

// Entries are interval text, port text and logging. Each refused row asks for logging on while the
// start has it off, so a partly applied set of entries would show.
const OkCase kOkCases[] = {
    {"AppliesEverything", {"5", "COM12", true}, nullptr, {12, 5, true, {5000}}},
    {"ZeroIsAnInterval", {"0", "", true}, nullptr, {4, 0, true, {0}}},
    {"NoPortKeepsThePort", {"7", "", false}, nullptr, {4, 7, false, {7000}}},
    {"BlanksAreNoPort", {"7", " \t ", false}, nullptr, {4, 7, false, {7000}}},
    {"TypedPortInAnyCase", {"7", " com3 ", false}, nullptr, {3, 7, false, {7000}}},
    {"AnAbsentDeviceIsStillADevice", {"7", "COM6", false}, nullptr, {6, 7, false, {7000}}},
    {"EmptyInterval", {"", "COM12", true}, kNoInterval, kUnchanged},
    {"IntervalOutOfRange", {"33", "COM12", true}, kOutOfRange, kUnchanged},
    {"NoComPortText", {"5", "abc", true}, kBadPort, kUnchanged},
    {"PortZero", {"5", "COM0", true}, kBadPort, kUnchanged},
    {"AboveSixteen", {"5", "COM17", true}, kBadPort, kUnchanged},
#ifndef _WIN32
    // Windows reads no section "Schnittstellen": COMn is the device itself.
    {"EmptyDeviceEntry", {"5", "COM2", true}, kBadPort, kUnchanged},
#endif
    // The interval is checked first, so its message wins.
    {"BothRefused", {"-3", "COM17", true}, kOutOfRange, kUnchanged},
};

// GoogleTest finds this through the namespace of OkCase and prints the row's name instead of its
// raw bytes.
void PrintTo(const OkCase& c, std::ostream* os) { *os << c.name; }

class OkEntries : public ::testing::TestWithParam<OkCase> {};

TEST_P(OkEntries, ChecksEverythingThenAppliesEverything) {
    const OkCase& c = GetParam();
    Settings s;
    s.ComPortNumber = 4;
    s.RefreshSeconds = 9;
    s.LoggingEnabled = false;
    // COM2 has an empty "Schnittstellen" entry: no device.
    s.SerialDevices = {{2, ""}, {12, "/dev/serial/by-id/usb-rs485"}};
    std::vector<int> intervals;
    const std::optional<std::string> refusal =
        applySettingsEntries(s, c.entries, [&](int ms) { intervals.push_back(ms); });

    if (c.refusal) {
        // Wrapped in std::string so that the characters are compared, not the pointers.
        EXPECT_EQ(refusal, std::optional<std::string>(c.refusal));
    } else {
        EXPECT_EQ(refusal, std::nullopt);
    }
    // These checks also run after a refusal, where they prove that nothing was changed and the
    // timer was left alone.
    EXPECT_EQ(s.ComPortNumber, c.after.port);
    EXPECT_EQ(s.RefreshSeconds, c.after.seconds);
    EXPECT_EQ(s.LoggingEnabled, c.after.logging);
    EXPECT_EQ(intervals, c.after.intervals);
}

// Row names become part of the test names, so they must be unique and use only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, OkEntries, ::testing::ValuesIn(kOkCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vemro
