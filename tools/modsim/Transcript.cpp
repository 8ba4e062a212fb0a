// Transcript lines: escaping and the appending, line-flushed file.
#include "Transcript.h"

namespace vemro::modsim {

std::string escapeBytes(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // char may be signed, which would make bytes from 0x80 up negative and spoil both the
        // range test and the table index. Byte 0xB0 becomes 176, whose halves 11 and 0 select B
        // and 0, giving \xB0.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (u < 0x20 || u >= 0x7F) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

Transcript::~Transcript() {
    if (file_) std::fclose(file_);
}

bool Transcript::open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "a");
    return file_ != nullptr;
}

void Transcript::write(double milliseconds, std::string_view kind, std::string_view text) {
    if (!file_) return;
    const std::string escaped = escapeBytes(text);
    // The kind is a view without a guaranteed terminator, hence the explicit length. The escaped
    // text contains no zero byte, so %s prints it whole.
    std::fprintf(file_, "%.3f %.*s %s\n", milliseconds, static_cast<int>(kind.size()), kind.data(), escaped.c_str());
    std::fflush(file_);
}

}  // namespace vemro::modsim
