// The Windows-1252 code page: one byte for each of its characters, for the core's texts.
#pragma once

namespace vemro {

// The character of a Windows-1252 byte. The five bytes the code page leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) map to the control characters of the same number, so every byte round-trips.
char16_t unicodeFromWindows1252(unsigned char byte);

// The Windows-1252 byte of a character; '?' for a character the code page cannot hold.
char windows1252FromUnicode(char32_t character);

}  // namespace vemro
