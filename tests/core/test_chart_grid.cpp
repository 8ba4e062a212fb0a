// The chart's data grid: the initial data, AddData's writes, auto-increment and the texts it takes.
#include <gtest/gtest.h>

#include <vector>

#include "core/monitor/ChartGrid.h"
#include "support/ChartGridText.h"

namespace vemro {
namespace {

// A place in the grid, with row and column both counted from 1. The defaulted comparison lets a
// test check the two together in one EXPECT_EQ.
struct Point {
    std::size_t row;
    int column;
    bool operator==(const Point&) const = default;
};

Point current(const ChartGrid& grid) { return {grid.row(), grid.column()}; }

// Reads the three columns of a row through dataText, so the tests compare the texts and not only
// the numbers behind them.
std::vector<std::string> rowTexts(const ChartGrid& grid, std::size_t row) {
    return {dataText(grid, row, 1), dataText(grid, row, 2), dataText(grid, row, 3)};
}

class ChartGridTest : public ::testing::Test {
protected:
    // Each test starts from the loaded chart: row 1 holds 1, 10, 20 and the next write goes to row
    // 2, column 1.
    void SetUp() override { loadChart(grid); }
    ChartGrid grid;
};

TEST_F(ChartGridTest, LoadLeavesOneRowOfInitialDataAndTheNextRowCurrent) {
    ASSERT_EQ(grid.rowCount(), 1u);
    EXPECT_EQ(rowTexts(grid, 1), (std::vector<std::string>{"1", "10", "20"}));
    // The current point may lie one row past the data: row 2 is not counted by rowCount until
    // something is written there.
    EXPECT_EQ(current(grid), (Point{2, 1}));
}

struct SampleCase {
    std::int16_t room, burner, tank;
    std::vector<std::string> texts;
};

// Deriving from the fixture runs its SetUp before each sample, so the sample always lands in row
// 2.
class AddDataTest : public ChartGridTest, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(AddDataTest, WritesTheDecimalTextsIntoColumnsOneToThreeOfTheNextRow) {
    const SampleCase& c = GetParam();
    AddData(grid, {c.room, c.burner, c.tank});
    ASSERT_EQ(grid.rowCount(), 2u);
    EXPECT_EQ(rowTexts(grid, 1), (std::vector<std::string>{"1", "10", "20"}));
    EXPECT_EQ(rowTexts(grid, 2), c.texts);
    EXPECT_EQ(grid.value(2, 1), c.room);
    EXPECT_EQ(grid.value(2, 2), c.burner);
    EXPECT_EQ(grid.value(2, 3), c.tank);
    // Three writes from (2, 1) pass columns 2 and 3 and end at the start of row 3.
    EXPECT_EQ(current(grid), (Point{3, 1}));
}

// The last sample takes both ends of the 16-bit range, -32768 and 32767, which must pass unchanged
// as number and as text.
INSTANTIATE_TEST_SUITE_P(Samples, AddDataTest,
                         ::testing::Values(SampleCase{21, 65, 48, {"21", "65", "48"}},
                                           SampleCase{-5, 0, 7, {"-5", "0", "7"}},
                                           SampleCase{-32768, 32767, -1, {"-32768", "32767", "-1"}}));

TEST_F(ChartGridTest, ManySamplesBecomeConsecutiveRowsOfTheThreeSeries) {
    // Stays below 32,768, so that i and -i both fit the 16-bit samples without wrapping.
    constexpr int kSamples = 10'000;
    for (int i = 0; i < kSamples; ++i) {
        AddData(grid,
                {static_cast<std::int16_t>(i), static_cast<std::int16_t>(-i), static_cast<std::int16_t>(i % 100)});
    }
    ASSERT_EQ(grid.rowCount(), kSamples + 1u);
    // One loaded row plus 10,000 samples fill rows 1 to 10,001, so the next write belongs to row
    // 10,002.
    EXPECT_EQ(current(grid), (Point{kSamples + 2u, 1}));
    // A series counts from 0 while rows count from 1. Index 0 is the loaded row, so sample i is
    // found at index i + 1.
    const auto room = grid.series(1), burner = grid.series(2), tank = grid.series(3);
    ASSERT_EQ(room.size(), kSamples + 1u);
    EXPECT_EQ(room[0], 1);
    EXPECT_EQ(burner[0], 10);
    EXPECT_EQ(tank[0], 20);
    for (int i = 0; i < kSamples; ++i) {
        ASSERT_EQ(room[i + 1], i);
        ASSERT_EQ(burner[i + 1], -i);
        ASSERT_EQ(tank[i + 1], i % 100);
    }
}

TEST_F(ChartGridTest, EachWriteMovesToTheNextColumnAndAfterTheLastToTheNextRow) {
    const std::vector<Point> expected = {{2, 2}, {2, 3}, {3, 1}, {3, 2}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_TRUE(grid.setData(std::to_string(100 + i)));
        EXPECT_EQ(current(grid), expected[i]) << "after write " << i;
    }
    EXPECT_EQ(rowTexts(grid, 2), (std::vector<std::string>{"100", "101", "102"}));
    // The row just begun holds 0 where nothing was written yet.
    EXPECT_EQ(rowTexts(grid, 3), (std::vector<std::string>{"103", "0", "0"}));
}

TEST_F(ChartGridTest, ColumnSelectsWithinTheCurrentRowOnly) {
    ASSERT_TRUE(grid.setColumn(3));
    // Writing column 3 first creates row 2 with 0 in the two columns passed over, and the step
    // after the last column still leads to row 3.
    ASSERT_TRUE(grid.setData("9"));
    EXPECT_EQ(rowTexts(grid, 2), (std::vector<std::string>{"0", "0", "9"}));
    EXPECT_EQ(current(grid), (Point{3, 1}));
    // A refused column must leave the current point where it was; 0 and 4 are the nearest values
    // outside 1 to 3.
    for (int bad : {0, 4, -1}) {
        EXPECT_FALSE(grid.setColumn(bad)) << bad;
        EXPECT_EQ(current(grid), (Point{3, 1}));
    }
}

TEST_F(ChartGridTest, WithoutAutoIncrementWritesStayOnTheCurrentPoint) {
    grid.setAutoIncrement(false);
    ASSERT_TRUE(grid.setData("5"));
    // The second write lands on the same point and replaces the 5 instead of following it.
    ASSERT_TRUE(grid.setData("6"));
    EXPECT_EQ(current(grid), (Point{2, 1}));
    EXPECT_EQ(rowTexts(grid, 2), (std::vector<std::string>{"6", "0", "0"}));
}

TEST_F(ChartGridTest, DataRefusesAnyTextButPlainDecimalInRangeAndChangesNothing) {
    // 32768 and -32769 are one step outside the 16-bit range. Since a refused text changes neither
    // the row count nor the current point, one grid serves the whole list.
    for (const char* text : {"", "-", " 21", "21 ", "+5", "05", "-0", "-05", "2.5", "1E3", "&H10", "abc", "32768",
                             "-32769", "99999999999"}) {
        EXPECT_FALSE(grid.setData(text)) << '"' << text << '"';
        EXPECT_EQ(grid.rowCount(), 1u) << text;
        EXPECT_EQ(current(grid), (Point{2, 1})) << text;
    }
}

TEST_F(ChartGridTest, ChartDataReplacesEverythingAndLaysTheListRowByRow) {
    AddData(grid, {21, 65, 48});
    const std::vector<std::int16_t> list = {4, 5, 6, 7};
    // Four values fill row 1 with 4, 5, 6 and put 7 into row 2, whose other columns read 0. The
    // current point follows the last value, hence (2, 2), and the rows from before are gone.
    grid.setChartData(list);
    ASSERT_EQ(grid.rowCount(), 2u);
    EXPECT_EQ(rowTexts(grid, 1), (std::vector<std::string>{"4", "5", "6"}));
    EXPECT_EQ(rowTexts(grid, 2), (std::vector<std::string>{"7", "0", "0"}));
    EXPECT_EQ(current(grid), (Point{2, 2}));

    loadChart(grid);
    ASSERT_EQ(grid.rowCount(), 1u);
    EXPECT_EQ(rowTexts(grid, 1), (std::vector<std::string>{"1", "10", "20"}));
    EXPECT_EQ(current(grid), (Point{2, 1}));
}

// After loading, row 2 is the current row but holds no data, so it reads like row 0: no value and
// an empty text. Columns 0 and 4 lie just outside the three series.
TEST(ChartGridBounds, PointsOutsideTheDataHaveNoValue) {
    ChartGrid grid;
    loadChart(grid);
    EXPECT_EQ(grid.value(0, 1), std::nullopt);
    EXPECT_EQ(grid.value(2, 1), std::nullopt);
    EXPECT_EQ(grid.value(1, 0), std::nullopt);
    EXPECT_EQ(grid.value(1, 4), std::nullopt);
    EXPECT_EQ(dataText(grid, 2, 1), "");
    EXPECT_TRUE(grid.series(0).empty());
    EXPECT_TRUE(grid.series(4).empty());
}

}  // namespace
}  // namespace vemro
