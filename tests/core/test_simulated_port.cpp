// The port over the simulated plant: answers to the modules' addresses arrive whole, after their time on
// the line, only when the owner's loop delivers them; closing drops what is on the line.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/plant/SimulatedPort.h"

namespace vemro::modsim {
namespace {

using Clock = SimulatedPort::Clock;

// Sleeps until `at` has passed on the port's clock (a sleep may end a little early on Windows).
void waitUntil(Clock::time_point at) {
    while (Clock::now() < at) std::this_thread::sleep_until(at);
}

class SimulatedPortTest : public ::testing::Test {
protected:
    SimulatedPortTest() : port({"7", "8", 30}, [this](Clock::time_point at) { wakes.push_back(at); }) {}

    // Waits for the last wake-up asked for and delivers; the input then.
    std::string deliverAnswer() {
        if (wakes.empty()) return {};
        waitUntil(wakes.back());
        port.deliver();
        std::string received;
        EXPECT_EQ(port.read(received), PortError::None);
        return received;
    }

    std::vector<Clock::time_point> wakes;
    SimulatedPort port;
};

TEST_F(SimulatedPortTest, AnAnswerArrivesWholeAfterItsCharactersTimeOnTheLine) {
    ASSERT_EQ(port.open(), PortError::None);
    EXPECT_EQ(port.readiness(), Readiness::Idle);
    const auto sent = Clock::now();
    ASSERT_EQ(port.write("7: tempbrenner"), PortError::None);
    EXPECT_TRUE(wakes.empty()) << "an answer before the carriage return";
    ASSERT_EQ(port.write("\r"), PortError::None);
    ASSERT_EQ(wakes.size(), 1u);
    // Nothing arrives by itself, nor before its moment: a read brings nothing until the loop delivers.
    std::string received;
    EXPECT_EQ(port.read(received), PortError::None);
    EXPECT_EQ(received, "");
    port.deliver();
    if (Clock::now() < wakes[0]) {
        EXPECT_EQ(port.readiness(), Readiness::Idle);
    }
    const std::string answer = deliverAnswer();
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(answer.back(), '\r');
    EXPECT_EQ(answer.find('\r'), answer.size() - 1);
    // 10 bits a character at 19200 baud, counted from the question's end.
    const auto lineTime = std::chrono::microseconds(answer.size() * 10 * 1000000 / 19200);
    EXPECT_GE(wakes[0] - sent, lineTime - std::chrono::microseconds(1));
    EXPECT_EQ(port.readiness(), Readiness::Idle);
}

TEST_F(SimulatedPortTest, OnlyTheModulesAddressesAreAnswered) {
    ASSERT_EQ(port.open(), PortError::None);
    ASSERT_EQ(port.write("1: tempbrenner\r"), PortError::None);
    ASSERT_EQ(port.write("8: unbekannt\r"), PortError::None);
    EXPECT_TRUE(wakes.empty());
    ASSERT_EQ(port.write("8: tempraum\r"), PortError::None);
    EXPECT_FALSE(deliverAnswer().empty());
}

TEST_F(SimulatedPortTest, TwoQuestionsAreAnsweredOneAfterTheOther) {
    ASSERT_EQ(port.open(), PortError::None);
    ASSERT_EQ(port.write("7: tempbrenner\r7: tempkessel\r"), PortError::None);
    ASSERT_EQ(wakes.size(), 1u);
    waitUntil(wakes[0]);
    port.deliver();
    // The second answer follows the first on the line: the loop is asked again for its moment.
    ASSERT_EQ(wakes.size(), 2u);
    EXPECT_GT(wakes[1], wakes[0]);
    const std::string both = deliverAnswer();
    EXPECT_EQ(std::count(both.begin(), both.end(), '\r'), 2);
}

TEST_F(SimulatedPortTest, ClosingDropsWhatIsOnTheLine) {
    ASSERT_EQ(port.open(), PortError::None);
    ASSERT_EQ(port.write("7: tempbrenner\r7: tempkes"), PortError::None);
    ASSERT_EQ(port.close(), PortError::None);
    ASSERT_EQ(port.open(), PortError::None);
    EXPECT_EQ(deliverAnswer(), "");
    // The half question went with the line: "sel\r" alone is no question.
    wakes.clear();
    ASSERT_EQ(port.write("sel\r"), PortError::None);
    EXPECT_TRUE(wakes.empty());
}

TEST_F(SimulatedPortTest, ReadLengthDiscardAndAClosedPort) {
    std::string received = "x";
    EXPECT_EQ(port.read(received), PortError::NotOpen);
    EXPECT_EQ(received, "");
    EXPECT_EQ(port.write("7: tempbrenner\r"), PortError::NotOpen);
    EXPECT_EQ(port.readiness(), Readiness::Ready);
    EXPECT_EQ(port.setSettings("19200,X,8,1"), PortError::InvalidArgument);
    ASSERT_EQ(port.setCommPort(16), PortError::None);
    ASSERT_EQ(port.open(), PortError::None);
    EXPECT_EQ(port.open(), PortError::AlreadyOpen);
    EXPECT_EQ(port.setCommPort(3), PortError::AlreadyOpen);
    EXPECT_EQ(port.commPort(), 16);

    ASSERT_EQ(port.setInputLen(2), PortError::None);
    ASSERT_EQ(port.write("7: tempbrenner\r"), PortError::None);
    EXPECT_EQ(deliverAnswer().size(), 2u);
    EXPECT_EQ(port.readiness(), Readiness::Ready);
    ASSERT_EQ(port.discardInput(), PortError::None);
    EXPECT_EQ(port.readiness(), Readiness::Idle);
}

}  // namespace
}  // namespace vemro::modsim
