// The process-wide state of the running program.
#include "ui/Program.h"

#include <QCoreApplication>
#include <cassert>
#include <filesystem>

// The images live in the gui library, a static one, whose resources register only when asked.
static void registerResources() { Q_INIT_RESOURCE(resources); }

namespace vemro::ui {

namespace {

Program* living = nullptr;

}  // namespace

Program::Program(std::string settingsDir)
    : programDir_(QCoreApplication::applicationDirPath().toStdString()) {
    assert(!living);
    registerResources();
    settings_.SettingsDir = settingsDir.empty() ? programDir_ : std::move(settingsDir);
    living = this;
}

Program::~Program() {
    // However the program ends, an open log is closed with it.
    if (log_.open) (void)StopLog(log_);
    living = nullptr;
}

Program& Program::current() {
    assert(living);
    return *living;
}

std::string Program::logDirectory() const {
    if (settings_.LogDirectory.empty()) return defaultLogDirectory(programDir_);
    const std::filesystem::path dir(settings_.LogDirectory);
    if (dir.is_absolute()) return dir.string();
    return (std::filesystem::path(settings_.SettingsDir) / dir).string();
}

}  // namespace vemro::ui
