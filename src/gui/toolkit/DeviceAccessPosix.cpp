// Access rights and straight reads and writes of a serial device on POSIX systems.
#include "gui/toolkit/DeviceAccess.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vemro::ui {

// Works on the device's file descriptor with plain system calls, beside the port object that owns
// it. The caller asks deviceInput() first and passes its count to readStraight(), which does not
// look again.
bool mayAccessDevice(const std::string& path) { return ::access(path.c_str(), R_OK | W_OK) == 0; }

bool writeStraight(std::intptr_t handle, std::string_view& bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(static_cast<int>(handle), bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EAGAIN) {
            // The device takes no more for now, which is success: if 4 of 10 bytes went, the other
            // 6 stay in `bytes` for the caller. An interrupted write (EINTR) is simply tried
            // again.
            return true;
        } else if (n == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

DeviceInput deviceInput(std::intptr_t handle) {
    DeviceInput input;
    pollfd fd{static_cast<int>(handle), POLLIN, 0};
    // A timeout of 0 makes this a look, not a wait; nothing to report and a failed poll both give
    // the empty result.
    if (::poll(&fd, 1, 0) <= 0) return input;
    input.failed = (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    int waiting = 0;
    if ((fd.revents & POLLIN) != 0 && ::ioctl(fd.fd, FIONREAD, &waiting) == 0 && waiting > 0) {
        input.waiting = static_cast<std::size_t>(waiting);
    }
    return input;
}

void readStraight(std::intptr_t handle, std::size_t waiting, std::size_t maxBytes, std::string& received) {
    if (waiting == 0) return;
    const std::size_t wanted = maxBytes == 0 ? waiting : std::min(waiting, maxBytes);
    const std::size_t before = received.size();
    received.resize(before + wanted);
    ssize_t n;
    do {
        n = ::read(static_cast<int>(handle), received.data() + before, wanted);
    } while (n < 0 && errno == EINTR);
    // Cuts off the room that read() did not fill; after a failure `received` is as it was before.
    received.resize(before + (n > 0 ? static_cast<std::size_t>(n) : 0));
}

}  // namespace vemro::ui
