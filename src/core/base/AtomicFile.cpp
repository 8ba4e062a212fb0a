// Files changed whole or not at all: what every platform does alike, over its own file helpers.
#include "core/base/AtomicFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace vemro {

std::string joinPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    const char last = directory.back();
    if (last == '/' || last == '\\') return directory + name;
    return directory + pathSeparator() + name;
}

bool makeFolders(const std::string& directory) {
    const std::filesystem::path folder = fileSystemPath(directory);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return std::filesystem::is_directory(folder, error);
}

int appendWhole(int fd, std::string_view bytes) {
    long long before = 0;
    if (!fileSize(fd, before)) return errno;
    long long written;
    do {
        written = ::write(fd, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    // A file takes fewer bytes than asked only at a full disk or a file-size limit, and sets no errno.
    int error = written < 0 ? errno : ENOSPC;
    if (written == static_cast<long long>(bytes.size())) {
        if (flushToDisk(fd)) return 0;
        error = errno;
    }
    if (written != 0) cutTo(fd, before);
    return error;
}

std::string temporaryFileName(const std::string& name, int attempt) {
    return "." + name + "." + std::to_string(ownProcessId()) + "." + std::to_string(attempt);
}

// A replacement cut short by a crash leaves its temporary file behind; those of processes that no longer
// run are removed, so the folder does not fill up with them.
void removeLeftoverTemporaries(const std::string& folder, const std::string& name) {
    using Native = std::filesystem::path::string_type;
    const Native start = fileSystemPath("." + name + ".").native();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(fileSystemPath(folder), error)) {
        const Native file = entry.path().filename().native();
        if (file.size() <= start.size() || file.compare(0, start.size(), start) != 0) continue;
        // The rest is "<pid>.<n>": digits and dots only, so it converts character by character.
        std::string rest;
        for (std::size_t i = start.size(); i < file.size(); ++i) {
            if ((file[i] < '0' || file[i] > '9') && file[i] != '.') {
                rest.clear();
                break;
            }
            rest += static_cast<char>(file[i]);
        }
        const std::size_t dot = rest.find('.');
        if (dot == 0 || dot == std::string::npos) continue;
        const long pid = std::strtol(rest.substr(0, dot).c_str(), nullptr, 10);
        if (pid <= 0 || pid == ownProcessId()) continue;
        if (processEnded(pid)) std::filesystem::remove(entry.path(), error);
    }
}

}  // namespace vemro
