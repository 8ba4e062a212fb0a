// Cuts the received byte stream into messages at carriage returns, as a module's receiver does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vemro::modsim {

struct FramedLine {
    std::string text;       // the message without its carriage return and without line feeds
    bool overlong = false;  // the line ran past the limit: `text` is empty and the line was discarded
};

class LineFramer {
public:
    static constexpr std::size_t kDefaultLimit = 4096;
    explicit LineFramer(std::size_t limit = kDefaultLimit) : limit_(limit) {}

    // Takes one byte; returns a line when a carriage return ends a non-empty one. Line feeds are
    // ignored; bytes past the limit are dropped up to the next carriage return.
    std::optional<FramedLine> push(char byte);

private:
    std::size_t limit_;
    std::string buffer_;
    bool overflowed_ = false;
};

// Models a receiver too slow for characters that follow each other too closely: a character that
// arrives less than `gapMicros` after the previous one (dropped or not) is lost. 0 keeps everything.
class GapFilter {
public:
    void setGap(std::int64_t gapMicros) { gapMicros_ = gapMicros; }
    std::int64_t gap() const { return gapMicros_; }
    bool accept(std::int64_t arrivalMicros);

private:
    std::int64_t gapMicros_ = 0;
    std::optional<std::int64_t> previous_;
};

}  // namespace vemro::modsim
