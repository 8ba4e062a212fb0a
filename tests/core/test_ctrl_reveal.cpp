// The Ctrl test: only a fresh press of Control that is still held reveals the advanced settings.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/modules/CtrlReveal.h"

namespace vemro {
namespace {

TEST(CtrlReveal, OnlyDownNowAndPressedSinceTheLastQueryReveals) {
    EXPECT_TRUE(revealsAdvanced(0x8001));
    for (std::uint16_t state : {0x0000, 0x0001, 0x8000, 0x8003, 0xFFFF, 0x0002})
        EXPECT_FALSE(revealsAdvanced(state)) << std::hex << state;
}

struct TrackerCase {
    const char* name;
    std::vector<char> steps;  // 'p' press, 'r' release, 'q' a query whose result is dropped
    std::uint16_t state;      // what the final query reports
};

class CtrlKeyTrackerTest : public ::testing::TestWithParam<TrackerCase> {};

TEST_P(CtrlKeyTrackerTest, ReportsTheStateAsTheKeyStateQueryDid) {
    CtrlKeyTracker tracker;
    for (char step : GetParam().steps) {
        if (step == 'p') tracker.keyPressed();
        if (step == 'r') tracker.keyReleased();
        if (step == 'q') tracker.query();
    }
    EXPECT_EQ(tracker.query(), GetParam().state);
}

INSTANTIATE_TEST_SUITE_P(Sequences, CtrlKeyTrackerTest,
                         ::testing::Values(TrackerCase{"NeverPressed", {}, 0x0000},
                                           TrackerCase{"PressedAndHeld", {'p'}, 0x8001},
                                           TrackerCase{"PressedAndReleased", {'p', 'r'}, 0x0001},
                                           TrackerCase{"HeldSinceAnEarlierQuery", {'p', 'q'}, 0x8000},
                                           TrackerCase{"KeyRepeatIsNoFreshPress", {'p', 'q', 'p', 'p'}, 0x8000},
                                           TrackerCase{"ReleasedAndPressedAgain", {'p', 'q', 'r', 'p'}, 0x8001},
                                           TrackerCase{"ReportedPressIsForgotten", {'p', 'r', 'q'}, 0x0000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vemro
