// UTF-8 decoding by the rules of well-formed sequences.
#include "core/base/Utf8.h"

namespace vemro {

namespace {

// A sequence's length, the payload bits of its lead byte and the smallest character it may carry
// (a longer form than needed is no UTF-8); length 0 for a byte that cannot lead.
struct Lead {
    std::size_t length;
    char32_t bits;
    char32_t smallest;
};

Lead leadOf(unsigned char byte) {
    if (byte < 0x80) return {1, byte, 0};
    if (byte >= 0xC2 && byte <= 0xDF) return {2, char32_t(byte & 0x1F), 0x80};
    if (byte >= 0xE0 && byte <= 0xEF) return {3, char32_t(byte & 0x0F), 0x800};
    if (byte >= 0xF0 && byte <= 0xF4) return {4, char32_t(byte & 0x07), 0x10000};
    return {0, 0, 0};
}

}  // namespace

Utf8Char decodeUtf8(std::string_view text, std::size_t at) {
    const Lead lead = leadOf(static_cast<unsigned char>(text[at]));
    if (lead.length == 0 || at + lead.length > text.size()) return {};
    char32_t c = lead.bits;
    for (std::size_t i = 1; i < lead.length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return {};
        c = (c << 6) | (next & 0x3F);
    }
    if (c < lead.smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {};
    return {c, lead.length};
}

bool isUtf8BeyondAscii(std::string_view text) {
    bool beyondAscii = false;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Char c = decodeUtf8(text, at);
        if (c.bytes == 0) return false;
        beyondAscii = beyondAscii || c.bytes > 1;
        at += c.bytes;
    }
    return beyondAscii;
}

}  // namespace vemro
