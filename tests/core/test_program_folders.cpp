// Where the program keeps its settings and logs, run from its folder or installed, and which folder a log goes to.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "core/config/ProfileFile.h"
#include "core/config/ProgramFolders.h"
#include "core/monitor/TemperatureLog.h"
#include "support/TempDir.h"

namespace vemro {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// `path` with forward slashes: the separators the paths below are written with on either system.
std::string slashes(std::string path) {
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '\\', '/');
#endif
    return path;
}

TEST(ProgramFolders, BuildFolderKeepsEverythingBesideTheProgram) {
    TempDir root;
    fs::create_directories(root.path() / "build" / "bin");
    const std::string programDir = test::folderText(root.path() / "build" / "bin");
    const ProgramFolders folders =
        findProgramFolders(programDir, root.str() + "/home/.config", root.str() + "/home/.local/share");
    EXPECT_FALSE(folders.installed);
    EXPECT_EQ(folders.settingsDir, programDir);
    EXPECT_EQ(folders.dataDir, programDir) << "the delivered files lie beside the program";
#ifdef _WIN32
    // The logs of a program run from its folder go where the system's default log folder is.
    EXPECT_EQ(folders.logDir, defaultLogDirectory(programDir));
#else
    EXPECT_EQ(folders.logDir, programDir);
#endif
    prepareProgramFolders(folders, programDir);
    EXPECT_FALSE(fs::exists(root.path() / "home"));
}

TEST(ProgramFolders, InstalledProgramUsesTheUsersFolders) {
    TempDir root;
    // Installed below a folder whose name is not ASCII: on Windows its Windows-1252 text must name the
    // same folder under every ANSI code page (scripts/windows-core-tests.sh runs several).
    const fs::path prefix = root.path() / fs::path(u8"Sch\u00FCler") / "usr";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "vemro-control");
    // The seed as the installation leaves it.
    std::ofstream(prefix / "share" / "vemro-control" / "Einstellungen.ini", std::ios::binary)
        << "[Programm]\r\nCOMPort=5\r\n";
    const std::string programDir = test::folderText(prefix / "bin");
    const fs::path home = root.path() / fs::path(u8"J\u00FCrgen");
    const std::string config = test::folderText(home / ".config");
    const std::string data = test::folderText(home / ".local" / "share");

    const ProgramFolders folders = findProgramFolders(programDir, config, data);
    ASSERT_TRUE(folders.installed);
    EXPECT_EQ(slashes(folders.settingsDir), slashes(config + "/vemro-control"));
    EXPECT_EQ(slashes(folders.logDir), slashes(data + "/vemro-control"));
    EXPECT_EQ(fs::equivalent(test::folderPath(folders.dataDir), prefix / "share" / "vemro-control"), true)
        << "the delivered files are installed beside the seed";

    // The first start gets the seed and a folder for the logs.
    prepareProgramFolders(folders, programDir);
    EXPECT_TRUE(fs::is_directory(test::folderPath(folders.logDir)));
    EXPECT_EQ(ReadIni(folders.settingsDir, "Einstellungen", "Programm", "COMPort"), "5");
    // Later starts keep the user's own settings.
    ASSERT_TRUE(WriteIni(folders.settingsDir, "Einstellungen", "Programm", "COMPort", "7"));
    prepareProgramFolders(folders, programDir);
    EXPECT_EQ(ReadIni(folders.settingsDir, "Einstellungen", "Programm", "COMPort"), "7");
}

struct LogFolderCase {
    const char* name;
    const char* settingsDir;  // folder text, as the program's folders are
    const char* logSetting;   // "LogVerzeichnis", Windows-1252
    const char* expected;     // folder text, forward slashes
};

void PrintTo(const LogFolderCase& c, std::ostream* os) { *os << c.name; }

class LogFolder : public ::testing::TestWithParam<LogFolderCase> {};

TEST_P(LogFolder, FollowsTheSettingOrTheDefault) {
    Settings settings;
    settings.SettingsDir = GetParam().settingsDir;
    settings.LogDirectory = GetParam().logSetting;
    EXPECT_EQ(slashes(logDirectory(settings, "/default/logs")), GetParam().expected);
}

// Folder text is what the core's file functions take: Windows-1252 on Windows, UTF-8 elsewhere.
#ifdef _WIN32
#define VEMRO_ABSOLUTE_LOGS "D:/Messungen"
#define VEMRO_UMLAUT_LOGS "/data/vemro/Verl\xE4ufe"
#else
#define VEMRO_ABSOLUTE_LOGS "/var/log/vemro"
#define VEMRO_UMLAUT_LOGS "/data/vemro/Verl\xC3\xA4ufe"
#endif

INSTANTIATE_TEST_SUITE_P(
    Cases, LogFolder,
    ::testing::Values(
        LogFolderCase{"NoSettingGivesTheDefault", "/data/vemro", "", "/default/logs"},
        LogFolderCase{"AbsoluteSettingStandsAsItIs", "/data/vemro", VEMRO_ABSOLUTE_LOGS, VEMRO_ABSOLUTE_LOGS},
        LogFolderCase{"RelativeSettingIsTakenFromTheSettingsFolder", "/data/vemro", "logs", "/data/vemro/logs"},
        LogFolderCase{"Windows1252SettingBecomesFolderText", "/data/vemro", "Verl\xE4ufe", VEMRO_UMLAUT_LOGS},
        // On Linux the folder "Verläufe" that the UTF-8 spells; on Windows the same bytes, Windows-1252 there.
        LogFolderCase{"Utf8SettingStaysFolderText", "/data/vemro", "Verl\xC3\xA4ufe", "/data/vemro/Verl\xC3\xA4ufe"},
        LogFolderCase{"SettingsFolderTextStaysAsItIs", "/data/Sch\xC3\xBCler", "logs", "/data/Sch\xC3\xBCler/logs"}),
    [](const ::testing::TestParamInfo<LogFolderCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vemro
