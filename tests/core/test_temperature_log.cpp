// The temperature log: names, format, the results of start/append/stop, no lost or emptied data.
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "core/base/AtomicFile.h"
#include "core/config/ProgramFolders.h"
#include "core/monitor/TemperatureLog.h"
#include "support/FailingWriter.h"
#include "support/MonitorFakes.h"
#include "support/TempDir.h"

namespace vemro {
namespace {

using test::fileNames;
using test::FixedClock;
using test::readBytes;
using test::TempDir;

// A sample whose series show these texts.
Sample shown(const std::string& room, const std::string& burner, const std::string& tank) {
    Sample sample;
    sample.values = {seriesValue(room), seriesValue(burner), seriesValue(tank)};
    return sample;
}

constexpr char kHeaderLine[] = "Raumtemperatur;Brennertemperatur;Kesseltemperatur\r\n";

TEST(LogFileName, NumbersWithoutLeadingZeros) {
    struct Case {
        LocalDateTime time;
        const char* name;
    };
    for (const Case& c : {Case{{2011, 3, 5, 9, 7, 3}, "TempLog_5.3.2011_9_7_3.csv"},
                          Case{{2011, 12, 1, 23, 5, 9}, "TempLog_1.12.2011_23_5_9.csv"},
                          Case{{2024, 10, 31, 0, 0, 0}, "TempLog_31.10.2024_0_0_0.csv"}}) {
        EXPECT_EQ(logFileName(c.time), c.name);
    }
}

#ifdef _WIN32
TEST(LogDirectory, DefaultIsTheRootOfDriveCWhenItTakesFiles) {
    if (!acceptsNewFiles("C:\\")) GTEST_SKIP() << "C:\\ refuses new files for this user";
    EXPECT_EQ(defaultLogDirectory("C:\\Programme\\Vemro"), "C:\\");
}
#else
TEST(LogDirectory, DefaultIsTheProgramsFolder) { EXPECT_EQ(defaultLogDirectory("/opt/vemro"), "/opt/vemro"); }
#endif

TEST(LogDirectory, AFolderThatRefusesNewFilesGivesWayToTheFallback) {
    TempDir dir;
    dir.write("plainfile", "x");
    const std::string folder = dir.str();
    const std::string fallback = test::folderText(dir.path() / "fallback");
    struct Case {
        std::string preferred;
        std::string fallback;
        std::string expected;
    };
    for (const Case& c :
         {Case{folder, fallback, folder}, Case{test::folderText(dir.path() / "missing"), fallback, fallback},
          Case{test::folderText(dir.path() / "plainfile"), fallback, fallback},
          Case{test::folderText(dir.path() / "missing"), "", test::folderText(dir.path() / "missing")}}) {
        EXPECT_EQ(folderAcceptingFiles(c.preferred, c.fallback), c.expected) << c.preferred;
    }
    // the probe leaves nothing behind
    EXPECT_EQ(fileNames(dir.path()), (std::vector<std::string>{"plainfile"}));
}

class TemperatureLogTest : public ::testing::Test {
protected:
    void TearDown() override { stopLogQuietly(log); }
    std::string pathOf(const std::string& name) const { return test::folderText(dir.path() / name); }

