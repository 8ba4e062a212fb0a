// Val, the 16-bit whole-number conversion, and truth values as text.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include "core/config/Conversions.h"

namespace vemro {
namespace {

// Feeds tables of texts and numbers to Val, toInt16, textToInt16 and textToBool, and checks that
// the words of boolToText read back. The four readers report refused input as an empty optional
// but draw the line differently. Val takes the number at the start, gives 0 where there is none
// and refuses only a value that is too large, while textToInt16 and textToBool also refuse a text
// with anything left over. Each case struct has a PrintTo, through which GoogleTest names the
// failing input.
struct ValCase {
    std::string text;
    std::optional<double> expected;  // nullopt: overflow
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ValCase. The cut to 40 characters keeps the cases with 400 digits from flooding the output.
void PrintTo(const ValCase& c, std::ostream* os) { *os << '"' << c.text.substr(0, 40) << '"'; }

class ValReads : public ::testing::TestWithParam<ValCase> {};

TEST_P(ValReads, TheNumberAtTheStart) {
    const ValCase& c = GetParam();
    const std::optional<double> got = Val(c.text);
    // Asserted, not expected: a mismatch has to end the test before both optionals are
    // dereferenced.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << '"' << c.text << '"';
    if (c.expected) {
        EXPECT_DOUBLE_EQ(*got, *c.expected) << '"' << c.text << '"';
    }
}

// Spaces, tabs and line feeds are passed over even inside a number, so " 1 2\t3" is 123, but a
// carriage return is not: "\r5" is 0. Hexadecimal and octal values that fit in 16 bits wrap to
// signed, whatever their leading zeros: &H8000 is -32768 and &H0000FFFF is -1, while &H10000 is
// 65536. The same wrap applies at 32 bits, and &H100000000 overflows. An exponent without digits
// is dropped ("1E+" is 1), and a value too small for a double becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, ValReads,
    ::testing::Values(ValCase{"", 0}, ValCase{"abc", 0}, ValCase{"12", 12}, ValCase{" 1 2\t3", 123},
                      ValCase{"\t-\n5", -5}, ValCase{"+7", 7}, ValCase{"--5", 0}, ValCase{"1.5", 1.5},
                      ValCase{"1.2.3", 1.2}, ValCase{".5", 0.5}, ValCase{"5.", 5}, ValCase{".", 0}, ValCase{"-", 0},
                      ValCase{"1E3", 1000}, ValCase{"1e3", 1000}, ValCase{"2D2", 200}, ValCase{"2d-1", 0.2},
                      ValCase{"1.5E-1", 0.15}, ValCase{"1 E + 2", 100}, ValCase{"1E", 1}, ValCase{"1E+", 1},
                      ValCase{"1Ex", 1}, ValCase{"12abc", 12}, ValCase{"1,5", 1}, ValCase{"\r5", 0},
                      ValCase{"65 C", 65}, ValCase{"&H10", 16}, ValCase{"&hff", 255}, ValCase{"& H 1 0", 16},
                      ValCase{"&H7FFF", 32767}, ValCase{"&H8000", -32768}, ValCase{"&HFFFF", -1},
                      ValCase{"&H0000FFFF", -1}, ValCase{"&H10000", 65536}, ValCase{"&H7FFFFFFF", 2147483647},
                      ValCase{"&H80000000", -2147483648.0}, ValCase{"&HFFFFFFFF", -1}, ValCase{"&HFFG", 255},
                      ValCase{"&H", 0}, ValCase{"&HG", 0}, ValCase{"-&H10", 0}, ValCase{"&O17", 15},
                      ValCase{"&o177777", -1}, ValCase{"&O18", 1}, ValCase{"&X1", 0}, ValCase{"1E-400", 0},
                      ValCase{"0E999999", 0}, ValCase{"1E400", std::nullopt}, ValCase{"-1E309", std::nullopt},
                      ValCase{std::string(400, '9'), std::nullopt}, ValCase{"0." + std::string(400, '0') + "1", 0},
                      ValCase{"1E99999999999999999999", std::nullopt}, ValCase{"&H100000000", std::nullopt},
                      ValCase{"&O40000000000", std::nullopt}));

TEST(Val, ReadsLongDigitRunsExactly) {
    // The length of the text must not decide: leading zeros add nothing, and 301 digits still fit
    // in a double, which reaches about 1.8e308.
    EXPECT_DOUBLE_EQ(*Val(std::string(100000, '0') + "42"), 42.0);
    EXPECT_DOUBLE_EQ(*Val("1" + std::string(300, '0')), 1e300);
}

struct RoundCase {
    double value;
    std::optional<int> expected;
};

void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.value; }

class ToInt16Rounds : public ::testing::TestWithParam<RoundCase> {};

TEST_P(ToInt16Rounds, HalvesToEvenWithinSixteenBits) {
    const RoundCase& c = GetParam();
    const std::optional<std::int16_t> got = toInt16(c.value);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.value;
    if (c.expected) {
        EXPECT_EQ(*got, *c.expected) << c.value;
    }
}

// A tie goes to the even neighbour: 2.5 gives 2, 3.5 gives 4. The range applies after rounding, so
// the two ends differ: 32767.5 becomes 32768 and is refused, while -32768.5 becomes the even
// -32768 and fits.
INSTANTIATE_TEST_SUITE_P(Values, ToInt16Rounds,
                         ::testing::Values(RoundCase{0.5, 0}, RoundCase{1.5, 2}, RoundCase{2.5, 2}, RoundCase{3.5, 4},
                                           RoundCase{-0.5, 0}, RoundCase{-1.5, -2}, RoundCase{-2.5, -2},
                                           RoundCase{2.4, 2}, RoundCase{2.6, 3}, RoundCase{-2.6, -3},
                                           RoundCase{32767, 32767}, RoundCase{32767.4, 32767},
                                           RoundCase{32767.5, std::nullopt}, RoundCase{-32768, -32768},
                                           RoundCase{-32768.5, -32768}, RoundCase{-32768.6, std::nullopt},
                                           RoundCase{40000, std::nullopt},
                                           RoundCase{std::numeric_limits<double>::quiet_NaN(), std::nullopt},
                                           RoundCase{std::numeric_limits<double>::infinity(), std::nullopt},
                                           RoundCase{-std::numeric_limits<double>::infinity(), std::nullopt}));

struct TextIntCase {
    const char* text;
    std::optional<int> expected;
};

void PrintTo(const TextIntCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class TextToInt16Reads : public ::testing::TestWithParam<TextIntCase> {};

TEST_P(TextToInt16Reads, OnlyWholeTextsThatAreNumbers) {
    const TextIntCase& c = GetParam();
    const std::optional<std::int16_t> got = textToInt16(c.text);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << '"' << c.text << '"';
    if (c.expected) {
        EXPECT_EQ(*got, *c.expected) << '"' << c.text << '"';
    }
}

// Blanks around the number are accepted, blanks inside it are refused, although Val reads across
// them. Fractions round as in toInt16, and the 16-bit wrap of Val stays: &HFFFF is -1 and fits,
// &H10000 is 65536 and does not.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextToInt16Reads,
    ::testing::Values(TextIntCase{"12", 12}, TextIntCase{" 5 ", 5}, TextIntCase{"\t5\t", 5}, TextIntCase{"-7", -7},
                      TextIntCase{"+3", 3}, TextIntCase{"2.5", 2}, TextIntCase{"3.5", 4}, TextIntCase{"1.", 1},
                      TextIntCase{"1E2", 100}, TextIntCase{"&H10", 16}, TextIntCase{"&HFFFF", -1},
                      TextIntCase{"32767", 32767}, TextIntCase{"-32768", -32768}, TextIntCase{"12abc", std::nullopt},
                      TextIntCase{"", std::nullopt}, TextIntCase{"   ", std::nullopt}, TextIntCase{"abc", std::nullopt},
                      TextIntCase{"1 2", std::nullopt}, TextIntCase{".", std::nullopt}, TextIntCase{"-", std::nullopt},
                      TextIntCase{"1E", std::nullopt}, TextIntCase{"&H", std::nullopt},
                      TextIntCase{"&H10000", std::nullopt}, TextIntCase{"32768", std::nullopt},
                      TextIntCase{"-32769", std::nullopt}, TextIntCase{"1E400", std::nullopt}));

struct TextBoolCase {
    const char* text;
    std::optional<bool> expected;
};

void PrintTo(const TextBoolCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class TextToBoolReads : public ::testing::TestWithParam<TextBoolCase> {};

TEST_P(TextToBoolReads, WordsAndNumbers) {
    // Comparing the optionals themselves checks presence and value at once, without a dereference.
    EXPECT_EQ(textToBool(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

// English and German words count regardless of case. Otherwise the whole text must be a number,
// false only at zero: 2.5 is true. The overflowing 1E400 is refused, not taken as nonzero.
INSTANTIATE_TEST_SUITE_P(Texts, TextToBoolReads,
                         ::testing::Values(TextBoolCase{"True", true}, TextBoolCase{"true", true},
                                           TextBoolCase{" TRUE\t", true}, TextBoolCase{"False", false},
                                           TextBoolCase{"fAlSe", false}, TextBoolCase{"Wahr", true},
                                           TextBoolCase{"FALSCH", false}, TextBoolCase{"0", false},
                                           TextBoolCase{"0.0", false}, TextBoolCase{"&H0", false},
                                           TextBoolCase{"1", true}, TextBoolCase{"-1", true}, TextBoolCase{"2.5", true},
                                           TextBoolCase{"", std::nullopt}, TextBoolCase{"yes", std::nullopt},
                                           TextBoolCase{"Truex", std::nullopt}, TextBoolCase{"1x", std::nullopt},
                                           TextBoolCase{"Tr ue", std::nullopt}, TextBoolCase{"1E400", std::nullopt}));

TEST(BoolToText, WritesTheWordsThatReadBack) {
    EXPECT_EQ(boolToText(true), "True");
    EXPECT_EQ(boolToText(false), "False");
    // An empty optional is unequal to a plain bool, so an unrecognised word fails here too.
    EXPECT_EQ(textToBool(boolToText(true)), true);
    EXPECT_EQ(textToBool(boolToText(false)), false);
}

}  // namespace
}  // namespace vemro
