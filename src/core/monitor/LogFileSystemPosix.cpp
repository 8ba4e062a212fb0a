// The log's file-system checks on POSIX: a file is its device and inode number.
#include "core/monitor/LogFileSystem.h"

#include <sys/stat.h>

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

}  // namespace vemro
