// The measuring cursors' figures: change, rate, extremes and mean between two samples, gaps left out.
#include <gtest/gtest.h>

#include <cmath>

#include "core/monitor/LiveChartData.h"
#include "core/monitor/Measurement.h"
#include "support/TableChartSource.h"

namespace vemro {
namespace {

constexpr std::int64_t kStart = 1'766'383'200;  // 2025-12-22 06:00:00 UTC
constexpr std::optional<double> kGap;

// The first series' figures expected; nullopt where the figure is to be missing.
struct Expected {
    std::optional<double> change, rate, lowest, highest, mean;
    std::size_t values;
};

struct MeasureCase {
    const char* name;
    std::vector<std::optional<double>> values;  // the first series, one sample every `step` seconds
    std::int64_t step;
    std::size_t a, b;
    std::int64_t seconds;
    Expected expected;
};

TableChartSource sourceOf(const MeasureCase& c) {
    std::vector<TableRow> rows;
    for (std::size_t i = 0; i < c.values.size(); ++i) {
        rows.push_back({kStart + static_cast<std::int64_t>(i) * c.step, {c.values[i], 5.0, kGap}});
    }
    return TableChartSource(rows);
}

class MeasurementTest : public ::testing::TestWithParam<MeasureCase> {};

void expectNear(const char* what, std::optional<double> got, std::optional<double> want) {
    ASSERT_EQ(got.has_value(), want.has_value()) << what;
    if (want) {
        EXPECT_NEAR(*got, *want, 1e-9) << what;
    }
}

TEST_P(MeasurementTest, FirstSeriesFigures) {
    const MeasureCase& c = GetParam();
    const TableChartSource source = sourceOf(c);
    const Measurement m = measureBetween(source, c.a, c.b);
    EXPECT_EQ(m.seconds, c.seconds);
    const SeriesMeasurement& s = m.series[0];
    expectNear("change", s.change, c.expected.change);
    expectNear("rate", s.ratePerMinute, c.expected.rate);
    expectNear("lowest", s.lowest, c.expected.lowest);
    expectNear("highest", s.highest, c.expected.highest);
    expectNear("mean", s.mean, c.expected.mean);
    EXPECT_EQ(s.values, c.expected.values);
    // A series without any value has no figures, whatever the first one's.
    EXPECT_FALSE(m.series[2].change);
    EXPECT_FALSE(m.series[2].mean);
    EXPECT_EQ(m.series[2].values, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeasurementTest,
    ::testing::Values(
        MeasureCase{"Rising", {20.0, 21.0, 22.5, 24.0}, 30, 0, 3, 90, {4.0, 4.0 * 60 / 90, 20.0, 24.0, 21.875, 4}},
        MeasureCase{"CursorsInEitherOrder",
                    {20.0, 21.0, 22.5, 24.0},
                    30,
                    3,
                    0,
                    90,
                    {4.0, 4.0 * 60 / 90, 20.0, 24.0, 21.875, 4}},
        MeasureCase{"Falling", {60.0, 55.5, 50.0}, 60, 0, 2, 120, {-10.0, -5.0, 50.0, 60.0, 55.166666666666667, 3}},
        MeasureCase{"ExtremesInside", {30.0, 10.0, 70.0, 30.0}, 2, 0, 3, 6, {0.0, 0.0, 10.0, 70.0, 35.0, 4}},
        MeasureCase{"PartOfTheRun", {1.0, 2.0, 3.0, 4.0, 5.0}, 1, 1, 3, 2, {2.0, 60.0, 2.0, 4.0, 3.0, 3}},
        // A gap at a cursor: the change runs between the nearest values inside, and so does the rate.
        MeasureCase{"GapsAtTheCursors", {kGap, 20.0, 22.0, kGap}, 10, 0, 3, 30, {2.0, 12.0, 20.0, 22.0, 21.0, 2}},
        MeasureCase{"GapsInside", {20.0, kGap, kGap, 26.0}, 10, 0, 3, 30, {6.0, 12.0, 20.0, 26.0, 23.0, 2}},
        MeasureCase{"OnlyGaps", {kGap, kGap, kGap}, 10, 0, 2, 20, {kGap, kGap, kGap, kGap, kGap, 0}},
        // Both cursors on one sample: no time, so a change of 0 and no rate.
        MeasureCase{"OneSample", {20.0, 21.0}, 10, 1, 1, 0, {0.0, kGap, 21.0, 21.0, 21.0, 1}},
        MeasureCase{"OneValueAmongGaps", {kGap, 21.0, kGap}, 10, 0, 2, 20, {0.0, kGap, 21.0, 21.0, 21.0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// The live chart's data measures its own samples: whole degrees at the times they were added.
TEST(LiveChartMeasurement, SamplesAddedAreMeasured) {
    LiveChartData data(kStart);
    data.addData({20, 40, 60}, kStart + 10);
    data.addData({22, 40, 57}, kStart + 70);
    const std::size_t first = data.firstMeasured();
    ASSERT_EQ(first, 1u);
    const Measurement m = measureBetween(data, first, first + 1);
    EXPECT_EQ(m.seconds, 60);
    EXPECT_EQ(m.series[0].change, 2.0);
    EXPECT_EQ(m.series[0].ratePerMinute, 2.0);
    EXPECT_EQ(m.series[1].change, 0.0);
    EXPECT_EQ(m.series[2].ratePerMinute, -3.0);
    EXPECT_EQ(m.series[2].mean, 58.5);
}

}  // namespace
}  // namespace vemro
