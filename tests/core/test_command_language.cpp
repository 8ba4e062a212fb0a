// The command language: message texts, and how poll and setting answers are read.
#include <gtest/gtest.h>

#include "core/bus/CommandLanguage.h"

namespace vemro {
namespace {

// The prefix brings its own colon and blank; only the blank between tag and value is added. An
// empty value therefore still leaves that blank at the end, as in "1: pellets ".
TEST(CommandLanguage, MessagesJoinPrefixAndTagWithNothingElse) {
    EXPECT_EQ(pollQuery("1: ", "tempbrenner"), "1: tempbrenner");
    EXPECT_EQ(pollQuery(": ", "tempraum"), ": tempraum");
    EXPECT_EQ(settingRead("1: ", "gluehzeit"), "1: gluehzeit ?");
    EXPECT_EQ(settingWrite("2: ", "kfaktor", "3"), "2: kfaktor 3");
    EXPECT_EQ(settingWrite("1: ", "pellets", ""), "1: pellets ");
    EXPECT_EQ(moduleStart("2: "), "2: start");
    EXPECT_EQ(moduleStop("2: "), "2: stop");
    EXPECT_EQ(heaterStartUp("1: "), "1: anlauf");
}

// Line ends are dropped wherever they stand in the value and the rest closes up, so "2\r\n5" is
// sent as 25.
TEST(CommandLanguage, WriteNeverCarriesALineEndInsideTheValue) {
    EXPECT_EQ(settingWrite("1: ", "vref", "25\r"), "1: vref 25");
    EXPECT_EQ(settingWrite("1: ", "vref", "2\r\n5"), "1: vref 25");
}

struct AnswerCase {
    const char* answer;
    const char* shown;
};

// GoogleTest finds this by the argument's type and uses it to print a case. The answer appears
// quoted and escaped, which makes its "\r" visible.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << ::testing::PrintToString(std::string(c.answer)); }

class PollAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(PollAnswer, KeepsTheFirstNumberWithSignAndDecimalsBehindADecimalComma) {
    EXPECT_EQ(readPollAnswer(GetParam().answer), GetParam().shown);
}

// A minus counts only directly before a digit, so "- 5" gives 5. A second separator ends the
// number, a separator without digits after it is dropped, and nothing is joined across the line
// end: "21\r5" gives 21.
INSTANTIATE_TEST_SUITE_P(Answers, PollAnswer,
                         ::testing::Values(AnswerCase{"65\r", "65"}, AnswerCase{"65 C\r", "65"},
                                           AnswerCase{"-5.5\r", "-5,5"}, AnswerCase{"20.9\r", "20,9"},
                                           AnswerCase{"21,5\r", "21,5"}, AnswerCase{"-0.25\r", "-0,25"},
                                           AnswerCase{"abc\r", ""}, AnswerCase{"\r", ""}, AnswerCase{"T=48.\r", "48"},
                                           AnswerCase{"48,\r", "48"}, AnswerCase{"- 5\r", "5"},
                                           AnswerCase{"1.2.3\r", "1,2"}, AnswerCase{"1,2.3\r", "1,2"},
                                           AnswerCase{"21\r5", "21"}, AnswerCase{"x-7y\r", "-7"}));

// The text is cut at the first "\r", so "12 s\r99" keeps only "12 s". Blanks and units stay,
// unlike in a poll answer, and so does a byte above 0x7F.
TEST(CommandLanguage, SettingAnswerLosesItsLineEnd) {
    EXPECT_EQ(readSettingAnswer("25\r"), "25");
    EXPECT_EQ(readSettingAnswer("1\r\n"), "1");
    EXPECT_EQ(readSettingAnswer("\r"), "");
    EXPECT_EQ(readSettingAnswer("12 s\r99"), "12 s");
    EXPECT_EQ(readSettingAnswer(std::string("\xE4\r", 2)), "\xE4");
}

// The content is not looked at: "ERR\r" acknowledges just as "OK\r" does.
TEST(CommandLanguage, AnyAnswerButTheEmptyOneAcknowledges) {
    EXPECT_TRUE(isAcknowledged("OK\r"));
    EXPECT_TRUE(isAcknowledged("ERR\r"));
    EXPECT_FALSE(isAcknowledged(""));
}

}  // namespace
}  // namespace vemro
