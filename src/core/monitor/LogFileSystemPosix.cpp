// The log's file-system checks on POSIX: a file is its device and inode number.
#include "core/monitor/LogFileSystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace vemro {

bool isFileAtPath(int fd, const std::string& path) {
    struct stat held {};
    if (::fstat(fd, &held) != 0) return true;
    struct stat there {};
    if (::stat(path.c_str(), &there) != 0) return errno != ENOENT && errno != ENOTDIR;
    return held.st_dev == there.st_dev && held.st_ino == there.st_ino;
}

bool makeFolders(const std::string& directory) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    return std::filesystem::is_directory(directory, error);
}

bool fileSize(int fd, long long& size) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    size = st.st_size;
    return true;
}
bool flushToDisk(int fd) { return ::fdatasync(fd) == 0; }
void cutTo(int fd, long long size) {
    // Again when a signal interrupts it; any other refusal (an I/O error) leaves nothing more to try.
    while (::ftruncate(fd, static_cast<off_t>(size)) != 0 && errno == EINTR) {
    }
}

}  // namespace vemro
