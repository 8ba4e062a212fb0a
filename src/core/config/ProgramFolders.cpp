// Finding and preparing the program's settings and log folders.
#include "core/config/ProgramFolders.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/base/SettingsPath.h"
#include "core/base/AtomicFile.h"
#include "core/config/FolderText.h"

namespace vemro {

namespace {

constexpr char kSettingsFileName[] = "Einstellungen.ini";
// How many probe names a folder is tried with before it counts as taking no new files.
constexpr int kMaxProbeAttempts = 1000;

// The settings file that an installation puts beside the program, the copy a user's first start takes:
// <programDir>/../share/vemro-control/Einstellungen.ini.
std::string installedDataDir(const std::string& programDir) {
    return folderText((fileSystemPath(programDir) / ".." / "share" / kPackageName).lexically_normal());
}

std::string installedSettingsSeed(const std::string& programDir) {
    return folderText(fileSystemPath(installedDataDir(programDir)) / kSettingsFileName);
}

}  // namespace

ProgramFolders findProgramFolders(const std::string& programDir, const std::string& userConfigDir,
                                  const std::string& userDataDir) {
    // The seed that only an installation puts there tells an installed program from a build or an
    // unpacked copy. Asking whether the program's folder is writable would not: root may write to
    // /usr/bin, and a copy on a read-only medium is still meant to be run as it is.
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(fileSystemPath(installedSettingsSeed(programDir)), ignored)) {
        return {programDir, defaultLogDirectory(programDir), false, programDir};
    }
    return {folderText(fileSystemPath(userConfigDir) / kPackageName),
            folderText(fileSystemPath(userDataDir) / kPackageName), true, installedDataDir(programDir)};
}

void prepareProgramFolders(const ProgramFolders& folders, const std::string& programDir) {
    if (!folders.installed) return;
    std::error_code ignored;
    std::filesystem::create_directories(fileSystemPath(folders.settingsDir), ignored);
    std::filesystem::create_directories(fileSystemPath(folders.logDir), ignored);
    // skip_existing: the user's own file, once there, is never replaced by the seed.
    std::filesystem::copy_file(fileSystemPath(installedSettingsSeed(programDir)),
                               fileSystemPath(folders.settingsDir) / kSettingsFileName,
                               std::filesystem::copy_options::skip_existing, ignored);
}

std::string logDirectory(const Settings& settings, const std::string& defaultLogDir) {
    if (settings.LogDirectory.empty()) return defaultLogDir;
    // The setting is Windows-1252 text; the folder is its path, given as the program's other folders are.
    const std::filesystem::path dir = pathFromSettingsText(settings.LogDirectory);
    if (dir.is_absolute()) return folderText(dir);
    return folderText(fileSystemPath(settings.SettingsDir) / dir);
}

bool acceptsNewFiles(const std::string& directory) {
    for (int attempt = 0; attempt < kMaxProbeAttempts; ++attempt) {
        const std::string probe = joinPath(directory, ".vemro-probe-" + std::to_string(attempt));
        const int fd = createNewFile(probe);
        if (fd >= 0) {
            (void)closeFile(fd);
            removeFile(probe);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

std::string folderAcceptingFiles(const std::string& preferred, const std::string& fallback) {
    return fallback.empty() || acceptsNewFiles(preferred) ? preferred : fallback;
}

}  // namespace vemro
