// Access rights and straight reads and writes of a serial device on POSIX systems.
#include "gui/toolkit/DeviceAccess.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vemro::ui {

bool mayAccessDevice(const std::string& path) { return ::access(path.c_str(), R_OK | W_OK) == 0; }

bool writeStraight(std::intptr_t handle, std::string_view& bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(static_cast<int>(handle), bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EAGAIN) {
            return true;
        } else if (n == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

std::size_t bytesWaiting(std::intptr_t handle) {
    int waiting = 0;
    if (::ioctl(static_cast<int>(handle), FIONREAD, &waiting) != 0 || waiting < 0) return 0;
    return static_cast<std::size_t>(waiting);
}

void readStraight(std::intptr_t handle, std::size_t maxBytes, std::string& received) {
    const std::size_t waiting = bytesWaiting(handle);
    if (waiting == 0) return;
    const std::size_t wanted = maxBytes == 0 ? waiting : std::min(waiting, maxBytes);
    const std::size_t before = received.size();
    received.resize(before + wanted);
    ssize_t n;
    do {
        n = ::read(static_cast<int>(handle), received.data() + before, wanted);
    } while (n < 0 && errno == EINTR);
    received.resize(before + (n > 0 ? static_cast<std::size_t>(n) : 0));
}

}  // namespace vemro::ui
