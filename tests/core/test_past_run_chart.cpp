// A past run as a chart draws it: the status line's summary, values in tenths with gaps, part seams, times.
#include <gtest/gtest.h>

#include <vector>

#include "core/monitor/LogReader.h"
#include "core/monitor/PastRunChart.h"
#include "support/TempDir.h"

namespace vemro {
namespace {

constexpr char kHeader[] = "Raumtemperatur;Brennertemperatur;Kesseltemperatur\r\n";

struct LogFile {
    std::string name;
    std::string rows;
};

PastRunChart chartOf(const test::TempDir& dir, const std::vector<LogFile>& files, int interval = 2) {
    std::vector<std::filesystem::path> paths;
    for (const LogFile& f : files) {
        dir.write(f.name, kHeader + f.rows);
        paths.push_back(dir.path() / f.name);
    }
    LogReadResult result = readLogs(paths);
    EXPECT_EQ(result.status, LogReadStatus::Ok) << result.reason;
    return PastRunChart(std::move(result.run), interval);
}

struct SummaryCase {
    const char* name;
    std::vector<LogFile> files;
    const char* summary;
};

class SummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryTest, SaysWhatWasReadAndSkipped) {
    test::TempDir dir;
    EXPECT_EQ(chartOf(dir, GetParam().files).summary(), GetParam().summary);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SummaryTest,
    ::testing::Values(SummaryCase{"NothingSkipped",
                                  {{"TempLog_1.1.2026_0_0_0.csv", "20;60;40\r\n21;61;\r\n"}},
                                  "5 Werte gelesen, keine Zeile \xFC"
                                  "bersprungen."},
                      SummaryCase{"OneSkipped",
                                  {{"TempLog_1.1.2026_0_0_0.csv", "20;60;40\r\nx;y;z\r\n21;61;41\r\n"}},
                                  "6 Werte gelesen, 1 Zeile \xFC"
                                  "bersprungen (die erste: Zeile 3)."},
                      // Of several files, the first one with a skipped line is named.
                      SummaryCase{"SkippedInTheSecondFile",
                                  {{"TempLog_1.1.2026_0_0_0.csv", "20;60;40\r\n"},
                                   {"TempLog_1.1.2026_1_0_0.csv", "20;60;40\r\n\r\nx;1;2\r\n21;61;41\r\n"}},
                                  "9 Werte gelesen, 2 Zeilen \xFC"
                                  "bersprungen (die erste: Zeile 3 in TempLog_1.1.2026_1_0_0.csv)."}),
    [](const auto& info) { return std::string(info.param.name); });

// Values in tenths as the rows have them, gaps as none, the extremes over both files; a pixel column
// that spans the seam between two files says so.
TEST(PastRunChartTest, ValuesGapsAndSeams) {
    test::TempDir dir;
    const PastRunChart chart = chartOf(dir, {{"TempLog_1.1.2026_0_0_0.csv", "20,5;60;40\r\n21;;40,5\r\n"},
                                             {"TempLog_1.1.2026_1_0_0.csv", "-3,5;70,2;41\r\n"}});
    ASSERT_EQ(chart.size(), 3u);
    EXPECT_EQ(chart.value(0, 0), 20.5);
    EXPECT_EQ(chart.valueText(0, 0), "20,5");
    EXPECT_FALSE(chart.value(1, 1));
    EXPECT_EQ(chart.valueText(1, 1), "");
    EXPECT_TRUE(chart.startsPart(2));
    EXPECT_FALSE(chart.startsPart(1));
    EXPECT_EQ(chart.valueRange(), std::make_pair(-3.5, 70.2));

    const std::vector<CurveColumn> burner = chart.columns(1, 0, 2, 1);
    ASSERT_EQ(burner.size(), 1u);
    EXPECT_EQ(burner[0].firstSample, 0u);
    EXPECT_EQ(burner[0].lastSample, 2u);
    EXPECT_EQ(burner[0].lowest, 60.0);
    EXPECT_EQ(burner[0].highest, 70.2);
    EXPECT_TRUE(burner[0].gap);
    EXPECT_FALSE(chart.columns(1, 0, 1, 1)[0].gap);
}

// Reckoned times count at the interval, which can be changed; the first sample at or after a time
// is found across both files.
TEST(PastRunChartTest, TimesAtTheInterval) {
    test::TempDir dir;
    PastRunChart chart = chartOf(
        dir, {{"TempLog_1.1.2026_0_0_0.csv", "1;1;1\r\n2;2;2\r\n"}, {"TempLog_1.1.2026_1_0_0.csv", "3;3;3\r\n"}}, 5);
    ASSERT_TRUE(chart.anyApproximateTime());
    EXPECT_TRUE(chart.approximateTime(0));
    const std::int64_t start = chart.time(0);
    EXPECT_EQ(chart.time(1), start + 5);
    EXPECT_EQ(chart.time(2), start + 3600);
    EXPECT_EQ(chart.firstAtOrAfter(start + 1), 1u);
    EXPECT_EQ(chart.firstAtOrAfter(start + 6), 2u);
    EXPECT_EQ(chart.firstAtOrAfter(start + 4000), 3u);
    chart.setIntervalSeconds(60);
    EXPECT_EQ(chart.time(1), start + 60);
}

}  // namespace
}  // namespace vemro
