// Opening a log for reading on POSIX systems: non-blocking, its type checked before and after the open.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/monitor/LogInput.h"

namespace vemro {

LogInput::~LogInput() {
    if (fd_ >= 0) (void)::close(fd_);
}

LogInputOpen LogInput::open(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error_ = errno;
        return error_ == ENOENT ? LogInputOpen::Missing : LogInputOpen::Failed;
    }
    if (S_ISDIR(st.st_mode)) return LogInputOpen::Folder;
    if (!S_ISREG(st.st_mode)) return LogInputOpen::NotRegular;
    // O_NONBLOCK: a FIFO put there since opens at once instead of waiting for a writer, and is refused.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) {
        error_ = errno;
        return error_ == ENOENT ? LogInputOpen::Missing : LogInputOpen::Failed;
    }
    if (::fstat(fd_, &st) != 0) {
        error_ = errno;
        return LogInputOpen::Failed;
    }
    if (S_ISDIR(st.st_mode)) return LogInputOpen::Folder;
    if (!S_ISREG(st.st_mode)) return LogInputOpen::NotRegular;
    size_ = static_cast<std::uint64_t>(st.st_size);
    modified_ = static_cast<std::int64_t>(st.st_mtime);
    (void)::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    return LogInputOpen::Ok;
}

long long LogInput::read(char* buffer, std::size_t count) {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, count);
        if (n >= 0) return n;
        if (errno != EINTR) {
            error_ = errno;
            return -1;
        }
    }
}

}  // namespace vemro
