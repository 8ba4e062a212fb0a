// The log reader on real files: every form a log may take, every bad file, the time rule, joining files.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/monitor/LogParser.h"
#include "core/monitor/LogReader.h"
#include "core/monitor/LogTime.h"
#include "core/monitor/TemperatureLog.h"
#include "support/MonitorFakes.h"
#include "support/TempDir.h"

namespace vemro {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using namespace std::string_literals;

// Writes log files with known bytes into a temporary folder, reads them back through readLogs and
// compares the run, or the refusal, with what those bytes should give. A run holds rows of three
// series, each cell with its original text and an optional value, and is divided into one part per
// file. Lines that are no row are skipped and counted, whereas a file without a usable row refuses
// the whole reading with a German reason. Later tests cover the source of a row's time, the
// joining of several files, progress and cancelling, and the time texts in names and columns.
constexpr char kHeader[] = "Raumtemperatur;Brennertemperatur;Kesseltemperatur\r\n";
constexpr char kName[] = "TempLog_24.12.2026_18_0_0.csv";
// The reasons are compared byte for byte in Windows-1252, where E4 is the a-umlaut and 84 and 93
// are the German quotation marks.
constexpr std::string_view kNoRows = "Sie enth\xE4lt keine Zeile mit Messwerten.";
constexpr std::string_view kBinary = "Sie enth\xE4lt Bin\xE4rdaten, keinen Text.";
// The literal is split before "Brennertemperatur" because a hexadecimal escape takes every hex
// digit that follows it, and B is one.
constexpr std::string_view kUnknownFirstLine =
    "Ihre erste Zeile ist weder eine Kopfzeile mit \x84Raumtemperatur\x93, \x84"
    "Brennertemperatur\x93 oder \x84Kesseltemperatur\x93 noch eine Zeile mit Messwerten.";
// Marks a cell expected to have no value. NaN is unequal even to itself, so it has to be tested
// with isnan, not compared.
const double kGap = std::nan("");

using Texts = std::array<const char*, kSeriesCount>;
using Values = std::array<double, kSeriesCount>;

std::string repeated(std::string_view text, std::size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

LogReadResult readOne(const fs::path& file, const LogReadOptions& options = {}) { return readLogs({file}, options); }

// The expected outcome of one readable file. Texts and values are in the fixed series order of
// room, burner and boiler, whatever the order of the columns in the bytes.
struct FormCase {
    const char* name;
    std::string bytes;
    std::vector<Texts> texts;
    std::vector<Values> values;
    std::size_t skipped = 0;
    // Counted from 1 over all lines of the file, the header and empty lines included; 0 when no
    // line was skipped.
    std::size_t firstSkipped = 0;
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class LogForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(LogForms, EveryRowIsReadWithItsValuesAndTheTextItHad) {
    const FormCase& c = GetParam();
    TempDir dir;
    dir.write(kName, c.bytes);
    const LogReadResult result = readOne(dir.path() / kName);
    ASSERT_EQ(result.status, LogReadStatus::Ok) << result.reason;
    const LogRun& run = result.run;
    // Ends the test on a wrong row count, since the loops below index the expected rows by the
    // run's row number.
    ASSERT_EQ(run.rowCount(), c.values.size());
    std::size_t values = 0;
    for (std::size_t r = 0; r < run.rowCount(); ++r) {
        for (std::size_t s = 0; s < kSeriesCount; ++s) {
            const std::optional<double> value = run.value(r, s);
            if (std::isnan(c.values[r][s])) {
                EXPECT_FALSE(value) << "row " << r << " series " << s;
            } else {
                ASSERT_TRUE(value) << "row " << r << " series " << s;
                EXPECT_DOUBLE_EQ(*value, c.values[r][s]) << "row " << r << " series " << s;
                ++values;
            }
            // The text is checked apart from the value because different texts can share one
            // number: "007" has to stay "007" although its value is 7. A gap has an empty text.
            EXPECT_EQ(run.text(r, s), c.texts[r][s]) << "row " << r << " series " << s;
        }
    }
    // Only cells with a number count, not cells in general: the first case has three rows but 8
    // values, as its second row leaves one cell empty.
    EXPECT_EQ(run.valuesRead(), values);
    EXPECT_EQ(run.linesSkipped(), c.skipped);
    EXPECT_EQ(run.parts()[0].firstSkippedLine, c.firstSkipped);
}

const std::string kHeaderLf = "Raumtemperatur;Brennertemperatur;Kesseltemperatur\n";

INSTANTIATE_TEST_SUITE_P(
    Files, LogForms,
    ::testing::Values(
        FormCase{"ThisProgramsOwnLog",
                 std::string(kHeader) + "21;65,5;48\r\n20,9;;-5,5\r\n-0,5;0;1638,3\r\n",
                 {{"21", "65,5", "48"}, {"20,9", "", "-5,5"}, {"-0,5", "0", "1638,3"}},
                 {{{21, 65.5, 48}}, {{20.9, kGap, -5.5}}, {{-0.5, 0, 1638.3}}}},
        FormCase{"DecimalPointAndLf", kHeaderLf + "21.5;65;48.0\n", {{"21.5", "65", "48.0"}}, {{{21.5, 65, 48}}}},
        FormCase{"Utf8WithBom",
                 "\xEF\xBB\xBF" + std::string(kHeader) + "21;65;48\r\n",
                 {{"21", "65", "48"}},
                 {{{21, 65, 48}}}},
        FormCase{"Windows1252ColumnBeside",
                 "Au\xDF"
                 "entemperatur;Raumtemperatur;Brennertemperatur;Kesseltemperatur\r\n-3;21;65;48\r\n",
                 {{"21", "65", "48"}},
                 {{{21, 65, 48}}}},
        FormCase{"Utf8ColumnBeside",
                 "\xEF\xBB\xBF"
                 "Au\xC3\x9F"
                 "entemperatur;Raumtemperatur;Brennertemperatur;Kesseltemperatur\r\n-3;21;65;48\r\n",
                 {{"21", "65", "48"}},
                 {{{21, 65, 48}}}},
        FormCase{"NoHeader",
                 "21;65;48\r\n22,5;66;49\r\n",
                 {{"21", "65", "48"}, {"22,5", "66", "49"}},
                 {{{21, 65, 48}}, {{22.5, 66, 49}}}},
        FormCase{"Tabs",
                 "Raumtemperatur\tBrennertemperatur\tKesseltemperatur\n21,5\t65\t48\n",
                 {{"21,5", "65", "48"}},
                 {{{21.5, 65, 48}}}},
        FormCase{"CommasWithDecimalPoints",
                 "Raumtemperatur,Brennertemperatur,Kesseltemperatur\r\n21.5,65,48\r\n",
                 {{"21.5", "65", "48"}},
                 {{{21.5, 65, 48}}}},
        FormCase{"CommasWithoutHeader", "21.5,65,48\n", {{"21.5", "65", "48"}}, {{{21.5, 65, 48}}}},
        FormCase{"OtherOrderOneSeriesMissing",
                 "Kesseltemperatur;Raumtemperatur\r\n48;21\r\n",
                 {{"21", "", "48"}},
                 {{{21, kGap, 48}}}},
        FormCase{"QuotedCaselessHeaderTrailingSeparator",
                 "\"raumtemperatur\";\"BRENNERTEMPERATUR\";\"Kesseltemperatur\";\r\n21;65;48;\r\n",
                 {{"21", "65", "48"}},
                 {{{21, 65, 48}}}},
        FormCase{"EmptyValuesAreGaps",
                 std::string(kHeader) + ";;\r\n21;;\r\n",
                 {{"", "", ""}, {"21", "", ""}},
                 {{{kGap, kGap, kGap}}, {{21, kGap, kGap}}}},
        FormCase{"OtherFormsKeepTheirText",
                 std::string(kHeader) + "21,25;+5;007\r\n-0;\"21,5\"; 48 \r\n1638,4;-1638,4;0,0\r\n20.5;1;2\r\n",
                 {{"21,25", "+5", "007"}, {"-0", "21,5", "48"}, {"1638,4", "-1638,4", "0,0"}, {"20.5", "1", "2"}},
                 {{{21.25, 5, 7}}, {{0, 21.5, 48}}, {{1638.4, -1638.4, 0}}, {{20.5, 1, 2}}}},
        FormCase{
            "CutOffLastLine", std::string(kHeader) + "21;65;48\r\n21;6", {{"21", "65", "48"}}, {{{21, 65, 48}}}, 1, 3},
        FormCase{"RowsThatAreNoNumbers",
                 std::string(kHeader) + "21;65;48\r\nabc;65;48\r\n21;6x5;48\r\n22;1,2,3;4\r\n22;66;49\r\n",
                 {{"21", "65", "48"}, {"22", "66", "49"}},
                 {{{21, 65, 48}}, {{22, 66, 49}}},
                 3,
                 3},
        FormCase{"EmptyShortAndLongerLines",
                 "\r\n" + std::string(kHeader) + "\r\n21;65\r\n21;65;48;7\r\n21;65;48\r\n",
                 {{"21", "65", "48"}},
                 {{{21, 65, 48}}},
                 4,
                 1},
        FormCase{"ZerosWrittenAtAPowerLoss",
                 std::string(kHeader) + "21;65;48\r\n" + std::string(5000, '\0'),
                 {{"21", "65", "48"}},
                 {{{21, 65, 48}}},
                 1,
                 3}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

// One file that has to be refused. The reason is only a view, so it must point to text that
// outlives the case, as the constants above do.
struct RefusalCase {
    const char* name;
    std::string bytes;
    std::string_view reason;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class LogRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(LogRefusals, TheFileIsRefusedWithItsNameAndTheReason) {
    const RefusalCase& c = GetParam();
    TempDir dir;
    dir.write(kName, c.bytes);
    const LogReadResult result = readOne(dir.path() / kName);
    EXPECT_EQ(result.status, LogReadStatus::Refused);
    // The status alone would not do: several checks could refuse the same bytes, and the user has
    // to be told the one that applies.
    EXPECT_EQ(result.reason, c.reason);
    EXPECT_EQ(result.refusedFile, dir.path() / kName);
    // A refused result carries no rows, so a caller cannot show part of a bad file by mistake.
    EXPECT_EQ(result.run.rowCount(), 0u);
    // The message shows the name passed in, not the path that was read, and a lone carriage return
    // divides it from the reason. The literal breaks after F6 because the f of "ffnet" would
    // otherwise join the escape.
    EXPECT_EQ(result.message("TempLog.csv"),
              "Die Datei \x84TempLog.csv\x93 kann nicht als Temperaturaufzeichnung ge\xF6"
              "ffnet werden.\r" +
                  std::string(c.reason));
}

// The s suffix gives the binary cases their full length; as plain C strings they would end at the
// first zero byte. "OneRowCutOff" has a complete row but no line end, so it counts as cut off and
// leaves no row. In "BinaryAfterAHeader" the header is valid, yet the reason is binary data and
// not the missing rows. Four columns without a header are refused because nothing says which of
// them are the three series.
INSTANTIATE_TEST_SUITE_P(
    Files, LogRefusals,
    ::testing::Values(RefusalCase{"Empty", "", kNoRows}, RefusalCase{"HeaderOnly", kHeader, kNoRows},
                      RefusalCase{"HeaderWithoutLineEnd", "Raumtemperatur;Brennertemperatur;Kesseltemperatur", kNoRows},
                      RefusalCase{"OneRowCutOff", "21;65;48", kNoRows},
                      RefusalCase{"OnlyRowsThatAreNoNumbers", std::string(kHeader) + "a;b;c\r\n-;-;-\r\n", kNoRows},
                      RefusalCase{"Picture", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10"s, kBinary},
                      RefusalCase{"BinaryAfterAHeader", std::string(kHeader) + "\0\x01\x02\n\x03\x04\n"s, kBinary},
                      RefusalCase{"Utf16", "\xFF\xFER\0a\0u\0m\0\r\0\n\0"s, kBinary},
                      RefusalCase{"UnknownHeader", "Datum;Wert\r\n1;2\r\n", kUnknownFirstLine},
                      RefusalCase{"MoreColumnsThanSeries", "1;2;3;4\r\n", kUnknownFirstLine},
                      RefusalCase{"HeaderOfOnlyATime", "Zeit\r\n2026-12-24 18:05:02\r\n", kUnknownFirstLine}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// Empty lines are passed over in the search for a first line, so the reason is the missing rows
// and not an unknown first line, even after ten million of them.
TEST(LogRefusal, TenMillionEmptyLinesHoldNoRow) {
    TempDir dir;
    dir.write(kName, std::string(10'000'000, '\n'));
    const LogReadResult result = readOne(dir.path() / kName);
    EXPECT_EQ(result.status, LogReadStatus::Refused);
    EXPECT_EQ(result.reason, kNoRows);
}

// The bytes read before the file is refused: the progress's last figure.
std::uint64_t bytesReadUntilRefused(const fs::path& file, std::size_t maxLineBytes, LogReadResult& result) {
    std::uint64_t done = 0;
    LogReadOptions options;
    options.maxLineBytes = maxLineBytes;
    // Each call overwrites the last figure, so the final one remains. The callback refers to a
    // local variable, which is enough because options does not leave this function.
    options.progress = [&](std::uint64_t d, std::uint64_t) { done = d; };
    result = readOne(file, options);
    return done;
}

TEST(LogRefusal, AFileStartingWithAnOverlongLineIsRefused) {
    TempDir dir;
    // A valid header and row follow the long line, which shows that an overlong first line refuses
    // the file instead of being skipped like one further down.
    dir.write(kName, std::string(3'000'000, 'x') + "\r\n" + kHeader + "21;65;48\r\n");
    LogReadOptions options;
    options.maxLineBytes = 64;
    const LogReadResult result = readOne(dir.path() / kName, options);
    EXPECT_EQ(result.status, LogReadStatus::Refused);
    EXPECT_EQ(result.reason, "Ihre erste Zeile ist l\xE4nger als 64 Zeichen.");
}

TEST(LogRefusal, TwoGigabytesWithoutALineEndAreRefusedWithoutBeingReadOn) {
    TempDir dir;
    const fs::path file = dir.path() / kName;
    // 8192 characters are already more than the 4096 allowed, so the limit is passed before the
    // zero bytes that the enlarged file continues with. The reason is therefore the length and not
    // binary data.
    dir.write(kName, std::string(8192, 'x'));
    // Sparse where the file system allows it: only its start is ever read.
    fs::resize_file(file, std::uintmax_t{2} << 30);
    LogReadResult result;
    // A hundredth of 2 GiB is about 21 MB: generous for a reader that works in blocks, but far too
    // little for one that looks for the line end to the last byte.
    EXPECT_LT(bytesReadUntilRefused(file, kMaxLogLineBytes, result), fs::file_size(file) / 100);
    EXPECT_EQ(result.status, LogReadStatus::Refused);
    EXPECT_EQ(result.reason, "Ihre erste Zeile ist l\xE4nger als 4096 Zeichen.");
    // Shrinks the file first and then fills the same 64 KiB with zeros. Such a block has no line
    // end either, but is reported as binary, not as an overlong line.
    fs::resize_file(file, 1u << 16);
    dir.write(kName, std::string(1u << 16, '\0'));
    EXPECT_EQ(readOne(file).reason, kBinary);
}

TEST(LogLines, AnOverlongLineAmongRowsIsSkippedAndCounted) {
    TempDir dir;
    // The long line is the third of the file. The row after it becomes row 1 of the run, so a
    // skipped line leaves no empty row behind.
    dir.write(kName, std::string(kHeader) + "21;65;48\r\n" + std::string(3'000'000, '7') + "\r\n22;66;49\r\n");
    LogReadOptions options;
    options.maxLineBytes = 64;
    const LogReadResult result = readOne(dir.path() / kName, options);
    ASSERT_EQ(result.status, LogReadStatus::Ok) << result.reason;
    EXPECT_EQ(result.run.rowCount(), 2u);
    EXPECT_EQ(result.run.text(1, 0), "22");
    EXPECT_EQ(result.run.linesSkipped(), 1u);
    EXPECT_EQ(result.run.parts()[0].firstSkippedLine, 3u);
}

// The same bytes fed in pieces of any size give the same run: a line may end in any block.
TEST(LogLines, PiecesOfAnySizeReadAsTheWhole) {
    const std::string bytes = "\xEF\xBB\xBF" + std::string(kHeader) + "21;65,5;48\r\n\r\n" + std::string(80, '9') +
                              "\r\n20,9;;-5,5\r\n+1;2;3\r\n" + std::string(70, 'y') + "\n22;66;4";
    // Goes past readLogs and drives the parser directly, since only then can the test choose where
    // one block ends and the next begins.
    const auto read = [&](std::size_t piece) {
        LogRun run;
        LogRunBuilder builder(run);
        // Opens the part that the parsed rows go into; it is the parts()[0] read below.
        builder.beginPart({});
        LogParser parser(builder, 60);
        // substr shortens the last piece by itself when fewer bytes remain than asked for.
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            EXPECT_TRUE(parser.feed(std::string_view(bytes).substr(at, piece)));
        // Only here is it known that "22;66;4" gets no line end. It looks like a whole row, but
        // its last number may be cut short, so it is skipped.
        EXPECT_TRUE(parser.finish()) << parser.reason();
        std::vector<std::string> texts;
        for (std::size_t r = 0; r < run.rowCount(); ++r) {
            for (std::size_t s = 0; s < kSeriesCount; ++s) texts.push_back(run.text(r, s));
        }
        // One tuple lets a single comparison cover the texts, the number of skipped lines and the
        // first of them.
        return std::make_tuple(texts, run.linesSkipped(), run.parts()[0].firstSkippedLine);
    };
    const auto whole = read(bytes.size());
    EXPECT_EQ(std::get<0>(whole), (std::vector<std::string>{"21", "65,5", "48", "20,9", "", "-5,5", "+1", "2", "3"}));
    EXPECT_EQ(std::get<1>(whole), 4u);
    EXPECT_EQ(std::get<2>(whole), 3u);
    // The header's text ends at byte 52, mark included: pieces of 52 part it from its line end,
    // and pieces of 53 fall between carriage return and line feed. 60 to 62 lie around the length
    // limit, and pieces of 1 split everything, even the mark.
    for (const std::size_t piece : {1, 2, 3, 5, 7, 11, 13, 50, 51, 52, 53, 60, 61, 62, 80})
        EXPECT_EQ(read(piece), whole) << "pieces of " << piece;
}

// A large file read on several threads gives the run that one thread gives, wherever its stretches end;
// its first lines that are no row come after megabytes of rows, so their number counts every line before.
TEST(LogLines, SeveralThreadsReadAsOne) {
    // 500,000 rows of 12 bytes put 6 MB of plain rows before the first line that is no row.
    std::string bytes = kHeader + repeated("21;65,5;48\r\n", 500'000);
    const char* const rows[] = {"21;65,5;48\r\n", "20,9;;-5,5\n",      "\r\n",    "abc;1;2\r\n", "21,25;+5;007\r\n",
                                "1;2\r\n",        "-0,5;0;1638,3\r\n", "x;;\r\n", ";;\r\n"};
    for (std::size_t i = 0; bytes.size() < (std::size_t{12} << 20); ++i) {
        // Since 7 and 9 share no factor, the index visits all nine forms, and i / 5 shifts the
        // sequence every five lines. The mix thus does not simply repeat every nine lines, and
        // block ends meet different forms.
        bytes += rows[(i * 7 + i / 5) % std::size(rows)];
        if (i % 100'003 == 0) bytes += std::string(100, '9') + "\r\n";
    }
    bytes += "21;6";
    TempDir dir;
    dir.write(kName, bytes);
    const auto read = [&](unsigned threads) {
        LogReadOptions options;
        options.maxLineBytes = 64;
        options.threads = threads;
        return readOne(dir.path() / kName, options);
    };
    const LogReadResult one = read(1);
    const LogReadResult four = read(4);
    ASSERT_EQ(one.status, LogReadStatus::Ok) << one.reason;
    ASSERT_EQ(four.status, LogReadStatus::Ok) << four.reason;
    // Has to hold before the loops, which use the row numbers of one run to index the other.
    ASSERT_EQ(four.run.rowCount(), one.run.rowCount());
    EXPECT_EQ(four.run.valuesRead(), one.run.valuesRead());
    EXPECT_EQ(four.run.linesSkipped(), one.run.linesSkipped());
    EXPECT_EQ(four.run.parts()[0].firstSkippedLine, one.run.parts()[0].firstSkippedLine);
    for (std::size_t r = 0; r < one.run.rowCount(); ++r) {
        for (std::size_t s = 0; s < kSeriesCount; ++s) {
            // Asserted so that the first difference ends the test instead of reporting up to a
            // million rows one by one.
            ASSERT_EQ(four.run.text(r, s), one.run.text(r, s)) << "row " << r;
            ASSERT_EQ(four.run.value(r, s), one.run.value(r, s)) << "row " << r;
        }
    }
}

TEST(LogFiles, AFolderAMissingFileAndAnEmptyChoiceAreRefused) {
    TempDir dir;
    // The folder has the name of a proper log, so the refusal cannot come from the name.
    fs::create_directory(dir.path() / "TempLog_1.1.2026_0_0_0.csv");
    EXPECT_EQ(readOne(dir.path() / "TempLog_1.1.2026_0_0_0.csv").reason, "Sie ist ein Ordner.");
    EXPECT_EQ(readOne(dir.path() / "fehlt.csv").reason, "Sie ist nicht vorhanden.");
    // No files is a refusal as well, not a successful run without rows.
    EXPECT_EQ(readLogs({}).status, LogReadStatus::Refused);
}

#ifndef _WIN32
TEST(LogFiles, AFifoIsRefusedWithoutWaitingForAWriter) {
    TempDir dir;
    const fs::path fifo = dir.path() / "TempLog_1.1.2026_0_0_0.csv";
    // Opening a FIFO for reading normally blocks until someone opens it for writing. Nobody does
    // so here, so a reader that simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const LogReadResult result = readOne(fifo);
    EXPECT_EQ(result.status, LogReadStatus::Refused);
    EXPECT_EQ(result.reason, "Sie ist keine gew\xF6hnliche Datei.");
}

TEST(LogFiles, AFileWithoutReadPermissionIsRefusedWithTheReason) {
    // Permission bits do not stop root, so the file would be read and the test would fail for no
    // reason.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempDir dir;
    dir.write(kName, std::string(kHeader) + "21;65;48\r\n");
    ASSERT_EQ(::chmod((dir.path() / kName).c_str(), 0200), 0);
    EXPECT_EQ(readOne(dir.path() / kName).reason, "Sie kann nicht ge\xF6"
                                                  "ffnet werden: keine Berechtigung.");
}
#endif

// The program's log while it is being written: read up to its last whole row, and left as it was.
TEST(LogFiles, ALogBeingWrittenIsReadUpToItsLastWholeRowAndNotTouched) {
    TempDir dir;
    test::FixedClock clock;
    LogState log;
    ASSERT_TRUE(StartLog(log, dir.str(), clock));
    Sample sample;
    sample.values = {seriesValue("21"), seriesValue("65,5"), seriesValue("48")};
    ASSERT_TRUE(AppendLog(log, sample));
    ASSERT_TRUE(AppendLog(log, sample));
    const fs::path file = test::folderPath(log.path);
    // Taken after both rows are written and before the reading, while the log is still open. Any
    // write by the reader would show in the bytes or the modification time.
    const std::string before = test::readBytes(log.path);
    const fs::file_time_type modified = fs::last_write_time(file);

    const LogReadResult result = readOne(file);
    ASSERT_EQ(result.status, LogReadStatus::Ok) << result.reason;
    EXPECT_EQ(result.run.rowCount(), 2u);
    EXPECT_EQ(result.run.linesSkipped(), 0u);
    EXPECT_EQ(test::readBytes(log.path), before);
    EXPECT_EQ(fs::last_write_time(file), modified);

    // A row half on the disk, as one caught while it is written, is cut off.
    std::ofstream(file, std::ios::binary | std::ios::app) << "21;6";
    // The temporary stream above is destroyed at the end of its statement, so its four bytes are
    // in the file before this reading.
    const LogReadResult partial = readOne(file);
    EXPECT_EQ(partial.run.rowCount(), 2u);
    EXPECT_EQ(partial.run.linesSkipped(), 1u);
    EXPECT_TRUE(StopLog(log));
}

TEST(LogTimes, WithoutZeitTheyCountFromTheNamesStartByTheInterval) {
    TempDir dir;
    dir.write(kName, std::string(kHeader) + "21;65;48\r\n21;65;48\r\n21;65;48\r\n");
    const LogReadResult result = readOne(dir.path() / kName);
    ASSERT_EQ(result.status, LogReadStatus::Ok) << result.reason;
    // Worked out with the same local-time function, so the test holds in whatever time zone it
    // runs.
    const std::int64_t start = secondsOfLocalTime({2026, 12, 24, 18, 0, 0});
    EXPECT_EQ(result.run.parts()[0].timeSource, LogTimeSource::NameStart);
    EXPECT_TRUE(result.run.timeIsApproximate(2));
    EXPECT_EQ(result.run.time(0, 2), start);
    // The interval is passed with the question and not fixed at reading: row 2 lies two steps
    // after the start, 4 seconds at an interval of 2 and 10 at an interval of 5.
    EXPECT_EQ(result.run.time(2, 2), start + 4);
    EXPECT_EQ(result.run.time(2, 5), start + 10);
}

TEST(LogTimes, WithoutATimeInTheNameTheLastRowIsAtTheModificationTime) {
    TempDir dir;
    const fs::path file = dir.path() / "Messung Heizung.csv";
    dir.write("Messung Heizung.csv", std::string(kHeader) + "21;65;48\r\n21;65;48\r\n");
    const auto modified = std::chrono::sys_seconds(std::chrono::seconds(1'700'000'000));
    // Set after the file is written, as writing would replace it with the current time.
    fs::last_write_time(file, std::chrono::file_clock::from_sys(modified));
    const LogReadResult result = readOne(file);
    ASSERT_EQ(result.status, LogReadStatus::Ok) << result.reason;
    EXPECT_EQ(result.run.parts()[0].timeSource, LogTimeSource::ModifiedTime);
    EXPECT_TRUE(result.run.timeIsApproximate(0));
    // Without a start in the name the count runs backwards: the last row has the file's time, and
    // the row before it lies one interval of 3 seconds earlier.
    EXPECT_EQ(result.run.time(1, 3), 1'700'000'000);
    EXPECT_EQ(result.run.time(0, 3), 1'700'000'000 - 3);
}

struct ZeitCase {
    const char* name;
    std::string bytes;
};

class LogZeit : public ::testing::TestWithParam<ZeitCase> {};

TEST_P(LogZeit, TheColumnGivesEachRowItsExactTime) {
    TempDir dir;
    dir.write(kName, GetParam().bytes);
    const LogReadResult result = readOne(dir.path() / kName);
    ASSERT_EQ(result.status, LogReadStatus::Ok) << result.reason;
    const LogRun& run = result.run;
    ASSERT_EQ(run.rowCount(), 3u);
    EXPECT_EQ(run.parts()[0].timeSource, LogTimeSource::Column);
    EXPECT_FALSE(run.timeIsApproximate(0));
    const std::int64_t first = secondsOfLocalTime({2026, 12, 24, 18, 5, 2});
    // Whatever the interval: a pause in polling and the turn of the hour are where the column says.
    for (const int interval : {1, 7}) {
        EXPECT_EQ(run.time(0, interval), first);
        // 18:15:02 is 600 seconds after 18:05:02. Counting by the interval would give 1 or 7, so
        // this shows that the column decides.
        EXPECT_EQ(run.time(1, interval), first + 600);
        EXPECT_EQ(run.time(2, interval), secondsOfLocalTime({2026, 12, 25, 0, 0, 1}));
    }
    EXPECT_EQ(run.text(1, 1), "65,5");
    // The skipped lines are the one with the one-digit minute "18:5:06" and the one with an empty
    // time. Their temperatures are valid, but with a time column a row needs a proper time.
    EXPECT_EQ(run.linesSkipped(), 2u);
    EXPECT_EQ(run.parts()[0].firstSkippedLine, GetParam().bytes.starts_with("Zeit") ? 4u : 3u);
}

const std::string kZeitRows = "2026-12-24 18:05:02;21;65;48\r\n2026-12-24 18:15:02;21;65,5;48\r\n"
                              "2026-12-24 18:5:06;21;65;48\r\n;21;65;48\r\n2026-12-25 00:00:01;22;66;49\r\n";

INSTANTIATE_TEST_SUITE_P(Files, LogZeit,
                         ::testing::Values(ZeitCase{"WithHeader", "Zeit;" + std::string(kHeader) + kZeitRows},
                                           ZeitCase{"WithoutHeader", kZeitRows}),
                         [](const ::testing::TestParamInfo<ZeitCase>& info) { return std::string(info.param.name); });

TEST(LogJoin, FilesAreJoinedByTheStartInTheirNamesWithAGapBetween) {
    TempDir dir;
    const fs::path evening = dir.path() / "TempLog_24.12.2026_18_0_0.csv";
    const fs::path afternoon = dir.path() / "TempLog_24.12.2026_17_0_0.csv";
    const fs::path unnamed = dir.path() / "alt.csv";
    dir.write("TempLog_24.12.2026_18_0_0.csv", std::string(kHeader) + "30;60;40\r\n31;61;41\r\n");
    dir.write("TempLog_24.12.2026_17_0_0.csv", "20;50;30\n21;51;31\n22;52;32\n");
    dir.write("alt.csv", std::string(kHeader) + "10;10;10\r\n");
    // This name holds no start, so the file is placed by its modification time. Noon comes before
    // both named files, and having one row makes its first and last moment the same.
    fs::last_write_time(unnamed, std::chrono::file_clock::from_sys(std::chrono::sys_seconds(
                                     std::chrono::seconds(secondsOfLocalTime({2026, 12, 24, 12, 0, 0})))));

    // Passed in the reverse of the expected order, so the test fails if the files are simply
    // joined as given.
    const LogReadResult result = readLogs({evening, afternoon, unnamed});
    ASSERT_EQ(result.status, LogReadStatus::Ok) << result.reason;
    const LogRun& run = result.run;
    ASSERT_EQ(run.parts().size(), 3u);
    EXPECT_EQ(run.parts()[0].file, unnamed);
    EXPECT_EQ(run.parts()[1].file, afternoon);
    EXPECT_EQ(run.parts()[2].file, evening);
    ASSERT_EQ(run.rowCount(), 6u);
    EXPECT_EQ(run.text(1, 0), "20");
    EXPECT_EQ(run.text(4, 0), "30");
    // Row 0 begins the run but has nothing before it, so no gap is reported there. Rows 1 to 3 are
    // the afternoon and rows 4 and 5 the evening, which puts the gaps before 1 and 4.
    EXPECT_FALSE(run.startsPart(0));
    EXPECT_TRUE(run.startsPart(1));
    EXPECT_FALSE(run.startsPart(3));
    EXPECT_TRUE(run.startsPart(4));
    EXPECT_EQ(run.partOfRow(5), 2u);
    // Counting starts anew in each part: row 3 is the afternoon's third row, two intervals of 2
    // seconds after 17:00:00, while row 4 is back at its own file's start.
    EXPECT_EQ(run.time(3, 2), secondsOfLocalTime({2026, 12, 24, 17, 0, 4}));
    EXPECT_EQ(run.time(4, 2), secondsOfLocalTime({2026, 12, 24, 18, 0, 0}));
    EXPECT_EQ(run.valuesRead(), 18u);
}

TEST(LogJoin, OneBadFileRefusesTheWholeRunNamingIt) {
    TempDir dir;
    dir.write("TempLog_24.12.2026_17_0_0.csv", std::string(kHeader) + "20;50;30\r\n");
    dir.write("TempLog_24.12.2026_18_0_0.csv", std::string(kHeader));
    const LogReadResult result =
        readLogs({dir.path() / "TempLog_24.12.2026_17_0_0.csv", dir.path() / "TempLog_24.12.2026_18_0_0.csv"});
    EXPECT_EQ(result.status, LogReadStatus::Refused);
    EXPECT_EQ(result.refusedFile, dir.path() / "TempLog_24.12.2026_18_0_0.csv");
    EXPECT_EQ(result.reason, kNoRows);
    // The row of the good first file is dropped too: joining gives the whole run or nothing.
    EXPECT_EQ(result.run.rowCount(), 0u);
}

TEST(LogProgress, ItRisesToTheTotalAndACancelStopsTheReading) {
    TempDir dir;
    // Nearly 5 MB, enough for the progress to be reported more than twice.
    dir.write(kName, std::string(kHeader) + repeated("21,5;65;48\r\n", 400'000));
    const std::uint64_t size = fs::file_size(dir.path() / kName);
    std::vector<std::uint64_t> done;
    LogReadOptions options;
    options.progress = [&](std::uint64_t d, std::uint64_t total) {
        EXPECT_EQ(total, size);
        done.push_back(d);
    };
    ASSERT_EQ(readOne(dir.path() / kName, options).status, LogReadStatus::Ok);
    ASSERT_GT(done.size(), 2u);
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(done.back(), size);

    // Atomic because the reading may run on several threads while the flag is set. It has to
    // outlive the call, as options holds only its address.
    std::atomic<bool> cancel{false};
    options.cancel = &cancel;
    // Cancels from inside the first progress report, so the reading has begun but is not finished.
    options.progress = [&](std::uint64_t, std::uint64_t) { cancel = true; };
    const LogReadResult cancelled = readOne(dir.path() / kName, options);
    EXPECT_EQ(cancelled.status, LogReadStatus::Cancelled);
    EXPECT_EQ(cancelled.run.rowCount(), 0u);
}

TEST(LogNames, TheStartTimeInALogsName) {
    struct Case {
        const char* name;
        std::optional<LocalDateTime> start;
    };
    const auto same = [](const std::optional<LocalDateTime>& a, const std::optional<LocalDateTime>& b) {
        // With at least one side empty, the two are the same only if both are. This also keeps the
        // line below from dereferencing an empty optional.
        if (!a || !b) return a.has_value() == b.has_value();
        return a->year == b->year && a->month == b->month && a->day == b->day && a->hour == b->hour &&
               a->minute == b->minute && a->second == b->second;
    };
    // Leading zeros, a copy number such as "(2)" and other letter case are accepted. The date has
    // to exist, so 29.2. passes for 2024 but not for 2023, and hour 24 is refused. A missing
    // second, another prefix, letters in the brackets or a further extension give no start.
    for (const Case& c :
         {Case{"TempLog_24.12.2026_18_5_2.csv", LocalDateTime{2026, 12, 24, 18, 5, 2}},
          Case{"TempLog_05.03.2011_09_07_03.csv", LocalDateTime{2011, 3, 5, 9, 7, 3}},
          Case{"TempLog_5.3.2011_9_7_3(2).csv", LocalDateTime{2011, 3, 5, 9, 7, 3}},
          Case{"templog_29.2.2024_0_0_0.CSV", LocalDateTime{2024, 2, 29, 0, 0, 0}},
          Case{"TempLog_29.2.2023_0_0_0.csv", std::nullopt}, Case{"TempLog_24.12.2026_24_0_0.csv", std::nullopt},
          Case{"TempLog_24.12.2026_18_5.csv", std::nullopt}, Case{"TempLog_24.12.2026_18_5_2.csv.bak", std::nullopt},
          Case{"Log_24.12.2026_18_5_2.csv", std::nullopt}, Case{"TempLog_24.12.2026_18_5_2(x).csv", std::nullopt}}) {
        EXPECT_TRUE(same(logStartFromName(c.name), c.start)) << c.name;
    }
}

TEST(LogNames, TheZeitFieldTakesOneFormOnly) {
    EXPECT_TRUE(parseLogTime("2026-12-24 18:05:02").has_value());
    EXPECT_TRUE(parseLogTime("2024-02-29 23:59:59").has_value());
    // One-digit parts, a T between date and time, the German order, impossible dates and blanks at
    // either end are all refused.
    for (const char* text :
         {"2026-12-24 18:5:02", "2026-12-24T18:05:02", "24.12.2026 18:05:02", "2026-13-24 18:05:02",
          "2023-02-29 00:00:00", "2026-12-24 18:60:00", " 2026-12-24 18:05:02", "2026-12-24 18:05:02 "}) {
        EXPECT_FALSE(parseLogTime(text).has_value()) << text;
    }
}

#ifndef _WIN32
// The local time zone set to `zone` while it lives.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        const char* const before = std::getenv("TZ");
        // Copied at once, because setenv may invalidate the pointer that getenv returned.
        if (before != nullptr) saved_ = before;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone() {
        // A variable that was unset is removed again and not set to an empty text, which would be
        // a different state for later tests.
        if (saved_) {
            ::setenv("TZ", saved_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    // nullopt: TZ was not set before.
    std::optional<std::string> saved_;
};

// In Berlin the clock goes from 3:00 back to 2:00 on 2026-10-25: 2:30 happens at 0:30 and at 1:30 UTC.
constexpr std::int64_t kFirstTwoThirty = 1'792'888'200;

TEST(LogNames, ATimeOfTheRepeatedHourIsItsFirstMoment) {
    // Needs its name: an unnamed object would be destroyed at the end of this line and put the old
    // zone back before the checks.
    const TimeZone berlin("Europe/Berlin");
    EXPECT_EQ(secondsOfLocalTime({2026, 10, 25, 2, 30, 0}), kFirstTwoThirty);
    EXPECT_EQ(secondsOfLocalTime({2026, 10, 25, 1, 30, 0}), kFirstTwoThirty - 3600);
    // The clock shows one hour more, but two have passed, because the hour from 2:00 to 3:00 is
    // lived twice.
    EXPECT_EQ(secondsOfLocalTime({2026, 10, 25, 3, 30, 0}), kFirstTwoThirty + 2 * 3600);
}

// A log with "Zeit" through that night: the hour's second pass follows its first.
TEST(LogZeitColumn, TheRepeatedHourIsReadInTheOrderItWasLived) {
    const TimeZone berlin("Europe/Berlin");
    TempDir dir;
    dir.write(kName, "Zeit;" + std::string(kHeader) + "2026-10-25 02:30:00;1;1;1\r\n2026-10-25 02:59:59;1;1;1\r\n" +
                         "2026-10-25 02:00:00;1;1;1\r\n2026-10-25 02:30:00;1;1;1\r\n2026-10-25 03:00:00;1;1;1\r\n");
    const LogReadResult result = readOne(dir.path() / kName);
    ASSERT_EQ(result.status, LogReadStatus::Ok) << result.reason;
    // 02:59:59 is 1799 seconds after the first 02:30. The next row says 02:00:00, earlier on the
    // clock than the row before it, so it is taken as the second pass, one second later at 1800.
    // The second 02:30 follows at 3600 and 03:00 at 5400.
    const std::vector<std::int64_t> expected = {kFirstTwoThirty, kFirstTwoThirty + 1799, kFirstTwoThirty + 1800,
                                                kFirstTwoThirty + 3600, kFirstTwoThirty + 5400};
    for (std::size_t r = 0; r < expected.size(); ++r) EXPECT_EQ(result.run.time(r, 1), expected[r]) << "row " << r;
}
#endif

// With "LogZeit" the log's rows carry their local time first, and the reader takes it exactly.
TEST(LogZeitColumn, TheLogWritesItAndTheReaderTakesItBack) {
    TempDir dir;
    test::FixedClock clock;
    LogState log;
    // Set before the log is started, so that the header and the row both carry the time column.
    log.timeColumn = true;
    ASSERT_TRUE(StartLog(log, dir.str(), clock));
    Sample sample;
    sample.values = {seriesValue("21"), seriesValue("65,5"), seriesValue("48")};
    sample.time = secondsOfLocalTime({2026, 12, 24, 18, 5, 2});
    ASSERT_TRUE(AppendLog(log, sample));
    EXPECT_EQ(test::readBytes(log.path),
              "Zeit;Raumtemperatur;Brennertemperatur;Kesseltemperatur\r\n2026-12-24 18:05:02;21;65,5;48\r\n");
    const LogReadResult result = readOne(test::folderPath(log.path));
    ASSERT_EQ(result.status, LogReadStatus::Ok) << result.reason;
    EXPECT_FALSE(result.run.timeIsApproximate(0));
    // The exact second comes back through the text form, so what the log writes is the one form
    // the reader accepts.
    EXPECT_EQ(result.run.time(0, 2), sample.time);
    EXPECT_TRUE(StopLog(log));
}

}  // namespace
}  // namespace vemro
