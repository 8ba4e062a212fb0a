// The process-wide state of the running program.
#include "ui/Program.h"

#include <QCoreApplication>
#include <filesystem>

// The images live in the gui library, a static one, whose resources register only when asked.
static void registerResources() { Q_INIT_RESOURCE(resources); }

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
    const std::filesystem::path dir(settings_.LogDirectory);
    if (dir.is_absolute()) return dir.string();
    return (std::filesystem::path(settings_.SettingsDir) / dir).string();
}

}  // namespace vemro::ui
