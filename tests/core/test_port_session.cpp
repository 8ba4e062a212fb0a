// Port sessions: one holder at a time, closed on every path, a failed open closes nobody's port.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vemro
