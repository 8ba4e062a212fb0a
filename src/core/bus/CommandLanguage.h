// The module command language: the only texts ever handed to SendCommand, and how answers are read.
#pragma once

#include <string>
#include <string_view>

namespace vemro {

// Prefix + query name, e.g. "1: tempbrenner".
std::string pollQuery(std::string_view prefix, std::string_view queryName);
// Prefix + tag + " ?".
std::string settingRead(std::string_view prefix, std::string_view tag);
// Prefix + tag + " " + value. Carriage returns and line feeds never travel inside the value:
// one would end the message early on the bus.
std::string settingWrite(std::string_view prefix, std::string_view tag, std::string_view value);
// Prefix + "start", "stop", "anlauf".
std::string moduleStart(std::string_view prefix);
std::string moduleStop(std::string_view prefix);
std::string heaterStartUp(std::string_view prefix);

// The value shown for a poll answer: its first number, with a minus sign directly before it and one
// decimal separator ("." or ",") followed by digits, shown as a decimal comma ("-5.5\r" gives "-5,5",
// "20,9\r" "20,9", "65 C\r" "65"), so that the log's semicolon-separated rows read as numbers in a
// German spreadsheet; empty when the answer holds no digit. An empty answer is a missed answer, which
// the caller decides on before reading it.
std::string readPollAnswer(std::string_view answer);

// The field text of a setting answer: the answer up to its line end, without carriage return or line
// feed. An empty answer is a failed read, which the caller decides on before reading it.
std::string readSettingAnswer(std::string_view answer);

// Any non-empty answer acknowledges a setting write or a command, whatever it says.
inline bool isAcknowledged(std::string_view answer) { return !answer.empty(); }

}  // namespace vemro
