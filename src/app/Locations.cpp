// The running program's settings and log folders.
#include "app/Locations.h"

#include <QStandardPaths>

#include "app/Program.h"

namespace vemro {

ProgramFolders currentProgramFolders() {
    const std::string programDir = applicationFolder();
    const ProgramFolders folders = findProgramFolders(
        programDir, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString(),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString());
    prepareProgramFolders(folders, programDir);
    return folders;
}

}  // namespace vemro
