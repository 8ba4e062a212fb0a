// A raw pseudo-terminal for tests and benchmarks: bytes written on one end arrive unchanged on the other.
#pragma once

#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace vemro::test {

// The master end stands for the device's other side; the slave end is the device a port opens.
class RawPty {
public:
    RawPty() {
        char name[256] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
        termios raw{};
        tcgetattr(slave_, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave_, TCSANOW, &raw);
        slavePath_ = name;
    }
    ~RawPty() {
        hangUp();
        if (slave_ >= 0) ::close(slave_);
    }
    RawPty(const RawPty&) = delete;
    RawPty& operator=(const RawPty&) = delete;

    bool ok() const { return !slavePath_.empty(); }
    const std::string& slavePath() const { return slavePath_; }
    int master() const { return master_; }
    int slave() const { return slave_; }
    // The device disappears, as an unplugged adapter does.
    void hangUp() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    int slave_ = -1;  // held so that the line stays up while a port on it is closed
    std::string slavePath_;
};

}  // namespace vemro::test
