// Windows-1252 settings text to file system paths and back on POSIX systems: UTF-8 names.
#include "core/base/SettingsPath.h"

#include "core/base/Utf8.h"
#include "core/base/Windows1252.h"

namespace vemro {

namespace {

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

// Every editor on Linux saves UTF-8, so a value typed there ("Verläufe") is taken as the UTF-8 it is;
// only a value that is no UTF-8 with letters beyond ASCII is read as Windows-1252.
std::filesystem::path pathFromSettingsText(std::string_view text) {
    if (isUtf8BeyondAscii(text)) return std::filesystem::path(std::string(text));
    std::string utf8;
    utf8.reserve(text.size() * 2);
    for (char byte : text) appendUtf8(utf8, unicodeFromWindows1252(static_cast<unsigned char>(byte)));
    return std::filesystem::path(std::move(utf8));
}

std::string settingsTextFromPath(const std::filesystem::path& path) {
    const std::string& utf8 = path.native();
    std::string text;
    text.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const Utf8Char d = decodeUtf8(utf8, at);
        text += d.bytes == 0 ? '?' : windows1252FromUnicode(d.character);
        at += d.bytes == 0 ? 1 : d.bytes;
    }
    return text;
}

std::string shownProgramPath(const std::string& programPath) { return settingsTextFromPath(programPath); }

}  // namespace vemro
