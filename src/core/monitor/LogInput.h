// A log file opened for reading only, as the platform opens it: never blocking, never anything but a regular file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace vemro {

enum class LogInputOpen {
    Ok,
    Missing,     // nothing stands at the path
    Folder,      // the path is a folder
    NotRegular,  // a FIFO, a device, a socket: never opened
    Failed,      // the system refused the open; `error` says why
};

// Open for reading only; nothing is ever written. Closed by the destructor.
class LogInput {
public:
    LogInput() = default;
    LogInput(const LogInput&) = delete;
    LogInput& operator=(const LogInput&) = delete;
    ~LogInput();

    // Opens `path`. The path is looked at before it is opened, so a FIFO or a device is not even opened
    // (opening a serial line raises its control lines); what was opened is checked again, as the path may
    // have changed in between. On Failed, `error()` holds the system's error number.
    LogInputOpen open(const std::filesystem::path& path);

    // The file's size when it was opened: a log being written is read up to there.
    std::uint64_t size() const { return size_; }
    // Its modification time, in seconds since 1970-01-01 00:00 UTC.
    std::int64_t modifiedSeconds() const { return modified_; }
    int error() const { return error_; }

    // Reads up to `count` bytes into `buffer`: the number read, 0 at the end of the file, -1 on an error
    // (`error()` says which).
    long long read(char* buffer, std::size_t count);

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::int64_t modified_ = 0;
    int error_ = 0;
};

}  // namespace vemro
