// Receiving: framing at carriage returns, the bounded line buffer, the gap filter; transcript escaping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/plant/LineFramer.h"
#include "Transcript.h"

namespace vemro::modsim {
namespace {

// Feeds the bytes one at a time and collects the finished lines. The framer comes by reference
// because it keeps an unfinished line between calls, which HugeJunkDoesNotGrowTheBuffer relies on.
std::vector<std::string> frame(LineFramer& framer, std::string_view bytes) {
    std::vector<std::string> lines;
    for (char c : bytes) {
        if (std::optional<FramedLine> line = framer.push(c))
            lines.push_back(line->overlong ? "<overlong>" : line->text);
    }
    return lines;
}

struct FramingCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

// Makes GoogleTest print the case name instead of the raw bytes.
void PrintTo(const FramingCase& c, std::ostream* os) { *os << c.name; }

class Framing : public ::testing::TestWithParam<FramingCase> {};

TEST_P(Framing, CutsMessagesAtCarriageReturns) {
    // A limit of 8 puts the last two rows on either side of it: "12345678" is kept, "123456789abc"
    // is dropped up to its carriage return.
    LineFramer framer(8);
    EXPECT_EQ(frame(framer, GetParam().bytes), GetParam().lines);
}

// The binary row passes explicit lengths, because its leading NUL would otherwise end the string
// at once.
INSTANTIATE_TEST_SUITE_P(
    Streams, Framing,
    ::testing::Values(FramingCase{"LeadingCrFramesOneMessage", "\r1: a\r", {"1: a"}},
                      FramingCase{"LineFeedsAreIgnored", "\r\n1: a\r\n1:\n b\n\r", {"1: a", "1: b"}},
                      FramingCase{"EmptyLinesAreDropped", "\r\r\n\r", {}},
                      FramingCase{"UnfinishedLineWaits", "1: a\r1: b", {"1: a"}},
                      FramingCase{
                          "BinaryBytesPassThrough", std::string("\x00\xFF\x1B\r", 4), {std::string("\x00\xFF\x1B", 3)}},
                      FramingCase{"LineAtTheLimitIsKept", "12345678\r", {"12345678"}},
                      FramingCase{"OverlongLineIsDiscardedWhole", "123456789abc\rok\r", {"<overlong>", "ok"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Framing, HugeJunkDoesNotGrowTheBuffer) {
    LineFramer framer;
    const std::string junk(1'000'000, 'x');
    // No carriage return has come yet, so nothing is reported. The \r of the next call ends the
    // junk as a single overlong line, and framing then works again.
    EXPECT_TRUE(frame(framer, junk).empty());
    EXPECT_EQ(frame(framer, "\r1: tempraum\r"), (std::vector<std::string>{"<overlong>", "1: tempraum"}));
}

TEST(GapFilter, DropsCharactersThatFollowTooClosely) {
    GapFilter filter;
    filter.setGap(1000);
    EXPECT_TRUE(filter.accept(0));
    EXPECT_FALSE(filter.accept(500));
    // Measured from the previous arrival, dropped or not.
    EXPECT_FALSE(filter.accept(1400));
    // 2400 - 1400 is exactly 1000: a distance equal to the gap is enough.
    EXPECT_TRUE(filter.accept(2400));
    EXPECT_TRUE(filter.accept(3400));
    EXPECT_FALSE(filter.accept(3400));
}

TEST(GapFilter, WithoutAGapKeepsEverything) {
    GapFilter filter;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(filter.accept(7));
}

TEST(Transcript, EscapesEverythingThatIsNotPrintableAscii) {
    EXPECT_EQ(escapeBytes("21.5\r"), "21.5\\r");
    EXPECT_EQ(escapeBytes("a\nb"), "a\\nb");
    // Backslashes are doubled so that a received backslash followed by r cannot be mistaken for an
    // escaped carriage return.
    EXPECT_EQ(escapeBytes("back\\slash"), "back\\\\slash");
    EXPECT_EQ(escapeBytes(std::string("\x00\x1B\x7F\xB0\xE4", 5)), "\\x00\\x1B\\x7F\\xB0\\xE4");
    EXPECT_EQ(escapeBytes("1: gluehzeit ?"), "1: gluehzeit ?");
}

}  // namespace
}  // namespace vemro::modsim
