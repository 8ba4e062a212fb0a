// The process-wide state of the running program.
#include "ui/Program.h"

#include <QCoreApplication>
#include <filesystem>

#include "config/SettingsPath.h"
#include "ui/Controls.h"

namespace vemro::ui {

Program::Program(std::string settingsDir, std::string logDir)
    : programDir_(QCoreApplication::applicationDirPath().toStdString()),
      defaultLogDir_(logDir.empty() ? defaultLogDirectory(programDir_) : std::move(logDir)) {
    registerResources();
    settings_.SettingsDir = settingsDir.empty() ? programDir_ : std::move(settingsDir);
}

Program::~Program() {
    // However the program ends, an open log is closed with it.
    if (log_.open) (void)StopLog(log_);
}

std::string Program::logDirectory() const {
    if (settings_.LogDirectory.empty()) return defaultLogDir_;
    // The setting is Windows-1252 text; the folder is its path in the file system's encoding, and the
    // result is UTF-8 as the program's other folders are.
    const std::filesystem::path dir = pathFromSettingsText(settings_.LogDirectory);
    const auto utf8 = [](const std::filesystem::path& path) {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    };
    if (dir.is_absolute()) return utf8(dir);
    const std::filesystem::path settingsDir(std::u8string(settings_.SettingsDir.begin(), settings_.SettingsDir.end()));
    return utf8(settingsDir / dir);
}

}  // namespace vemro::ui
