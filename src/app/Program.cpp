// The process-wide state of the running program.
#include "app/Program.h"

#include <QCoreApplication>

#include "core/config/ProgramFolders.h"
#include "core/base/SettingsPath.h"
#include "gui/toolkit/Controls.h"

namespace vemro {

// Ties the settings, log and pump of the running program together, from the choice of folders at
// construction to the closing of the log at the end.
std::string folderText(const QString& folder) {
#ifdef _WIN32
    return settingsTextFromPath(folder.toStdWString());
#else
    return folder.toStdString();
#endif
}

std::string applicationFolder() { return folderText(QCoreApplication::applicationDirPath()); }

// programDir_ is declared before defaultLogDir_ and so initialised first; the default log folder
// is derived from it.
Program::Program(std::string settingsDir, std::string logDir)
    : programDir_(applicationFolder()),
      defaultLogDir_(logDir.empty() ? defaultLogDirectory(programDir_) : std::move(logDir)) {
    ui::registerResources();
    settings_.SettingsDir = settingsDir.empty() ? programDir_ : std::move(settingsDir);
}

Program::~Program() {
    // However the program ends, an open log is closed with it.
    if (log_.open) (void)StopLog(log_);
}

void Program::loadSettings(ui::ProgramPort& com) {
    // Must come first: pump and port are set up from the values loaded here.
    LoadSettings(settings_, com);
    pump_.setQuantumUs(settings_.PumpQuantumUs);
    com.configure(ui::portSetupFrom(settings_));
}

// The qualified name reaches the free function; unqualified, the member would hide it.
std::string Program::logDirectory() const { return vemro::logDirectory(settings_, defaultLogDir_); }

}  // namespace vemro
