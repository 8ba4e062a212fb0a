// The chart's sample times: kept exactly through small and large steps, pauses and a clock set back.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/monitor/SampleTimes.h"

namespace vemro {
namespace {

constexpr std::int64_t kStart = 1'766'383'200;  // 2025-12-22 06:00:00 UTC

struct TimesCase {
    const char* name;
    std::vector<std::int64_t> steps;  // seconds from one sample to the next, repeated to `count`
    std::size_t count;
};

std::vector<std::int64_t> timesOf(const TimesCase& c) {
    std::vector<std::int64_t> times;
    std::int64_t t = kStart;
    for (std::size_t i = 0; i < c.count; ++i) {
        times.push_back(t);
        t += c.steps[i % c.steps.size()];
    }
    return times;
}

class SampleTimesTest : public ::testing::TestWithParam<TimesCase> {};

TEST_P(SampleTimesTest, EveryTimeComesBackAsItWasAppended) {
    const auto expected = timesOf(GetParam());
    SampleTimes times;
    for (std::int64_t t : expected) times.append(t);
    ASSERT_EQ(times.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(times.at(i), expected[i]) << "sample " << i;
}

// While the times never go back the answer is the first sample at or after the time; after a clock set
// back it is still a sample where the times cross it: at or after it, and the one before earlier.
TEST_P(SampleTimesTest, TheSampleAtOrAfterATimeIsWhereTheTimesCrossIt) {
    const auto expected = timesOf(GetParam());
    SampleTimes times;
    for (std::int64_t t : expected) times.append(t);
    const bool ordered = std::is_sorted(expected.begin(), expected.end());
    const auto [lowest, highest] = std::minmax_element(expected.begin(), expected.end());
    for (std::int64_t t = *lowest - 2; t <= *highest + 2; t += 1 + (*highest - t) / 5000) {
        const std::size_t found = times.firstAtOrAfter(t);
        ASSERT_LE(found, expected.size());
        if (ordered) {
            const auto want = std::lower_bound(expected.begin(), expected.end(), t) - expected.begin();
            ASSERT_EQ(found, static_cast<std::size_t>(want)) << "time " << t - kStart;
        } else {
            if (found < expected.size()) {
                ASSERT_GE(expected[found], t) << "time " << t - kStart;
            }
            if (found > 0) {
                ASSERT_LT(expected[found - 1], t) << "time " << t - kStart;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SampleTimesTest,
    ::testing::Values(TimesCase{"OneSample", {1}, 1}, TimesCase{"EverySecondForSeveralBlocks", {1}, 1000},
                      TimesCase{"ManyInTheSameSecond", {0, 0, 0, 1}, 700}, TimesCase{"LongestSmallStep", {254}, 600},
                      TimesCase{"ShortestLargeStep", {255, 1}, 600},
                      TimesCase{"PausesOfHoursBetweenRuns", {2, 2, 2, 7200, 32}, 3000},
                      TimesCase{"LargeStepOnABlockStart", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5000}, 2048},
                      TimesCase{"ClockSetBackAnHour", {1, 1, 1, -3600, 1}, 1500},
                      TimesCase{"ClockSetBackASecond", {1, -1, 2}, 900}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SampleTimesSize, APlainRunCostsAboutOneByteASample) {
    SampleTimes times;
    for (int i = 0; i < 100'000; ++i) times.append(kStart + i);
    EXPECT_LT(times.memoryBytes(), 100'000u * 105 / 100);
}

TEST(SampleTimesSearch, TimesBeforeAllOrAfterAllGiveTheEnds) {
    SampleTimes times;
    EXPECT_EQ(times.firstAtOrAfter(kStart), 0u);
    for (int i = 0; i < 10; ++i) times.append(kStart + 10 * i);
    EXPECT_EQ(times.firstAtOrAfter(kStart - 100), 0u);
    EXPECT_EQ(times.firstAtOrAfter(kStart + 90), 9u);
    EXPECT_EQ(times.firstAtOrAfter(kStart + 91), 10u);
}

}  // namespace
}  // namespace vemro
