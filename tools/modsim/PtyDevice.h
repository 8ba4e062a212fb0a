// The simulated serial device: a pseudo-terminal pair kept alive and raw, and the optional link to it.
#pragma once

#include <cstddef>
#include <string>

namespace vemro::modsim {

class PtyDevice {
public:
    PtyDevice() = default;
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;
    ~PtyDevice() { close(); }

    // Opens a new pty with a raw slave and keeps a slave descriptor of its own, so that the program
    // may close and reopen the device without the master seeing a hang-up. Returns an error text,
    // empty on success.
    std::string open();
    // The device disappears: both ends are closed, and a program holding the slave sees a hang-up.
    void close();

    bool isOpen() const { return master_ >= 0; }
    int masterFd() const { return master_; }
    const std::string& slavePath() const { return slavePath_; }
    // Bytes written to the master that the program has not yet read from the slave.
    std::size_t unreadBySlave() const;

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

// A symbolic link to the device; it is only ever removed while it still points where we put it.
class DeviceLink {
public:
    explicit DeviceLink(std::string path) : path_(std::move(path)) {}
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;
    ~DeviceLink() { remove(); }

    // Points the link at `target`, replacing an older link at once; refuses to replace anything that
    // is not a symbolic link. Returns an error text, empty on success.
    std::string pointTo(const std::string& target);
    void remove();

private:
    std::string path_;
    std::string target_;
};

}  // namespace vemro::modsim
