// The process-wide state of the running program.
#include "ui/Program.h"

#include <QCoreApplication>
#include <filesystem>

#include "config/SettingsPath.h"
#include "ui/Controls.h"

namespace vemro::ui {

namespace {

// A folder as the core's file functions take it: on Windows they read it as Windows-1252 text, as
// they do a settings value, and convert it to the wide path.
std::string folderText(const std::filesystem::path& path) {
#ifdef _WIN32
    return settingsTextFromPath(path);
#else
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#endif
}

std::filesystem::path folderPath(const std::string& text) {
#ifdef _WIN32
    return pathFromSettingsText(text);
#else
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
#endif
}

}  // namespace

std::string applicationFolder() {
#ifdef _WIN32
    return folderText(QCoreApplication::applicationDirPath().toStdWString());
#else
    return QCoreApplication::applicationDirPath().toStdString();
#endif
}

Program::Program(std::string settingsDir, std::string logDir)
    : programDir_(applicationFolder()),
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
    // The setting is Windows-1252 text; the folder is its path, given as the program's other folders are.
    const std::filesystem::path dir = pathFromSettingsText(settings_.LogDirectory);
    if (dir.is_absolute()) return folderText(dir);
    return folderText(folderPath(settings_.SettingsDir) / dir);
}

}  // namespace vemro::ui