    TempDir dir;
    FixedClock clock;
    LogState log;
};

TEST_F(TemperatureLogTest, StartWritesTheHeaderAndRowsFollowAsGiven) {
    clock.time = {2011, 12, 1, 23, 5, 9};
    ASSERT_TRUE(StartLog(log, dir.str(), clock));
    EXPECT_TRUE(log.open);
    EXPECT_EQ(log.path, pathOf("TempLog_1.12.2011_23_5_9.csv"));
    // The header is on the disk as soon as the start reports success.
    EXPECT_EQ(readBytes(log.path), kHeaderLine);

    EXPECT_TRUE(AppendLog(log, shown("21", "65", "")));
    EXPECT_TRUE(AppendLog(log, shown("-5.5", "", "\xB0")));
    EXPECT_EQ(readBytes(log.path), std::string(kHeaderLine) + "21;65;\r\n-5.5;;\xB0\r\n");
}

TEST_F(TemperatureLogTest, ResultsFollowTheStateOfTheLog) {
    // closed: append and stop report false and touch no file
    EXPECT_FALSE(AppendLog(log, shown("1", "2", "3")));
    EXPECT_FALSE(StopLog(log));
    EXPECT_TRUE(fileNames(dir.path()).empty());

    ASSERT_TRUE(StartLog(log, dir.str(), clock));
    const std::string first = log.path;
    // open: a second start reports false and keeps the same file
    clock.time.second = 4;
    EXPECT_FALSE(StartLog(log, dir.str(), clock));
    EXPECT_TRUE(log.open);
    EXPECT_EQ(log.path, first);
    EXPECT_EQ(fileNames(dir.path()).size(), 1u);
    EXPECT_TRUE(AppendLog(log, shown("1", "2", "3")));

    EXPECT_TRUE(StopLog(log));
    EXPECT_FALSE(log.open);
    EXPECT_FALSE(StopLog(log));
    EXPECT_FALSE(AppendLog(log, shown("4", "5", "6")));

    // a start after a stop makes a new file; the old one keeps its rows
    ASSERT_TRUE(StartLog(log, dir.str(), clock));
    EXPECT_EQ(log.path, pathOf("TempLog_5.3.2011_9_7_4.csv"));
    EXPECT_EQ(readBytes(first), std::string(kHeaderLine) + "1;2;3\r\n");
    EXPECT_EQ(readBytes(log.path), kHeaderLine);
}

TEST_F(TemperatureLogTest, StartsInTheSameSecondNeverEmptyAnEarlierLog) {
    ASSERT_TRUE(StartLog(log, dir.str(), clock));
    ASSERT_TRUE(AppendLog(log, shown("1", "2", "3")));
    ASSERT_TRUE(StopLog(log));
    ASSERT_TRUE(StartLog(log, dir.str(), clock));
    EXPECT_EQ(log.path, pathOf("TempLog_5.3.2011_9_7_3(2).csv"));
    ASSERT_TRUE(StopLog(log));
    ASSERT_TRUE(StartLog(log, dir.str(), clock));
    EXPECT_EQ(log.path, pathOf("TempLog_5.3.2011_9_7_3(3).csv"));

    EXPECT_EQ(dir.read("TempLog_5.3.2011_9_7_3.csv"), std::string(kHeaderLine) + "1;2;3\r\n");
    EXPECT_EQ(fileNames(dir.path()).size(), 3u);
}

#ifdef _WIN32
TEST_F(TemperatureLogTest, AFolderNamedInWindows1252IsTheFolderWindowsShows) {
    const std::filesystem::path folder = dir.path() / L"Verl\u00E4ufe";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    ASSERT_TRUE(StartLog(log, dir.str() + "\\Verl\xE4ufe", clock));
    EXPECT_TRUE(AppendLog(log, shown("21", "65", "48")));
    EXPECT_EQ(fileNames(folder), (std::vector<std::string>{"TempLog_5.3.2011_9_7_3.csv"}));
}
#endif

TEST_F(TemperatureLogTest, AnExistingFileOfThatNameIsLeftAlone) {
    dir.write("TempLog_5.3.2011_9_7_3.csv", "kept");
    ASSERT_TRUE(StartLog(log, dir.str(), clock));
    EXPECT_EQ(log.path, pathOf("TempLog_5.3.2011_9_7_3(2).csv"));
    EXPECT_EQ(dir.read("TempLog_5.3.2011_9_7_3.csv"), "kept");
}

TEST_F(TemperatureLogTest, AFolderThatCannotTakeTheFileFailsTheStart) {
    dir.write("plainfile", "x");
    for (const std::string& folder : {pathOf("missing"), pathOf("plainfile")}) {
        EXPECT_FALSE(StartLog(log, folder, clock)) << folder;
        EXPECT_FALSE(log.open);
        EXPECT_FALSE(AppendLog(log, shown("1", "2", "3")));
    }
    // the next start tries again
    EXPECT_TRUE(StartLog(log, dir.str(), clock));
}

TEST_F(TemperatureLogTest, AFailedWriteReportsFalseAndTheLogStaysOpen) {
    log.fd = test::openFailingWriter(dir);
    ASSERT_GE(log.fd, 0);
    log.open = true;
    EXPECT_FALSE(AppendLog(log, shown("21", "65", "48")));
    EXPECT_TRUE(log.open);
    EXPECT_FALSE(StartLog(log, dir.str(), clock));
    EXPECT_TRUE(StopLog(log));
}

// The system's answer for a file open as the log's: is it still the one at a path?
TEST_F(TemperatureLogTest, AnOpenFileIsTheOneAtItsPathOnly) {
    ASSERT_TRUE(StartLog(log, dir.str(), clock));
    dir.write("other.csv", "x");
    dir.write("plainfile", "x");
    struct Case {
        std::string path;
        bool atPath;
    };
    for (const Case& c : {Case{log.path, true}, Case{pathOf("other.csv"), false}, Case{pathOf("missing.csv"), false},
                          Case{pathOf("missing/log.csv"), false}, Case{pathOf("plainfile/log.csv"), false}}) {
        EXPECT_EQ(isFileAtPath(log.fd, c.path), c.atPath) << c.path;
    }
}

// A log file deleted, moved away or replaced while it is open, or its folder deleted: the row after it
// reports the loss once, and the next row goes into a new file with its header, the folder made again.
// Where the system refuses to delete or move an open file, the log simply keeps it.
struct LostFileCase {
    const char* name;
    // Takes the open log file `file` away from its folder; false when the system refused.
    bool (*takeAway)(const std::filesystem::path& file);
    const char* renewedName;  // the new file's name, in the same second as the first
};

void PrintTo(const LostFileCase& c, std::ostream* os) { *os << c.name; }

bool deleteFile(const std::filesystem::path& file) {
    std::error_code refused;
    return std::filesystem::remove(file, refused);
}
bool moveAway(const std::filesystem::path& file) {
    std::error_code refused;
    std::filesystem::rename(file, file.parent_path() / "kept.csv", refused);
    return !refused;
}
bool replaceByAnother(const std::filesystem::path& file) {
    const std::filesystem::path other = file.parent_path() / "other.tmp";
    std::ofstream(other, std::ios::binary) << "someone else's";
    std::error_code refused;
    std::filesystem::rename(other, file, refused);
    return !refused;
}
bool removeFolder(const std::filesystem::path& file) {
    std::error_code refused;
    std::filesystem::remove_all(file.parent_path(), refused);
    return !refused;
}

class TemperatureLogLost : public TemperatureLogTest, public ::testing::WithParamInterface<LostFileCase> {};

TEST_P(TemperatureLogLost, TheNextRowGoesIntoANewFile) {
    const std::string folder = pathOf("logs");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    ASSERT_TRUE(StartLog(log, folder, clock));
    ASSERT_TRUE(AppendLog(log, shown("1", "2", "3")));
    const std::filesystem::path first = log.path;

    if (!GetParam().takeAway(first)) {
        EXPECT_TRUE(AppendLog(log, shown("4", "5", "6")));
        EXPECT_FALSE(log.lost);
        EXPECT_EQ(readBytes(first.string()), std::string(kHeaderLine) + "1;2;3\r\n4;5;6\r\n");
        GTEST_SKIP() << "the system refuses to take an open file away";
    }
    EXPECT_FALSE(AppendLog(log, shown("4", "5", "6")));
    EXPECT_TRUE(log.lost);
    EXPECT_TRUE(log.open);
    // a lost log is renewed only on purpose: the next row alone would go into the lost file again
    EXPECT_FALSE(StartLog(log, folder, clock));

    ASSERT_TRUE(renewLog(log, folder, clock));
    EXPECT_FALSE(log.lost);
    EXPECT_EQ(log.path, (std::filesystem::path(folder) / GetParam().renewedName).string());
    EXPECT_TRUE(AppendLog(log, shown("7", "8", "9")));
    EXPECT_EQ(readBytes(log.path), std::string(kHeaderLine) + "7;8;9\r\n");
    // a log that is not lost is not renewed
    EXPECT_FALSE(renewLog(log, folder, clock));
}

INSTANTIATE_TEST_SUITE_P(Ways, TemperatureLogLost,
                         ::testing::Values(LostFileCase{"Removed", deleteFile, "TempLog_5.3.2011_9_7_3.csv"},
                                           LostFileCase{"MovedAway", moveAway, "TempLog_5.3.2011_9_7_3.csv"},
                                           LostFileCase{"ReplacedByAnotherFile", replaceByAnother,
                                                        "TempLog_5.3.2011_9_7_3(2).csv"},
                                           LostFileCase{"FolderRemoved", removeFolder, "TempLog_5.3.2011_9_7_3.csv"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TemperatureLogTest, AStopEndsALostLogForGood) {
    ASSERT_TRUE(StartLog(log, dir.str(), clock));
    if (!deleteFile(log.path)) GTEST_SKIP() << "the system refuses to delete an open file";
    EXPECT_FALSE(AppendLog(log, shown("1", "2", "3")));
    ASSERT_TRUE(log.lost);
    EXPECT_TRUE(StopLog(log));
    EXPECT_FALSE(log.lost);
    EXPECT_FALSE(renewLog(log, dir.str(), clock));
    EXPECT_TRUE(fileNames(dir.path()).empty());
}

#ifdef _WIN32
constexpr const char* kNoFileSizeLimit = "Windows has no per-process file size limit to cut a write short";
#else
// Lets writes to regular files go only up to `bytes`, as a nearly full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int);
};
#endif

TEST_F(TemperatureLogTest, AShortWriteLeavesNoPartOfTheRow) {
#ifdef _WIN32
    GTEST_SKIP() << kNoFileSizeLimit;
#else
    ASSERT_TRUE(StartLog(log, dir.str(), clock));
    const std::string header = kHeaderLine;
    bool written;
    {
        FileSizeLimit limit(header.size() + 4);  // room for "21;6" only
        written = AppendLog(log, shown("21", "65", "48"));
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(log.open);
    EXPECT_EQ(readBytes(log.path), header);
    // the next row goes in whole once there is room again
    EXPECT_TRUE(AppendLog(log, shown("22", "66", "49")));
    EXPECT_EQ(readBytes(log.path), header + "22;66;49\r\n");
#endif
}

TEST_F(TemperatureLogTest, AHeaderThatDoesNotFitFailsTheStartAndLeavesNoFile) {
#ifdef _WIN32
    GTEST_SKIP() << kNoFileSizeLimit;
#else
    bool started;
    {
        FileSizeLimit limit(10);
        started = StartLog(log, dir.str(), clock);
    }
    EXPECT_FALSE(started);
    EXPECT_FALSE(log.open);
    EXPECT_TRUE(fileNames(dir.path()).empty());
#endif
}

}  // namespace
}  // namespace vemro
