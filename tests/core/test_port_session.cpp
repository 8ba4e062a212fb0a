// Port sessions: one holder at a time, closed on every path, a failed open closes nobody's port.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

#include "core/bus/PortSession.h"
#include "support/Fakes.h"

namespace vemro {
namespace {

using test::CountingPump;
using test::ScriptedPort;

class PortSessionTest : public ::testing::Test {
protected:
    CountingPump pump;
    ScriptedPort com{pump};
    SharedPort shared{com};
};

TEST_F(PortSessionTest, OpeningSelectsThePortAndTheSessionClosesIt) {
    {
        PortSession session = shared.open(7, true);
        ASSERT_TRUE(session);
        EXPECT_EQ(com.commPort(), 7);
        EXPECT_EQ(com.inputLen, 0);
        EXPECT_TRUE(com.isOpen());
        EXPECT_TRUE(shared.held());
    }
    EXPECT_FALSE(com.isOpen());
    EXPECT_FALSE(shared.held());
    EXPECT_EQ(com.closes, 1);
}

TEST_F(PortSessionTest, ReadLengthIsOnlySetWhenAsked) {
    PortSession session = shared.open(3);
    ASSERT_TRUE(session);
    EXPECT_EQ(com.inputLen, -1);
}

TEST_F(PortSessionTest, SecondUserFailsAndLeavesTheHoldersPortOpen) {
    PortSession first = shared.open(1);
    ASSERT_TRUE(first);
    {
        PortSession second = shared.open(2);
        EXPECT_FALSE(second);
        EXPECT_EQ(second.error(), PortError::AlreadyOpen);
    }
    EXPECT_TRUE(com.isOpen());
    EXPECT_EQ(com.commPort(), 1);
    EXPECT_EQ(com.closes, 0);
}

TEST_F(PortSessionTest, FailedOpenReportsWhyAndHoldsNothing) {
    struct Case {
        PortError commPortError;
        PortError openError;
        PortError expected;
    };
    for (const Case& c : {Case{PortError::None, PortError::NoDevice, PortError::NoDevice},
                          Case{PortError::None, PortError::Busy, PortError::Busy},
                          Case{PortError::InvalidArgument, PortError::None, PortError::InvalidArgument}}) {
        com.commPortError = c.commPortError;
        com.openError = c.openError;
        PortSession session = shared.open(4);
        EXPECT_FALSE(session);
        EXPECT_EQ(session.error(), c.expected);
        EXPECT_FALSE(shared.held());
    }
    // A step that failed before the open does not leave the port open for nobody.
    EXPECT_FALSE(com.isOpen());
}

TEST_F(PortSessionTest, MovedSessionClosesOnceAndExplicitCloseIsFinal) {
    PortSession outer;
    {
        PortSession inner = shared.open(1);
        outer = std::move(inner);
    }
    EXPECT_TRUE(com.isOpen());
    outer.close();
    outer.close();
    EXPECT_FALSE(com.isOpen());
    EXPECT_EQ(com.closes, 1);
    EXPECT_TRUE(shared.open(1));
}

// A port whose opening handles events, as a gateway's connection does: `during` runs inside open().
class WaitingOpenPort : public ScriptedPort {
public:
    using ScriptedPort::ScriptedPort;
    std::function<void()> during;
    PortError open() override {
        // Once: an opening tried meanwhile must not reach the port at all.
        if (const auto events = std::exchange(during, nullptr)) events();
        return ScriptedPort::open();
    }
};

// What runs in those events (a dialog's reading, the settings dialog's probe) finds the port taken and
// waits; it learns that the port is free when the session closes, or at once when the opening failed.
TEST(PortSessionOpeningTest, AnOpeningThatWaitsHoldsThePort) {
    for (const PortError outcome : {PortError::None, PortError::NoDevice}) {
        SCOPED_TRACE(static_cast<int>(outcome));
        CountingPump pump;
        WaitingOpenPort com{pump};
        SharedPort shared{com};
        com.openError = outcome;
        bool heldMeanwhile = false;
        PortError second = PortError::None;
        int released = 0;
        std::optional<SharedPort::Wait> wait;
        com.during = [&] {
            heldMeanwhile = shared.held();
            second = shared.open(2).error();
            wait.emplace(shared, [&released] { ++released; });
        };
        PortSession session = shared.open(1);
        EXPECT_TRUE(heldMeanwhile);
        EXPECT_EQ(second, PortError::AlreadyOpen);
        EXPECT_EQ(com.commPort(), 1);
        EXPECT_EQ(static_cast<bool>(session), outcome == PortError::None);
        EXPECT_EQ(released, outcome == PortError::None ? 0 : 1);
        session.close();
        EXPECT_EQ(released, 1);
        EXPECT_FALSE(shared.held());
    }
}

}  // namespace
}  // namespace vemro
