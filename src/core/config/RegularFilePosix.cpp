// Reading a regular file whole on POSIX systems: opened without blocking, its type checked before reading.
#include "core/config/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vemro {

RegularFileRead readRegularFile(const std::string& path, std::size_t maxBytes, std::string& out) {
    out.clear();
    // A device is not even opened (opening a serial line raises its control lines). What is opened is
    // checked again: the path may have changed in between.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return errno == ENOENT ? RegularFileRead::Missing : RegularFileRead::Refused;
    }
    if (!S_ISREG(st.st_mode)) return RegularFileRead::Refused;
    // O_NONBLOCK: a FIFO put there since opens at once instead of waiting for a writer, and is refused.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno == ENOENT ? RegularFileRead::Missing : RegularFileRead::Refused;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return RegularFileRead::Refused;
    }
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        // A file that grows past the bound while it is read is refused as well.
        if ((n < 0 && errno != EINTR) || (n > 0 && out.size() + static_cast<std::size_t>(n) > maxBytes)) {
            ::close(fd);
            out.clear();
            return RegularFileRead::Refused;
        }
        if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return RegularFileRead::Ok;
}

}  // namespace vemro
