// SendCommand, ReceiveAnswer and Pause: exact writes, pump counts, read rules and stale bytes.
#include <gtest/gtest.h>

#include <optional>

#include "core/bus/SerialLink.h"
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
    // Before the leading and before the closing carriage return; neither is a read.
    EXPECT_EQ(recorder.discards, 2);
    EXPECT_EQ(recorder.reads, 0);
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

// Bytes that came before a command answer none of it: what waits in the port when it is sent, and a
// late answer arriving while it goes out, are dropped; the exchange returns the command's own answer.
struct StaleCase {
    const char* name;
    std::int64_t staleAt;  // pump count at which the stale bytes arrive, counted from the send
};
void PrintTo(const StaleCase& c, std::ostream* os) { *os << c.name; }

class StaleBytes : public ::testing::TestWithParam<StaleCase> {};

TEST_P(StaleBytes, NeverStartTheAnswer) {
    CountingPump pump;
    ScriptedPort port(pump);
    ASSERT_EQ(port.open(), PortError::None);
    port.responder = [](const std::string&) { return std::optional<std::string>("65\r"); };
    port.delayPumps = 300;
    port.deliverAt(GetParam().staleAt, "21.5\r");
    EXPECT_TRUE(SendCommand(port, pump, "1: tempraum"));
    EXPECT_EQ(ReceiveAnswer(port, pump), "65\r");
    EXPECT_EQ(port.discarded, "21.5\r");
    // The counts of the exchange are those of a clean line.
    EXPECT_EQ(pump.count(), 5000 + 11 * 1000 + 1000 + 1001);
    EXPECT_EQ(port.reads, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, StaleBytes,
                         ::testing::Values(StaleCase{"WaitingBeforeTheSend", 0},
                                           StaleCase{"ArrivingWhileTheCommandGoesOut", 9000},
                                           StaleCase{"ArrivingJustBeforeTheClosingReturn", 16000}),
                         [](const ::testing::TestParamInfo<StaleCase>& info) { return std::string(info.param.name); });

// A slow module answers each query with "21.5\r", one byte every `gap` pumps (40,000: 0.4 s at the
// default pump quantum). Its answers are either taken whole or missed; a cut answer's tail never
// becomes the answer to the retry.
struct TrickleCase {
    const char* name;
    std::int64_t gap;
    bool tellsReadiness;
    std::string answer;  // every one of the exchanges in a row
};
void PrintTo(const TrickleCase& c, std::ostream* os) { *os << c.name; }

class TricklingModule : public ::testing::TestWithParam<TrickleCase> {};

TEST_P(TricklingModule, GivesWholeAnswersOrNone) {
    const TrickleCase& c = GetParam();
    CountingPump pump;
    ScriptedPort port(pump);
    port.tellsReadiness = c.tellsReadiness;
    ASSERT_EQ(port.open(), PortError::None);
    port.responder = [&](const std::string&) -> std::optional<std::string> {
        const std::string answer = "21.5\r";
        for (std::size_t i = 0; i < answer.size(); ++i)
            port.deliverAt(pump.count() + c.gap * static_cast<std::int64_t>(i + 1), answer.substr(i, 1));
        return std::nullopt;
    };
    for (int exchange = 1; exchange <= 4; ++exchange) {
        SCOPED_TRACE(exchange);
        EXPECT_TRUE(SendCommand(port, pump, "1: tempraum"));
        EXPECT_EQ(ReceiveAnswer(port, pump), c.answer);
        Pause(pump);
    }
    EXPECT_EQ(port.messages.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TricklingModule,
    ::testing::Values(TrickleCase{"ByteEveryFourTenthsOfASecond", 40000, false, ""},
                      TrickleCase{"ByteEveryFourTenthsOfASecondPortTellsReadiness", 40000, true, ""},
                      TrickleCase{"CutJustBeforeTheReturn", 24000, true, ""},
                      TrickleCase{"SlowButInTime", 19000, true, "21.5\r"}),
    [](const ::testing::TestParamInfo<TrickleCase>& info) { return std::string(info.param.name); });

// The tail of a cut answer that arrives during the drain is read and dropped; the drain ends once the
// line has been quiet for kDrainQuietPumps.
TEST_F(SerialLinkTest, CutAnswerIsDrainedUntilTheLineIsQuiet) {
    port.deliverAt(60000, "2");
    port.deliverAt(100000, "1");
    port.deliverAt(140000, ".5\r");
    EXPECT_EQ(ReceiveAnswer(port, pump), "");
    EXPECT_EQ(pump.count(), 140000 + kDrainQuietPumps);
    port.deliverAt(pump.count() + 10, "65\r");
    EXPECT_EQ(ReceiveAnswer(port, pump), "65\r");
}

// A module that never falls quiet holds the drain no longer than its limit, pumping all along.
TEST_F(SerialLinkTest, FloodDuringTheDrainIsBounded) {
    for (const bool told : {false, true}) {
        SCOPED_TRACE(told ? "port tells readiness" : "port cannot tell");
        CountingPump pump;
        ScriptedPort port(pump);
        port.tellsReadiness = told;
        ASSERT_EQ(port.open(), PortError::None);
        pump.onPump = [&](std::int64_t count) {
            if (count % 50 == 0) port.deliverAt(count, "ABC");
        };
        EXPECT_EQ(ReceiveAnswer(port, pump), "");
        EXPECT_EQ(pump.count(), kReceiveGiveUp - 1 + kDrainLimitPumps);
    }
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
        ReadinessCase{
            "AcrossThreeArrivals", {{1500, "6"}, {2500, "5 C"}, {3000, "\r"}}, PortError::None, "65 C\r", 3000, 3},
        ReadinessCase{"Silence", {}, PortError::None, "", 99999, 1},
        // A time-out with part of an answer in hand drains the line until it is quiet.
        ReadinessCase{"CarriageReturnInTheGiveUpRead", {{99999, "21\r"}}, PortError::None, "", 99999 + 99000, 2},
        ReadinessCase{"CarriageReturnOnePumpEarlier", {{99998, "21\r"}}, PortError::None, "21\r", 99998, 1},
        ReadinessCase{"NoCarriageReturn", {{1200, "21"}}, PortError::None, "", 99999 + 99000, 3},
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
