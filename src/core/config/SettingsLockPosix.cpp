// The settings file's lock on POSIX systems: flock on the lock file, which ends with its descriptor.
#include "core/config/SettingsLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace vemro {

SettingsLock::SettingsLock(const std::string& path) {
    // flock, not fcntl: its lock belongs to the open file, so two openings conflict even in one process,
    // and it needs no write access, so a lock file left in a folder made read-only still locks.
    // O_NONBLOCK: a FIFO put at the path does not hold the start.
    constexpr int kFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0666);
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | kFlags);
    if (fd < 0) return;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        state_ = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
        ::close(fd);
        return;
    }
    handle_ = fd;
    state_ = State::Held;
}

SettingsLock::~SettingsLock() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

}  // namespace vemro
