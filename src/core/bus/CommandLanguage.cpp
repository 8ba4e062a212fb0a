// Message builders and answer readers of the module command language.
#include "core/bus/CommandLanguage.h"

namespace vemro {

namespace {

// Builds the texts handed to a module by joining the caller's prefix with a fixed word or a tag,
// and cuts raw answers down to the text that is shown. The functions share no state. The builders
// add no line end, because SendCommand writes the framing carriage returns itself.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string join(std::string_view a, std::string_view b, std::string_view c = {}) {
    std::string text;
    text.reserve(a.size() + b.size() + c.size());
    text.append(a).append(b).append(c);
    return text;
}

}  // namespace

std::string pollQuery(std::string_view prefix, std::string_view queryName) { return join(prefix, queryName); }

std::string settingRead(std::string_view prefix, std::string_view tag) { return join(prefix, tag, " ?"); }

std::string settingWrite(std::string_view prefix, std::string_view tag, std::string_view value) {
    std::string text = join(prefix, tag, " ");
    for (char c : value) {
        if (c != '\r' && c != '\n') text += c;
    }
    return text;
}

std::string moduleStart(std::string_view prefix) { return join(prefix, "start"); }
std::string moduleStop(std::string_view prefix) { return join(prefix, "stop"); }
std::string heaterStartUp(std::string_view prefix) { return join(prefix, "anlauf"); }

std::string readPollAnswer(std::string_view answer) {
    std::size_t first = 0;
    while (first < answer.size() && !isDigit(answer[first])) ++first;
    if (first == answer.size()) return {};
    // Only a minus touching the first digit counts: "T-5" gives "-5", while "- 5" gives "5".
    std::size_t begin = (first > 0 && answer[first - 1] == '-') ? first - 1 : first;
    std::size_t end = first;
    while (end < answer.size() && isDigit(answer[end])) ++end;
    std::string value(answer.substr(begin, end - begin));
    // The separator needs a digit right after it, so "65." gives "65" and "1.2.3" gives "1,2".
    // Comparing end + 1 with the size first keeps both index reads inside the answer.
    if (end + 1 < answer.size() && (answer[end] == '.' || answer[end] == ',') && isDigit(answer[end + 1])) {
        const std::size_t fraction = ++end;
        while (end < answer.size() && isDigit(answer[end])) ++end;
        value.append(",").append(answer.substr(fraction, end - fraction));
    }
    return value;
}

std::string readSettingAnswer(std::string_view answer) {
    // Without a carriage return, find gives npos and substr keeps the whole answer.
    std::string_view line = answer.substr(0, answer.find('\r'));
    std::string text;
    text.reserve(line.size());
    for (char c : line) {
        if (c != '\n') text += c;
    }
    return text;
}

}  // namespace vemro
