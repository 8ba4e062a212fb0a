// The simulator's transcript: every message received and every answer sent, one line each.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vemro::modsim {

// `bytes` with carriage return and line feed as \r and \n, the backslash as \\, and every other
// control or non-ASCII byte as \xNN, so that one message stays one printable line.
std::string escapeBytes(std::string_view bytes);

class Transcript {
public:
    Transcript() = default;
    Transcript(const Transcript&) = delete;
    Transcript& operator=(const Transcript&) = delete;
    ~Transcript();

    // Appends to `path`; false when it cannot be opened. Without a file every write is a no-op.
    bool open(const std::string& path);
    // Writes "<ms> <kind> <escaped text>" and flushes, so a crash or a kill loses nothing.
    void write(double milliseconds, std::string_view kind, std::string_view text);

private:
    std::FILE* file_ = nullptr;
};

}  // namespace vemro::modsim
