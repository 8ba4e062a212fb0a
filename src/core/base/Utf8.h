// Reading UTF-8 text: one character at a time, and whether a settings value is UTF-8 rather than Windows-1252.
#pragma once

#include <cstddef>
#include <string_view>

namespace vemro {

// The character that starts at `at` in UTF-8 text, and how many bytes it takes; 0 bytes for a byte
// that starts no well-formed sequence (a cut, overlong or surrogate one, or one beyond Unicode).
struct Utf8Char {
    char32_t character = 0;
    std::size_t bytes = 0;
};
Utf8Char decodeUtf8(std::string_view text, std::size_t at);

// True when `text` is well-formed UTF-8 and holds at least one character beyond ASCII. Windows-1252
// text with letters beyond ASCII practically never is: "ä" is the lone byte E4, which UTF-8 only
// allows as the lead of three bytes, and the byte pairs that UTF-8 does allow ("Ã¤") are no words.
bool isUtf8BeyondAscii(std::string_view text);

}  // namespace vemro
