// The chart's pyramid of extremes against a plain scan of the grid, and its per-pixel column summaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/monitor/ChartPyramid.h"

namespace vemro {
namespace {

// A grid of `samples` rows of random values in [low, high], with `spike` (if any) at row `spikeAt` of
// the burner's column; sample i is row i + 1.
struct PyramidCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    std::size_t samples;
    int low, high;
    // Counts from 0. An index at or past the number of samples means no spike, as 99 does for a
    // grid of 63.
    std::size_t spikeAt;
    std::int16_t spike;
};

// Empties the grid first, so that sample i has index i in a series, without the initial row before
// it. The fixed seed makes the generator's raw sequence the same on each run.
void fill(ChartGrid& grid, const PyramidCase& c, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(c.low, c.high);
    grid.setAutoIncrement(true);
    grid.setChartData({});
    for (std::size_t i = 0; i < c.samples; ++i) {
        // The spike replaces the random burner value at its index; the other two columns get no
        // spike.
        const auto burner = i == c.spikeAt ? c.spike : static_cast<std::int16_t>(value(random));
        const auto tank = static_cast<std::int16_t>(value(random));
        AddData(grid, {static_cast<std::int16_t>(value(random)), burner, tank});
    }
}

// The reference result, over the half-open range [begin, end). The range must hold at least one
// sample, because the first value is read before the loop to start both extremes.
Extremes bruteForce(const ChartGrid& grid, int column, std::size_t begin, std::size_t end) {
    const auto values = grid.series(column);
    Extremes e{values[begin], values[begin]};
    for (std::size_t i = begin; i < end; ++i) e = {std::min(e.min, values[i]), std::max(e.max, values[i])};
    return e;
}

// The case's grid, taken into a pyramid at once.
class PyramidTest : public ::testing::TestWithParam<PyramidCase> {
protected:
    void SetUp() override {
        fill(grid, GetParam(), 7);
        // The pyramid was built while the grid was still empty, so it has to take in the samples
        // before a test asks for extremes.
        pyramid.update();
    }
    ChartGrid grid;
    // Must stay declared after the grid, since members are initialised in the order of their
    // declaration and this one is built from it.
    ChartPyramid pyramid{grid};
};

TEST_P(PyramidTest, ExtremesOfAnyRangeAreThoseOfAPlainScan) {
    const PyramidCase& c = GetParam();
    ASSERT_EQ(pyramid.size(), c.samples);

    std::mt19937 random(11);
    std::uniform_int_distribution<std::size_t> at(0, c.samples - 1);
    // The whole grid, the first sample alone and the last alone are tested in every case, whatever
    // the random ranges hit.
    std::vector<std::pair<std::size_t, std::size_t>> ranges = {{0, c.samples}, {0, 1}, {c.samples - 1, c.samples}};
    if (c.spikeAt < c.samples) ranges.push_back({c.spikeAt, c.spikeAt + 1});
    for (int i = 0; i < 400; ++i) {
        const std::size_t a = at(random), b = at(random);
        // The + 1 keeps the half-open range from being empty when both draws are equal: 5 and 5
        // give [5, 6).
        ranges.push_back({std::min(a, b), std::max(a, b) + 1});
    }
    for (const auto& [begin, end] : ranges) {
        for (int column = 1; column <= 3; ++column) {
            ASSERT_EQ(pyramid.extremes(column, begin, end), bruteForce(grid, column, begin, end))
                << "column " << column << ", samples [" << begin << ", " << end << ")";
        }
    }
}

// Feeds the fixture's samples one by one into a second grid, with an update after each. Both grids
// then hold the same values up to sample i, so the fixture's grid can serve as the reference.
TEST_P(PyramidTest, GrowingSampleBySampleGivesTheSameExtremesAsTakingAllAtOnce) {
    const PyramidCase& c = GetParam();
    ChartGrid growing;
    growing.setAutoIncrement(true);
    growing.setChartData({});
    ChartPyramid grown(growing);
    const auto room = grid.series(1), burner = grid.series(2), tank = grid.series(3);
    for (std::size_t i = 0; i < c.samples; ++i) {
        AddData(growing, {room[i], burner[i], tank[i]});
        grown.update();
        // Ranges that end at the newest sample cross the blocks still filling.
        if (i % 97 == 0 || i + 1 == c.samples) {
            // Everything so far, the newer half and the newest sample alone: at i = 97 the ranges
            // start at 0, 48 and 97, and all end at 98.
            for (std::size_t begin : {std::size_t{0}, i / 2, i}) {
                ASSERT_EQ(grown.extremes(2, begin, i + 1), bruteForce(grid, 2, begin, i + 1)) << i;
            }
        }
    }
}

TEST_P(PyramidTest, EveryPixelColumnHoldsItsSamplesFirstLowestHighestAndLast) {
    const PyramidCase& c = GetParam();
    // A view one sample wide at least, as the chart's own is.
    const double lastKey = std::max(1.0, static_cast<double>(c.samples - 1));
    for (int pixels : {1, 7, 1000}) {
        // The second view starts before the first sample and ends between two samples. With 64
        // samples lastKey is 63 and the view ends at 21.25, so sample 21 is the last one in it.
        for (const auto& [lower, upper] : {std::pair{0.0, lastKey}, std::pair{-3.5, lastKey / 3 + 0.25}}) {
            const auto summaries = pyramid.columns(2, lower, upper, pixels);
            ASSERT_FALSE(summaries.empty());
            EXPECT_LE(summaries.size(), static_cast<std::size_t>(pixels));
            // The columns follow each other without gap from the first sample in view to the last.
            EXPECT_EQ(summaries.front().firstSample, 0u);
            EXPECT_EQ(summaries.back().lastSample, std::min(c.samples - 1, static_cast<std::size_t>(upper)));
            for (std::size_t i = 0; i < summaries.size(); ++i) {
                const ColumnSummary& s = summaries[i];
                if (i > 0) {
                    ASSERT_EQ(s.firstSample, summaries[i - 1].lastSample + 1);
                }
                ASSERT_EQ(s.first, grid.series(2)[s.firstSample]);
                ASSERT_EQ(s.last, grid.series(2)[s.lastSample]);
                ASSERT_EQ(s.extremes, bruteForce(grid, 2, s.firstSample, s.lastSample + 1));
                // Each sample lies in the pixel column its key falls into.
                const double width = (upper - lower) / pixels;
                // A key equal to the upper end would fall into a column past the last. With keys 0
                // to 63 on 1000 pixels the width is 0.063, which puts sample 63 at about 1000, so
                // it is held to 999.
                const int column = std::min(pixels - 1, static_cast<int>((s.firstSample - lower) / width));
                ASSERT_GE(static_cast<double>(s.lastSample), lower + column * width) << i;
                ASSERT_LE(static_cast<double>(s.firstSample), lower + (column + 1) * width) << i;
            }
            // A single sample beyond all others stays the extreme of its pixel column.
            if (c.spike != 0 && c.spikeAt <= static_cast<std::size_t>(upper)) {
                // The summaries ascend without gaps from sample 0, so the first one that ends at
                // or after the spike contains it. The shorter view of the 300,000 samples ends
                // just under 100,000, before the spike at 123,457, so only the full view gets
                // here.
                const auto holder = std::find_if(summaries.begin(), summaries.end(),
                                                 [&](const ColumnSummary& s) { return s.lastSample >= c.spikeAt; });
                ASSERT_NE(holder, summaries.end());
                // A spike may point either way: 850 must show up as a maximum, -30 as a minimum.
                EXPECT_TRUE(holder->extremes.max == c.spike || holder->extremes.min == c.spike)
                    << "the spike is lost at " << pixels << " pixels";
            }
        }
    }
}

// The sizes lie just below, at and just above 64, and 5 above 64 x 64 = 4,096. In the flat line
// low equals high, so the spike is the only value that differs from 21.
INSTANTIATE_TEST_SUITE_P(Grids, PyramidTest,
                         ::testing::Values(PyramidCase{"OneSample", 1, 20, 30, 9, 0},
                                           PyramidCase{"LessThanABlock", 63, -40, 40, 99, 0},
                                           PyramidCase{"ExactlyOneBlock", 64, -40, 40, 99, 0},
                                           PyramidCase{"OneBlockAndOne", 65, -40, 40, 99, 0},
                                           PyramidCase{"TwoLevelsAndABit", 64 * 64 + 5, 0, 300, 99'999, 0},
                                           PyramidCase{"SingleSpikeInAFlatLine", 300'000, 21, 21, 123'457, 850},
                                           PyramidCase{"SingleDipAtTheLastSample", 70'000, 50, 60, 69'999, -30},
                                           PyramidCase{"FullRange", 5'000, -32768, 32767, 99'999, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PyramidFollowsItsGrid, AGridWhoseDataIsReplacedIsTakenInAfresh) {
    ChartGrid grid;
    loadChart(grid);
    ChartPyramid pyramid(grid);
    for (int i = 0; i < 200; ++i) AddData(grid, {5, static_cast<std::int16_t>(100 + i), 7});
    pyramid.update();
    // The low 10 comes from the loaded row and the high 299 from the last of the 200 samples, 100
    // + 199.
    EXPECT_EQ(pyramid.extremes(2, 0, 201), (Extremes{10, 299}));
    // The grid shrinks from 201 rows to 2. Extremes kept from the old data would show here as 299
    // instead of 10.
    loadChart(grid);
    AddData(grid, {1, 2, 3});
    pyramid.update();
    ASSERT_EQ(pyramid.size(), 2u);
    EXPECT_EQ(pyramid.extremes(2, 0, 2), (Extremes{2, 10}));
}

TEST(PyramidColumns, ViewsWithoutSamplesGiveNoColumns) {
    ChartGrid grid;
    loadChart(grid);
    for (int i = 0; i < 10; ++i) AddData(grid, {1, 2, 3});
    ChartPyramid pyramid(grid);
    pyramid.update();
    // The 11 samples have the keys 0 to 10. These views lie after them, before them, have no
    // width, or have no pixels to fill.
    EXPECT_TRUE(pyramid.columns(1, 20.0, 30.0, 100).empty());
    EXPECT_TRUE(pyramid.columns(1, -9.0, -0.5, 100).empty());
    EXPECT_TRUE(pyramid.columns(1, 5.0, 5.0, 100).empty());
    EXPECT_TRUE(pyramid.columns(1, 0.0, 10.0, 0).empty());
    // Zoomed in beyond one sample a pixel, each sample is a column of its own.
    const auto summaries = pyramid.columns(1, 2.0, 4.0, 100);
    // Both ends of the view count, so the keys 2, 3 and 4 give three columns, and the pixels
    // between them give none.
    ASSERT_EQ(summaries.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(summaries[i].firstSample, i + 2);
}

}  // namespace
}  // namespace vemro
