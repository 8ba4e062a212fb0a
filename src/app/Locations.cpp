// The running program's settings and log folders.
#include "app/Locations.h"

#include <QStandardPaths>

#include "app/Program.h"

namespace vemro {

// Passes the executable's folder and the two standard folders through folderText, has
// findProgramFolders work out the program's folders from them, and returns these only after
// prepareProgramFolders has run.
ProgramFolders currentProgramFolders() {
    const std::string programDir = applicationFolder();
    const ProgramFolders folders = findProgramFolders(
        programDir, folderText(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)),
        folderText(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    prepareProgramFolders(folders, programDir);
    return folders;
}

}  // namespace vemro
