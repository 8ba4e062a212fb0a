// Fuzz target: the number and truth-value readings on arbitrary text and on printed numbers.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/config/Conversions.h"

namespace {

using namespace vemro;

// Checks the conversions in two ways. The input as raw text has no known answer, so there the
// readings only have to agree with each other; numbers taken from the same bytes are printed and
// read back, so the number itself is the answer. A broken rule aborts through fail().
void fail(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "invariant broken: %s [%.*s]\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

// Input shorter than T leaves the remaining bytes zero. Copying also avoids reading a T from an
// unaligned address.
template <typename T>
T take(const std::uint8_t* data, std::size_t size) {
    T value{};
    std::memcpy(&value, data, std::min(size, sizeof value));
    return value;
}

std::string printed(const char* format, auto value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

void expectVal(const std::string& text, double expected) {
    const auto v = Val(text);
    if (!v || *v != expected) fail("Val misreads a printed number", text);
}

void checkText(std::string_view text) {
    const auto val = Val(text);
    const auto number = textToNumber(text);
    // The rule runs one way: Val may read a text that textToNumber refuses.
    if (number && (!val || *val != *number)) fail("textToNumber and Val disagree", text);
    const auto whole = textToInt16(text);
    // Rounding may move the number by up to a half, so 2.5 read as 2 passes.
    if (whole && (!number || std::fabs(*number - *whole) > 0.5)) fail("textToInt16 is not the number", text);
    const auto truth = textToBool(text);
    if (number && truth != (*number != 0.0)) fail("textToBool of a number", text);
}

void checkToInt16(double d) {
    const auto r = toInt16(d);
    if (std::isnan(d)) {
        if (r) fail("toInt16 of NaN");
        return;
    }
    // Round to nearest, ties to even, is the default floating-point rounding.
    const double reference = std::nearbyint(d);
    // The range is tested after rounding: 32767.4 fits as 32767, while 32767.5 ties to 32768 and
    // must be refused. Infinities fail the test as well.
    const bool fits = reference >= -32768.0 && reference <= 32767.0;
    if (fits != r.has_value() || (r && *r != reference)) fail("toInt16", printed("%.17g", d));
}

void checkPrintedIntegers(std::int32_t n) {
    expectVal(std::to_string(n), n);
    expectVal(" \t" + std::to_string(n) + " ", n);
    expectVal(std::to_string(n) + ".0", n);
    expectVal(std::to_string(n) + "E0", n);
    expectVal(std::to_string(n) + "x", n);
    if (n >= 0) expectVal("+" + std::to_string(n), n);
    const auto n16 = static_cast<std::int16_t>(n);
    const auto u16 = static_cast<std::uint16_t>(n16);
    // Hexadecimal and octal show the bit pattern, so -1 is printed as &HFFFF and must come back as
    // -1.
    expectVal(printed("&H%X", u16), n16);
    expectVal(printed("&h%x", u16), n16);
    expectVal(printed("&O%o", u16), n16);
    const auto u32 = static_cast<std::uint32_t>(n);
    // Up to &HFFFF the pattern is read as a signed 16-bit number, above that as 32-bit: &H8000 is
    // -32768 but &H10000 is 65536.
    expectVal(printed("&H%X", u32), u32 <= 0xFFFFu ? static_cast<std::int16_t>(u32) : n);
    const auto t = textToInt16(std::to_string(n16));
    if (!t || *t != n16) fail("textToInt16 of a printed integer", std::to_string(n16));
    if (textToBool(std::to_string(n16)) != (n16 != 0)) fail("textToBool of a printed integer");
}

void checkPrintedDouble(double d) {
    if (!std::isfinite(d)) return;
    // 17 significant digits identify every finite double, so the comparison can be exact.
    const std::string text = printed("%.17g", d);
    const auto v = Val(text);
    if (!v || *v != d) fail("Val misreads a printed double", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkText(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto d = take<double>(data, size);
    checkToInt16(d);
    checkPrintedDouble(d);
    // Quarters reach the ties that rounding must settle: 10 / 4.0 is 2.5.
    checkToInt16(static_cast<double>(take<std::int32_t>(data, size)) / 4.0);
    checkPrintedIntegers(take<std::int32_t>(data, size));
    return 0;
}
