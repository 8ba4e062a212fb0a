// Val, the 16-bit whole-number conversion and truth values as text.
#include "core/config/Conversions.h"

#include <charconv>
#include <cmath>

#include "core/base/Blanks.h"

namespace vemro {
namespace {

// Turns text into doubles, 16-bit whole numbers and truth values with one scanner, scanNumber().
// It walks the text through a Cursor and reports where reading stopped, whether a digit was read,
// and the value. Val() takes only the value, so trailing text is ignored; textToNumber() also
// checks the digits and the end, so the whole text must be a number. textToInt16() and
// textToBool() build on textToNumber() and pass its nullopt on.
bool sameWord(std::string_view text, std::string_view lowerWord) {
    if (text.size() != lowerWord.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerWord[i]) return false;
    }
    return true;
}

// Walks through the text; Val skips blanks, tabs and line feeds wherever they stand.
class Cursor {
public:
    Cursor(std::string_view text, bool skipBlanks) : text_(text), skip_(skipBlanks) {}
    // Returns -1 at the end of the text. Skipping moves pos_ itself, so an advance() after a
    // peek() steps over the character just seen and not over a blank before it.
    int peek() {
        if (skip_) {
            while (pos_ < text_.size() && (isBlank(text_[pos_]) || text_[pos_] == '\n')) ++pos_;
        }
        return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1;
    }
    void advance() { ++pos_; }
    std::size_t pos() const { return pos_; }
    void rewind(std::size_t pos) { pos_ = pos; }

private:
    std::string_view text_;
    bool skip_;
    std::size_t pos_ = 0;
};

struct NumberScan {
    std::size_t end = 0;          // where reading stopped
    bool digits = false;          // at least one digit was read
    std::optional<double> value;  // nullopt on overflow
};

int digitValue(int c, int base) {
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    return d < base ? d : -1;
}

// "&H" and "&O" numbers. Up to 0xFFFF they wrap as a 16-bit signed number ("&HFFFF" is -1), up to
// 0xFFFFFFFF as a 32-bit one ("&HFFFFFFFF" is -1); anything larger is an overflow. Leading zeros do
// not count.
NumberScan scanRadix(Cursor& in, int base) {
    NumberScan scan;
    std::uint64_t value = 0;
    bool tooLarge = false;
    for (int d; (d = digitValue(in.peek(), base)) >= 0; in.advance()) {
        scan.digits = true;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
        if (value > 0xFFFFFFFFu) {
            tooLarge = true;
            // Starting again from 0 keeps the 64-bit value from overflowing on a long text, while
            // the remaining digits are still consumed so that end is right.
            value = 0;
        }
    }
    scan.end = in.pos();
    if (tooLarge) return scan;
    if (value <= 0xFFFFu)
        scan.value = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
    else
        scan.value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    return scan;
}

bool isDigit(int c) { return c >= '0' && c <= '9'; }

NumberScan scanNumber(std::string_view text, bool skipBlanks) {
    Cursor in(text, skipBlanks);
    if (in.peek() == '&') {
        const std::size_t start = in.pos();
        in.advance();
        const int kind = in.peek();
        if (kind == 'H' || kind == 'h' || kind == 'O' || kind == 'o') {
            in.advance();
            return scanRadix(in, kind == 'H' || kind == 'h' ? 16 : 8);
        }
        in.rewind(start);
        // An ampersand without H or O is no number: Val() gives 0 for it, textToNumber() nullopt.
        return {start, false, 0.0};
    }
    bool negative = false;
    if (in.peek() == '+' || in.peek() == '-') {
        negative = in.peek() == '-';
        in.advance();
    }
    std::string whole;
    std::string fraction;
    // Digits are gathered into strings because skipped blanks may stand between them: Val reads "1
    // 2.5" as whole "12" and fraction "5".
    for (; isDigit(in.peek()); in.advance()) whole += static_cast<char>(in.peek());
    if (in.peek() == '.') {
        in.advance();
        for (; isDigit(in.peek()); in.advance()) fraction += static_cast<char>(in.peek());
    }
    NumberScan scan;
    scan.digits = !whole.empty() || !fraction.empty();
    if (!scan.digits) {
        scan.value = 0.0;
        return scan;
    }
    // An exponent counts only with at least one digit: "1E" and "1E+" read as 1.
    std::int64_t exponent = 0;
    // The end is noted before the exponent is tried and moves on only if that has digits. For
    // "1E+" it stays at 1 of 3 characters, so textToNumber() refuses the text.
    scan.end = in.pos();
    if (const int e = in.peek(); e == 'E' || e == 'e' || e == 'D' || e == 'd') {
        in.advance();
        bool negativeExponent = false;
        if (in.peek() == '+' || in.peek() == '-') {
            negativeExponent = in.peek() == '-';
            in.advance();
        }
        bool exponentDigits = false;
        for (; isDigit(in.peek()); in.advance()) {
            exponentDigits = true;
            // Further digits are consumed but no longer counted, which keeps the exponent within
            // 64 bits.
            if (exponent < 1'000'000'000'000) exponent = exponent * 10 + (in.peek() - '0');
        }
        if (exponentDigits) {
            scan.end = in.pos();
            if (negativeExponent) exponent = -exponent;
        } else {
            exponent = 0;
        }
    }
    // Rebuilt in the form from_chars accepts, which knows neither a D exponent nor a leading plus:
    // ".5D3" becomes "0.5e3", 500.
    const std::string number =
        (whole.empty() ? "0" : whole) + "." + (fraction.empty() ? "0" : fraction) + "e" + std::to_string(exponent);
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Beyond the double range either way: too large is an overflow, too small is 0.
        const std::size_t firstWhole = whole.find_first_not_of('0');
        // The power of ten of the first digit that is not 0. "1E400" gives 1 - 0 - 1 + 400 = 400,
        // an overflow; ".001E-400" gives -2 - 1 - 400 = -403, which becomes 0.
        const std::int64_t magnitude = firstWhole != std::string::npos
                                           ? static_cast<std::int64_t>(whole.size() - firstWhole) - 1 + exponent
                                           : -static_cast<std::int64_t>(fraction.find_first_not_of('0')) - 1 + exponent;
        if (magnitude > 0) return scan;
        value = 0.0;
    }
    scan.value = value == 0.0 ? 0.0 : (negative ? -value : value);
    return scan;
}

}  // namespace

