// Opening and closing the pty pair, and keeping the device link.
#include "PtyDevice.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vemro::modsim {

namespace {

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::string PtyDevice::open() {
    close();
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) return systemError("posix_openpt");
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        std::string error = systemError("grantpt/unlockpt");
        ::close(master);
        return error;
    }
    const char* name = ptsname(master);
    if (!name) {
        std::string error = systemError("ptsname");
        ::close(master);
        return error;
    }
    std::string path = name;
    const int slave = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        std::string error = systemError("open " + path);
        ::close(master);
        return error;
    }
    // Raw at once: until the program opens the device and sets it raw itself, a cooked slave would
    // turn every CR of an answer into CR LF and echo what the program writes.
    termios tio{};
    bool raw = tcgetattr(slave, &tio) == 0;
    if (raw) {
        cfmakeraw(&tio);
        raw = tcsetattr(slave, TCSANOW, &tio) == 0;
    }
    if (!raw) {
        std::string error = systemError("tcsetattr " + path);
        ::close(slave);
        ::close(master);
        return error;
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    master_ = master;
    slave_ = slave;
    slavePath_ = std::move(path);
    return {};
}

void PtyDevice::close() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    master_ = -1;
    slave_ = -1;
}

std::size_t PtyDevice::unreadBySlave() const {
    int count = 0;
    if (slave_ < 0 || ioctl(slave_, FIONREAD, &count) != 0 || count < 0) return 0;
    return static_cast<std::size_t>(count);
}

std::string DeviceLink::pointTo(const std::string& target) {
    struct stat st {};
    if (lstat(path_.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        return path_ + " exists and is not a symbolic link; not replacing it";
    }
    // A new link beside the old one, renamed over it: the path never goes missing in between.
    const std::string temporary = path_ + ".new" + std::to_string(getpid());
    ::unlink(temporary.c_str());
    if (symlink(target.c_str(), temporary.c_str()) != 0) return systemError("symlink " + temporary);
    if (rename(temporary.c_str(), path_.c_str()) != 0) {
        std::string error = systemError("rename " + temporary);
        ::unlink(temporary.c_str());
        return error;
    }
    target_ = target;
    return {};
}

void DeviceLink::remove() {
    if (target_.empty()) return;
    char buffer[4096];
    const ssize_t n = readlink(path_.c_str(), buffer, sizeof buffer);
    if (n >= 0 && std::string(buffer, static_cast<std::size_t>(n)) == target_) ::unlink(path_.c_str());
    target_.clear();
}

}  // namespace vemro::modsim
