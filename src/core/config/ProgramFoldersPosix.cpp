// The default log folder on POSIX systems.
#include "core/config/ProgramFolders.h"

namespace vemro {

std::string defaultLogDirectory(const std::string& programDir) { return programDir; }

}  // namespace vemro
