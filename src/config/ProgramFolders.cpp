// Finding and preparing the program's settings and log folders.
#include "config/ProgramFolders.h"

#include <filesystem>
#include <system_error>

#include "config/SettingsPath.h"
#include "monitor/TemperatureLog.h"

namespace vemro {

namespace {

constexpr char kSettingsFileName[] = "Einstellungen.ini";

std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

std::string installedSettingsSeed(const std::string& programDir) {
    return (std::filesystem::path(programDir) / ".." / "share" / kPackageName / kSettingsFileName)
        .lexically_normal()
        .string();
}

ProgramFolders findProgramFolders(const std::string& programDir, const std::string& userConfigDir,
                                  const std::string& userDataDir) {
    // The seed that only an installation puts there tells an installed program from a build or an
    // unpacked copy. Asking whether the program's folder is writable would not: root may write to
    // /usr/bin, and a copy on a read-only medium is still meant to be run as it is.
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(installedSettingsSeed(programDir), ignored)) {
        return {programDir, defaultLogDirectory(programDir), false};
    }
    return {(std::filesystem::path(userConfigDir) / kPackageName).string(),
            (std::filesystem::path(userDataDir) / kPackageName).string(), true};
}

void prepareProgramFolders(const ProgramFolders& folders, const std::string& programDir) {
    if (!folders.installed) return;
    std::error_code ignored;
    std::filesystem::create_directories(folders.settingsDir, ignored);
    std::filesystem::create_directories(folders.logDir, ignored);
    // skip_existing: the user's own file, once there, is never replaced by the seed.
    std::filesystem::copy_file(installedSettingsSeed(programDir),
                               std::filesystem::path(folders.settingsDir) / kSettingsFileName,
                               std::filesystem::copy_options::skip_existing, ignored);
}

std::string logDirectory(const Settings& settings, const std::string& defaultLogDir) {
    if (settings.LogDirectory.empty()) return defaultLogDir;
    // The setting is Windows-1252 text; the folder is its path in the file system's encoding.
    const std::filesystem::path dir = pathFromSettingsText(settings.LogDirectory);
    if (dir.is_absolute()) return utf8(dir);
    const std::filesystem::path settingsDir(std::u8string(settings.SettingsDir.begin(), settings.SettingsDir.end()));
    return utf8(settingsDir / dir);
}

}  // namespace vemro
