// Files made new in a folder, on POSIX systems.
#include "core/config/NewFile.h"

#include <fcntl.h>
#include <unistd.h>

namespace vemro {

// Joins names to folders and wraps the POSIX calls for single files, with no state between calls.
std::string joinPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    const char last = directory.back();
    if (last == '/' || last == '\\') return directory + name;
    return directory + "/" + name;
}

int createNewFile(const std::string& path) {
    // The process's umask narrows 0666; O_CLOEXEC closes the descriptor in programs started by
    // exec.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666);
}

void closeNewFile(int fd) { (void)::close(fd); }

void removeFile(const std::string& path) { (void)::unlink(path.c_str()); }

}  // namespace vemro
