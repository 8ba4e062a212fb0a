// Windows-1252 bytes <-> QString, the one place where the core's texts meet the widgets.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace vemro::ui {

// Every byte maps to one character; the five undefined bytes map to the control characters of the
// same number, so the round trip is exact.
QString fromCp1252(std::string_view bytes);

// A character that Windows-1252 cannot hold becomes "?".
std::string toCp1252(const QString& text);

}  // namespace vemro::ui
