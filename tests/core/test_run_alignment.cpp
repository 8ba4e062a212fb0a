// Aligning two runs by the time since their start: keys to seconds and back, between samples and beyond them.
#include <gtest/gtest.h>

#include "core/monitor/RunAlignment.h"
#include "support/TableChartSource.h"

namespace vemro {
namespace {

constexpr std::int64_t kStart = 1'766'383'200;

TableChartSource runWithTimes(std::vector<std::int64_t> offsets) {
    std::vector<TableRow> rows;
    for (std::int64_t t : offsets) rows.push_back({kStart + t, {1.0, 2.0, 3.0}});
    return TableChartSource(rows);
}

struct AlignCase {
    const char* name;
    std::vector<std::int64_t> offsets;  // each sample's seconds after the first
    double key;
    double elapsed;
};

class RunClockTest : public ::testing::TestWithParam<AlignCase> {};

TEST_P(RunClockTest, KeyAndElapsedTimeMatchBothWays) {
    const AlignCase& c = GetParam();
    const TableChartSource run = runWithTimes(c.offsets);
    const RunClock clock(run);
    EXPECT_NEAR(clock.elapsedAt(c.key), c.elapsed, 1e-9);
    EXPECT_NEAR(clock.keyAt(c.elapsed), c.key, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunClockTest,
                         ::testing::Values(AlignCase{"AtTheStart", {0, 2, 4}, 0.0, 0.0},
                                           AlignCase{"AtASample", {0, 2, 4}, 2.0, 4.0},
                                           AlignCase{"BetweenSamples", {0, 2, 4}, 1.5, 3.0},
                                           // A pause: the time between its samples is spread over one key.
                                           AlignCase{"AcrossAPause", {0, 1, 61, 62}, 1.5, 31.0},
                                           // Beyond the last sample at the mean step, 62 s over 3 steps.
                                           AlignCase{"BeyondTheEnd", {0, 1, 61, 62}, 4.0, 62.0 + 62.0 / 3},
                                           AlignCase{"BeforeTheStart", {0, 2, 4}, -1.0, -2.0},
                                           AlignCase{"OneSample", {0}, 3.0, 3.0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vemro
