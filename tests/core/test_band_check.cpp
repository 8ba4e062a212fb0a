// The storage dialog's band check on the two tank temperatures as typed or read.
#include <gtest/gtest.h>

#include "core/modules/BandCheck.h"

namespace vemro {
namespace {

struct BandCase {
    const char* minimum;
    const char* maximum;
    bool accepted;
};

class BandCheckTest : public ::testing::TestWithParam<BandCase> {};

TEST_P(BandCheckTest, Decides) {
    const BandCase& c = GetParam();
    EXPECT_EQ(bandAccepted(c.minimum, c.maximum), c.accepted) << '"' << c.minimum << "\" / \"" << c.maximum << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BandCheckTest,
    ::testing::Values(BandCase{"40", "40", true},                                    // equal values are a band
                      BandCase{"60", "40", false}, BandCase{"9", "10", true},        // numeric, not text order
                      BandCase{"20.5", "20", false}, BandCase{"0", "40", false},     // a zero minimum
                      BandCase{"40", "0", false},                                    // a zero maximum
                      BandCase{"", "40", false},                                     // an empty field reads as 0
                      BandCase{"40", "", false}, BandCase{"abc", "40", false},       // no number at the start
                      BandCase{"1e999", "40", false},                                // beyond the double range
                      BandCase{"40", "1e999", false}, BandCase{" 4 5", "50", true},  // blanks inside are skipped: 45
                      BandCase{"45 C", "50", true}));                                // the number at the start

}  // namespace
}  // namespace vemro
