// SendCommand, ReceiveAnswer and Pause: exact writes, pump counts and read rules.
#include <gtest/gtest.h>

#include "bus/SerialLink.h"
#include "support/Fakes.h"

namespace vemro {
namespace {

using test::CountingPump;
using test::ScriptedPort;

class SerialLinkTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(port.open(), PortError::None); }
    CountingPump pump;
    ScriptedPort port{pump};
};

TEST_F(SerialLinkTest, EmptyCommandIsTwoCarriageReturnsWithTheLongWaitBetween) {
    EXPECT_TRUE(SendCommand(port, pump, ""));
    EXPECT_EQ(port.writes, (std::vector<std::string>{"\r", "\r"}));
    EXPECT_EQ(pump.count(), 5000 + 1000);
}

TEST_F(SerialLinkTest, EveryCharacterGoesOutAloneFollowedByItsPumps) {
    std::vector<std::int64_t> pumpsAtWrite;
    struct Recorder : ScriptedPort {
        using ScriptedPort::ScriptedPort;
        std::vector<std::int64_t>* at = nullptr;
        const CountingPump* p = nullptr;
        PortError write(std::string_view bytes) override {
            at->push_back(p->count());
            return ScriptedPort::write(bytes);
        }
    } recorder(pump);
    recorder.at = &pumpsAtWrite;
    recorder.p = &pump;
    ASSERT_EQ(recorder.open(), PortError::None);

    EXPECT_TRUE(SendCommand(recorder, pump, "1: x"));
    EXPECT_EQ(recorder.writes, (std::vector<std::string>{"\r", "1", ":", " ", "x", "\r"}));
    EXPECT_EQ(pumpsAtWrite, (std::vector<std::int64_t>{0, 5000, 6000, 7000, 8000, 9000}));
    EXPECT_EQ(pump.count(), 10000);
    EXPECT_EQ(recorder.messages, (std::vector<std::string>{"1: x"}));
}

TEST_F(SerialLinkTest, TooLongCommandIsRefusedWithoutWritingAnything) {
    EXPECT_TRUE(SendCommand(port, pump, std::string(kMaxCommandLength, 'a')));
    port.writes.clear();
    const auto before = pump.count();
    EXPECT_FALSE(SendCommand(port, pump, std::string(kMaxCommandLength + 1, 'a')));
    EXPECT_TRUE(port.writes.empty());
    EXPECT_EQ(pump.count(), before);
}

TEST_F(SerialLinkTest, FailedWriteEndsTheSend) {
    port.writeError = PortError::DeviceGone;
    EXPECT_FALSE(SendCommand(port, pump, "1: tempraum"));
    EXPECT_EQ(pump.count(), 0);
}

TEST_F(SerialLinkTest, WholeReadIsReturnedIncludingTextAfterTheCarriageReturn) {
    port.deliverAt(0, "21\r5");
    EXPECT_EQ(ReceiveAnswer(port, pump), "21\r5");
    EXPECT_EQ(pump.count(), 1001);
    EXPECT_EQ(port.reads, 1);
}

TEST_F(SerialLinkTest, AnswerCollectsAcrossReadsUntilACarriageReturn) {
    port.deliverAt(1500, "6");
    port.deliverAt(2500, "5 C");
    port.deliverAt(3000, "\r");
    EXPECT_EQ(ReceiveAnswer(port, pump), "65 C\r");
    EXPECT_EQ(pump.count(), 3000);
}

TEST_F(SerialLinkTest, SilenceTimesOutAfterTheFullGiveUpCount) {
    EXPECT_EQ(ReceiveAnswer(port, pump), "");
    EXPECT_EQ(pump.count(), 1000 + 98999);
    EXPECT_EQ(port.reads, 98999);
}

TEST_F(SerialLinkTest, CarriageReturnInTheLastReadStillTimesOut) {
    // The last read happens in pump 99,999, when the counter reaches the give-up value.
    port.deliverAt(99999, "21\r");
    EXPECT_EQ(ReceiveAnswer(port, pump), "");
    CountingPump fresh;
    ScriptedPort other(fresh);
    ASSERT_EQ(other.open(), PortError::None);
    other.deliverAt(99998, "21\r");
    EXPECT_EQ(ReceiveAnswer(other, fresh), "21\r");
}

