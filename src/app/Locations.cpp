// Finding and preparing the program's settings and log folders.
#include "app/Locations.h"

#include <QStandardPaths>
#include <filesystem>
#include <system_error>

#include "monitor/TemperatureLog.h"
#include "ui/Program.h"

namespace vemro {

namespace {

constexpr char kSettingsFileName[] = "Einstellungen.ini";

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

ProgramFolders currentProgramFolders() {
    const std::string programDir = ui::applicationFolder();
    const ProgramFolders folders = findProgramFolders(
        programDir, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString(),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString());
    prepareProgramFolders(folders, programDir);
    return folders;
}

}  // namespace vemro
