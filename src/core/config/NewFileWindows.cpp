// Files made new in a folder, on Windows: folder texts are Windows-1252 and become wide paths.
#include "core/config/NewFile.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "core/base/SettingsPath.h"

namespace vemro {

std::string joinPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    const char last = directory.back();
    if (last == '/' || last == '\\') return directory + name;
    return directory + "\\" + name;
}

int createNewFile(const std::string& path) {
    return ::_wopen(pathFromSettingsText(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_APPEND | _O_BINARY,
                    _S_IREAD | _S_IWRITE);
}

void closeNewFile(int fd) { (void)::_close(fd); }

void removeFile(const std::string& path) { (void)::_wunlink(pathFromSettingsText(path).c_str()); }

}  // namespace vemro