TEST_F(SerialLinkTest, TextWithoutCarriageReturnTimesOut) {
    port.deliverAt(1200, "21");
    EXPECT_EQ(ReceiveAnswer(port, pump), "");
}

TEST_F(SerialLinkTest, LateAnswerBecomesTheStartOfTheNextOne) {
    EXPECT_EQ(ReceiveAnswer(port, pump), "");
    port.deliverAt(pump.count() + 10, "21\r");
    Pause(pump);
    port.deliverAt(pump.count() + 5000, "65\r");
    EXPECT_EQ(ReceiveAnswer(port, pump), "21\r");
}

TEST_F(SerialLinkTest, FailedReadIsAnEmptyAnswer) {
    port.deliverAt(0, "21\r");
    port.readError = PortError::DeviceGone;
    EXPECT_EQ(ReceiveAnswer(port, pump), "");
    EXPECT_EQ(pump.count(), 1001);
}

// A port that tells when a read would bring nothing is read only when something has arrived and at
// the give-up; the answer and every pump count stay those of a read after every pump.
struct ReadinessCase {
    const char* name;
    std::vector<std::pair<std::int64_t, std::string>> deliveries;  // pump count, text
    PortError readError;
    std::string answer;
    std::int64_t pumps;
    std::int64_t readsWhenTold;
};
void PrintTo(const ReadinessCase& c, std::ostream* os) { *os << c.name; }

class ReceiveWithReadiness : public ::testing::TestWithParam<ReadinessCase> {};

TEST_P(ReceiveWithReadiness, AnswerAndCountsDoNotDependOnIt) {
    const ReadinessCase& c = GetParam();
    for (const bool told : {false, true}) {
        SCOPED_TRACE(told ? "port tells readiness" : "port cannot tell");
        CountingPump pump;
        ScriptedPort port(pump);
        port.tellsReadiness = told;
        ASSERT_EQ(port.open(), PortError::None);
        for (const auto& [at, text] : c.deliveries) port.deliverAt(at, text);
        port.readError = c.readError;
        EXPECT_EQ(ReceiveAnswer(port, pump), c.answer);
        EXPECT_EQ(pump.count(), c.pumps);
        if (c.readError == PortError::None) {
            EXPECT_EQ(port.reads, told ? c.readsWhenTold : c.pumps - kReceiveLeadPumps);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiveWithReadiness,
    ::testing::Values(
        ReadinessCase{"WaitingBeforeTheCall", {{0, "21\r5"}}, PortError::None, "21\r5", 1001, 1},
        ReadinessCase{"AcrossThreeArrivals", {{1500, "6"}, {2500, "5 C"}, {3000, "\r"}}, PortError::None,
                      "65 C\r", 3000, 3},
        ReadinessCase{"Silence", {}, PortError::None, "", 99999, 1},
        ReadinessCase{"CarriageReturnInTheGiveUpRead", {{99999, "21\r"}}, PortError::None, "", 99999, 1},
        ReadinessCase{"CarriageReturnOnePumpEarlier", {{99998, "21\r"}}, PortError::None, "21\r", 99998, 1},
        ReadinessCase{"NoCarriageReturn", {{1200, "21"}}, PortError::None, "", 99999, 2},
        ReadinessCase{"FailedRead", {{50000, "21\r"}}, PortError::DeviceGone, "", 1001, 0}),
    [](const ::testing::TestParamInfo<ReadinessCase>& info) { return std::string(info.param.name); });

TEST_F(SerialLinkTest, PauseIsAThousandPumpsAndLeavesThePortAlone) {
    Pause(pump);
    EXPECT_EQ(pump.count(), 1000);
    EXPECT_TRUE(port.writes.empty());
    EXPECT_EQ(port.reads, 0);
}

}  // namespace
}  // namespace vemro
