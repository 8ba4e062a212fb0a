// The default log folder and folder texts on POSIX systems.
#include "core/config/ProgramFolders.h"

#include "core/config/FolderText.h"

namespace vemro {

std::string defaultLogDirectory(const std::string& programDir) { return programDir; }

std::string folderText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace vemro
