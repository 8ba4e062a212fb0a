// Fuzz target: module answers read as poll values and setting fields, and setting messages built.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/bus/CommandLanguage.h"
#include "core/config/Conversions.h"

namespace {

using namespace vemro;

// Treats the fuzz input as a module's answer and as the parts of a setting message, and checks
// what the reading and building functions make of it. Each check works out the expected result in
// a simpler way and compares. A mismatch prints the reason and aborts, which the fuzzing engine
// records as a crash.
void fail(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "invariant broken: %s [%.*s]\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool hasLineEnd(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// "-"? digits ("," digits)?
bool isNumberText(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    const std::size_t wholeStart = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    if (i == wholeStart) return false;
    if (i < s.size() && s[i] == ',') {
        const std::size_t fractionStart = ++i;
        while (i < s.size() && isDigit(s[i])) ++i;
        if (i == fractionStart) return false;
    }
    // Leftover characters refuse the text: "12.5" stops at the point, because a poll value may
    // show only a comma.
    return i == s.size();
}

// An empty value is right only for an answer without digits.
void checkPollAnswer(std::string_view answer) {
    const std::string value = readPollAnswer(answer);
    const std::size_t firstDigit = answer.find_first_of("0123456789");
    if (value.empty()) {
        if (firstDigit != std::string_view::npos) fail("digits but no poll value", answer);
        return;
    }
    if (!isNumberText(value)) fail("poll value is no number", value);
    // The answer sent the number with a comma or a point; the value shows a comma.
    std::string withPoint = value;
    std::replace(withPoint.begin(), withPoint.end(), ',', '.');
    // Starts one character early to take in a minus sign. In "T=-5.2" the first digit is at 3, the
    // search starts at 2 and finds "-5.2" there.
    const std::size_t from = firstDigit == 0 ? 0 : firstDigit - 1;
    // npos is the largest size, so min picks whichever spelling was found. A match beyond the
    // first digit would be a later number.
    const std::size_t at = std::min(answer.find(value, from), answer.find(withPoint, from));
    if (at == std::string_view::npos || at > firstDigit) fail("poll value is not the first number", value);
    // With a point for its comma the value reads as the C library reads it, correctly rounded;
    // beyond the double range Val reports an overflow.
    const std::string& asRead = withPoint;
    const auto number = Val(asRead);
    const double reference = std::strtod(asRead.c_str(), nullptr);
    // An empty optional is unequal to any double, so a missing reading fails here too.
    if (std::isinf(reference) ? number.has_value() : number != reference) fail("poll value reads wrongly", value);
}

void checkSettingAnswer(std::string_view answer) {
    const std::string field = readSettingAnswer(answer);
    if (hasLineEnd(field)) fail("line end in a setting field", field);
    std::string expected;
    // Without a '\r' the whole answer is used. A '\n' is dropped but ends nothing: "12\n3\r4" must
    // give "123".
    for (char c : answer.substr(0, answer.find('\r'))) {
        if (c != '\n') expected += c;
    }
    if (field != expected) fail("setting field is not the answer up to its line end", field);
}

void checkSettingWrite(std::string_view prefix, std::string_view tag, std::string_view value) {
    const std::string message = settingWrite(prefix, tag, value);
    const std::string head = std::string(prefix) + std::string(tag) + " ";
    if (!message.starts_with(head)) fail("setting message head", message);
    // Only the value must be free of line ends; the prefix and tag are expected back unchanged,
    // and fuzzed ones may contain some.
    const std::string_view sent = std::string_view(message).substr(head.size());
    if (hasLineEnd(sent)) fail("line end in a sent value", message);
    std::string expected;
    for (char c : value) {
        if (c != '\r' && c != '\n') expected += c;
    }
    if (sent != expected) fail("sent value lost bytes", message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    checkPollAnswer(input);
    checkSettingAnswer(input);
    checkSettingWrite("1: ", "soll", input);
    // The value takes the remainder: 8 bytes split into 2, 2 and 4. Under 3 bytes, prefix and tag
    // are empty.
    checkSettingWrite(input.substr(0, size / 3), input.substr(size / 3, size / 3), input.substr(2 * (size / 3)));
    return 0;
}
