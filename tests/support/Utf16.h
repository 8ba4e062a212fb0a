// The bytes of a text file saved as UTF-16 with a byte order mark, as Windows saves "Unicode" text.
#pragma once

#include <string>
#include <string_view>

namespace vemro::test {

inline std::string utf16File(std::u16string_view text, bool littleEndian = true) {
    std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    return bytes;
}

}  // namespace vemro::test
