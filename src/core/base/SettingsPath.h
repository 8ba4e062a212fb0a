// Settings that name files and folders: Windows-1252 text in the settings file, a path where it is used.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vemro {

// The path that a settings value names: its Windows-1252 text in the file system's encoding (UTF-8
// on Linux, UTF-16 on Windows). On Linux a value that is well-formed UTF-8 with letters beyond ASCII
// is taken as UTF-8 (the text an editor there saves). The value itself stays as read; only the path
// is converted.
std::filesystem::path pathFromSettingsText(std::string_view text);

// A path as Windows-1252 text, to show it in a window or write it into the settings file. Every
// character that Windows-1252 cannot hold becomes "?" (and on Linux so does every byte of a name
// that is no UTF-8), as with every other text on its way to the file or the screen; such a text names
// the path no longer, so a path from pathFromSettingsText always comes back as a text that names it.
std::string settingsTextFromPath(const std::filesystem::path& path);

// A path the program made from its own folders (UTF-8 on Linux, Windows-1252 text on Windows) as
// Windows-1252 text to show, with the system's own separators.
std::string shownProgramPath(const std::string& programPath);

}  // namespace vemro
