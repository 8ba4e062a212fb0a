// The running program's settings and log folders, from the system's standard folders.
#pragma once

#include "core/config/ProgramFolders.h"

namespace vemro {

// The running program's folders, prepared: the executable's folder and the user's standard
// configuration and data folders (~/.config and ~/.local/share unless XDG_* says otherwise).
ProgramFolders currentProgramFolders();

}  // namespace vemro
