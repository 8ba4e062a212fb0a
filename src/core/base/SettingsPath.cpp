// Windows-1252 settings text to file system paths and back: UTF-8 on Linux, the wide API on Windows.
#include "core/base/SettingsPath.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include "core/base/Utf8.h"
#include "core/base/Windows1252.h"
#endif

namespace vemro {

#ifdef _WIN32

namespace {
constexpr UINT kWindows1252 = 1252;
}

// Here every value stays Windows-1252: this conversion also carries the program's own folders, held
// as Windows-1252 text, and a folder whose name happens to read as UTF-8 must still be that folder.
std::filesystem::path pathFromSettingsText(std::string_view windows1252) {
    if (windows1252.empty()) return {};
    const int bytes = static_cast<int>(windows1252.size());
    const int length = ::MultiByteToWideChar(kWindows1252, 0, windows1252.data(), bytes, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(kWindows1252, 0, windows1252.data(), bytes, wide.data(), length);
    return std::filesystem::path(std::move(wide));
}

std::string settingsTextFromPath(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    if (wide.empty()) return {};
    // No best fit: a character without its own byte becomes "?" rather than a look-alike letter.
    const int units = static_cast<int>(wide.size());
    const int length =
        ::WideCharToMultiByte(kWindows1252, WC_NO_BEST_FIT_CHARS, wide.data(), units, nullptr, 0, "?", nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(kWindows1252, WC_NO_BEST_FIT_CHARS, wide.data(), units, text.data(), length, "?",
                          nullptr);
    return text;
}

std::string shownProgramPath(const std::string& programPath) {
    std::string shown = programPath;
    for (char& c : shown) {
        if (c == '/') c = '\\';
    }
    return shown;
}

#else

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

#endif

}  // namespace vemro
