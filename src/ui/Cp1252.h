// Windows-1252 bytes <-> QString, the one place where the core's texts meet the widgets.
#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

namespace vemro::ui {

// Every byte maps to one character; the five undefined bytes map to the control characters of the
// same number, so the round trip is exact.
QString fromCp1252(std::string_view bytes);

// A character that Windows-1252 cannot hold becomes "?".
std::string toCp1252(const QString& text);

// A path that a setting names (a device, a folder) as a window shows it: the text the setting would
// hold for it, so that it reads as in the settings file.
QString fromSettingsPath(const std::filesystem::path& path);

}  // namespace vemro::ui
