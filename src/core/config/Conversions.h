// The program's conversions of text to numbers and truth values, and of numbers to text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vemro {

// The number at the start of `text`, read by Val's grammar; nullopt on overflow beyond the
// double range. Blanks, tabs and line feeds are skipped wherever they stand; no number gives 0.
std::optional<double> Val(std::string_view text);

// A number taken to a 16-bit whole number, halves to the even neighbour; nullopt outside -32768..32767.
std::optional<std::int16_t> toInt16(double value);

// The number that the whole of `text` is, blanks and tabs around it aside, in Val's grammar without
// blanks inside it ("12", " 2.5 ", "&H10", "1E3"); nullopt for any other text and on overflow.
std::optional<double> textToNumber(std::string_view text);

// A whole number read from a settings value with Val and toInt16 (banker's rounding,
// 16-bit range); nullopt when the text is no number or does not fit.
std::optional<std::int16_t> textToInt16(std::string_view text);

// A truth value read from text: "True"/"False", "Wahr"/"Falsch" in any letter case, or a number
// (0 is false, any other true); nullopt for any other text.
std::optional<bool> textToBool(std::string_view text);

// "True" or "False": a truth value as the settings file holds it.
std::string boolToText(bool value);

}  // namespace vemro
