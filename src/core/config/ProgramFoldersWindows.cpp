// Folder texts and the default log folder on Windows: C:\, or the user's Documents folder where C:\ takes no new files.
#include "core/config/ProgramFolders.h"

#include <shlobj.h>
#include <windows.h>

#include "core/base/SettingsPath.h"
#include "core/config/FolderText.h"

namespace vemro {

namespace {

// The user's Documents folder; empty when the system names none.
std::string documentsFolder() {
    PWSTR wide = nullptr;
    std::string folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &wide))) {
        folder = settingsTextFromPath(wide);
    }
    ::CoTaskMemFree(wide);
    return folder;
}

}  // namespace

std::string defaultLogDirectory([[maybe_unused]] const std::string& programDir) {
    // The logs go to C:\ as this program's users know it. A standard user on current Windows may not
    // create files there; that user's logs go to the Documents folder instead of failing to start.
    return folderAcceptingFiles("C:\\", documentsFolder());
}

std::string folderText(const std::filesystem::path& path) { return settingsTextFromPath(path); }

}  // namespace vemro
