// StoppablePump: a wait is passed on whole to the pump beneath, and a stop ends it.
#include <gtest/gtest.h>

#include <vector>

#include "core/bus/StoppablePump.h"
#include "support/Fakes.h"

namespace vemro {
namespace {

using test::CountingPump;

// Records each wait it is handed, and runs it pump by pump as the default does.
class WaitRecordingPump : public CountingPump {
public:
    std::int64_t pumpUntil(std::int64_t maxPumps, const std::function<bool()>& ready) override {
        waits.push_back(maxPumps);
        return CountingPump::pumpUntil(maxPumps, ready);
    }
    std::vector<std::int64_t> waits;
};

TEST(StoppablePumpTest, AWaitReachesThePumpBeneathInOnePiece) {
    // Passed on pump by pump, a pump that sleeps until something happens would wake for every one.
    WaitRecordingPump inner;
    bool stopped = false;
    StoppablePump pump(inner, [&stopped] { return stopped; });
    pumpTimes(pump, 5000);
    int readyAfter = 3;
    EXPECT_EQ(pump.pumpUntil(1000, [&readyAfter] { return --readyAfter == 0; }), 3);
    EXPECT_EQ(inner.waits, (std::vector<std::int64_t>{5000, 1000}));
    EXPECT_EQ(inner.count(), 5003);
}

TEST(StoppablePumpTest, AStopEndsTheWaitAndTheRestRunsOutWithoutPumping) {
    WaitRecordingPump inner;
    bool stopped = false;
    StoppablePump pump(inner, [&stopped] { return stopped; });
    inner.onPump = [&stopped](std::int64_t n) {
        if (n == 1200) stopped = true;
    };
    pumpTimes(pump, 5000);
    EXPECT_EQ(inner.count(), 1200);
    EXPECT_EQ(pump.pumpUntil(1000, {}), 1000);
    EXPECT_EQ(inner.waits, (std::vector<std::int64_t>{5000}));
    EXPECT_EQ(inner.count(), 1200);
}

}  // namespace
}  // namespace vemro
