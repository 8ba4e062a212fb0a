// File names as the settings file writes them (Windows-1252 text) and as the file system takes them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vemro {

// The path named by a Windows-1252 text from the settings file: on Windows the same text as UTF-16
// for the wide file functions, elsewhere as UTF-8.
std::filesystem::path pathFromSettingsText(std::string_view windows1252);

// A path as Windows-1252 text; a character that Windows-1252 cannot hold becomes "?".
std::string settingsTextFromPath(const std::filesystem::path& path);

}  // namespace vemro
