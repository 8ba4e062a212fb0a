// Message framing at carriage returns, with a bounded buffer, and the character-gap filter.
#include "core/plant/LineFramer.h"

namespace vemro::modsim {

// Gathers bytes until a carriage return releases them as one message; separately, GapFilter judges
// characters by their arrival times alone.
std::optional<FramedLine> LineFramer::push(char byte) {
    if (byte == '\n') return std::nullopt;
    if (byte != '\r') {
        if (overflowed_) return std::nullopt;
        if (buffer_.size() >= limit_) {
            overflowed_ = true;
            buffer_.clear();
            buffer_.shrink_to_fit();
            return std::nullopt;
        }
        buffer_.push_back(byte);
        return std::nullopt;
    }
    if (overflowed_) {
        overflowed_ = false;
        return FramedLine{{}, true};
    }
    if (buffer_.empty()) return std::nullopt;
    FramedLine line{std::move(buffer_), false};
    // A moved-from string has unspecified contents, so it is emptied before the next line starts.
    buffer_.clear();
    return line;
}

bool GapFilter::accept(std::int64_t arrivalMicros) {
    const bool tooSoon = gapMicros_ > 0 && previous_ && arrivalMicros - *previous_ < gapMicros_;
    // Updated for lost characters too, so in a steady stream that is too fast only the first
    // survives.
    previous_ = arrivalMicros;
    return !tooSoon;
}

}  // namespace vemro::modsim
