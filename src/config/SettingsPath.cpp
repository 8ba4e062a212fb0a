// Windows-1252 settings text to file system paths and back: UTF-8 on Linux, the wide API on Windows.
#include "config/SettingsPath.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include "config/Windows1252.h"
#endif

namespace vemro {

#ifdef _WIN32

namespace {
constexpr UINT kWindows1252 = 1252;
}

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

// The character that starts at `at` in UTF-8 text, and how many bytes it takes; nothing (0 bytes)
// for a byte that starts no well-formed sequence.
struct Decoded {
    char32_t character = 0;
    std::size_t bytes = 0;
};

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

Decoded decodeUtf8(const std::string& text, std::size_t at) {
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

}  // namespace

std::filesystem::path pathFromSettingsText(std::string_view windows1252) {
    std::string utf8;
    utf8.reserve(windows1252.size() * 2);
    for (char byte : windows1252) appendUtf8(utf8, unicodeFromWindows1252(static_cast<unsigned char>(byte)));
    return std::filesystem::path(std::move(utf8));
}

std::string settingsTextFromPath(const std::filesystem::path& path) {
    const std::string& utf8 = path.native();
    std::string text;
    text.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const Decoded d = decodeUtf8(utf8, at);
        text += d.bytes == 0 ? '?' : windows1252FromUnicode(d.character);
        at += d.bytes == 0 ? 1 : d.bytes;
    }
    return text;
}

std::string shownProgramPath(const std::string& programPath) { return settingsTextFromPath(programPath); }

#endif

}  // namespace vemro
