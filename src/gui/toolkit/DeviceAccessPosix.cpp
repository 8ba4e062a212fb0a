// Access rights and straight writes of a serial device on POSIX systems.
#include "gui/toolkit/DeviceAccess.h"

#include <unistd.h>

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

}  // namespace vemro::ui