std::optional<double> Val(std::string_view text) { return scanNumber(text, true).value; }

std::optional<std::int16_t> toInt16(double value) {
    // NaN would pass both range comparisons below and reach the cast, which is undefined for it.
    if (std::isnan(value)) return std::nullopt;
    const double below = std::floor(value);
    const double rest = value - below;
    double rounded = below;
    // An exact half moves up only from an odd floor: 2.5 stays 2, 3.5 becomes 4, and -2.5 with
    // floor -3 becomes -2. The range is tested after rounding, so 32767.5 becomes 32768 and is
    // refused.
    if (rest > 0.5 || (rest == 0.5 && std::fmod(below, 2.0) != 0.0)) rounded = below + 1.0;
    if (rounded < -32768.0 || rounded > 32767.0) return std::nullopt;
    return static_cast<std::int16_t>(rounded);
}

std::optional<double> textToNumber(std::string_view text) {
    const std::string_view t = trimBlanks(text);
    const NumberScan scan = scanNumber(t, false);
    // The digits test refuses an empty text, whose end would otherwise match its size.
    if (!scan.digits || scan.end != t.size()) return std::nullopt;
    return scan.value;
}

std::optional<std::int16_t> textToInt16(std::string_view text) {
    const std::optional<double> number = textToNumber(text);
    if (!number) return std::nullopt;
    return toInt16(*number);
}

std::optional<bool> textToBool(std::string_view text) {
    const std::string_view t = trimBlanks(text);
    if (sameWord(t, "true") || sameWord(t, "wahr")) return true;
    if (sameWord(t, "false") || sameWord(t, "falsch")) return false;
    const std::optional<double> number = textToNumber(t);
    if (!number) return std::nullopt;
    // Compared without rounding, so "0.1" is true.
    return *number != 0.0;
}

std::string boolToText(bool value) { return value ? "True" : "False"; }

}  // namespace vemro
