// Blanks and tabs around a text, as the settings file and the dialogs' entries leave them aside.
#pragma once

#include <string_view>

namespace vemro {

bool isBlank(char c);

// `s` without the blanks and tabs at its start and end.
std::string_view trimBlanks(std::string_view s);

}  // namespace vemro
