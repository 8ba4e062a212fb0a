// Windows-1252 settings text to file system paths and back on Windows: the wide API, code page 1252.
#include "core/base/SettingsPath.h"

#include "core/base/WinApi.h"

namespace vemro {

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
    ::WideCharToMultiByte(kWindows1252, WC_NO_BEST_FIT_CHARS, wide.data(), units, text.data(), length, "?", nullptr);
    return text;
}

std::string shownProgramPath(const std::string& programPath) {
    std::string shown = programPath;
    for (char& c : shown) {
        if (c == '/') c = '\\';
    }
    return shown;
}

}  // namespace vemro
