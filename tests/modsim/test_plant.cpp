// The plant model: heating while the heater runs, the tank band, the room under both controller types.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/plant/Plant.h"

namespace vemro::modsim {
namespace {

// Drives Plant objects directly in simulated seconds and checks temperatures, heater states and
// room pump flow along the way. A test builds its own Plant, changes settings before starting the
// heater where it needs to, and then either reads a value after an advance or steps through time
// and feeds a Range. A Range starts inverted, so its first sample sets both ends; without a sample
// its limit checks would pass, so the tank band test counts heater cycles as well. Start values
// are given as burner, tank and room temperature.
struct Range {
    double low = 1e9;
    double high = -1e9;
    void add(double v) {
        low = std::min(low, v);
        high = std::max(high, v);
    }
};

TEST(Plant, StoppedHeaterNeverHeatsTheBurner) {
    Plant plant;
    Range burner;
    for (int i = 0; i < 360; ++i) {
        plant.advance(10);
        burner.add(plant.temperatures().burner);
    }
    EXPECT_EQ(plant.heaterState(), HeaterState::Stopped);
    EXPECT_LE(burner.high, 20.0 + 1e-9);
}

TEST(Plant, RunningHeaterGlowsFirstThenHeatsBurnerAndTank) {
    Plant plant;
    plant.startHeater();
    // One second short of the glow time, so the heater must still be glowing; the 600 seconds that
    // follow leave 599 past its end.
    plant.advance(plant.settings().glowSeconds - 1);
    EXPECT_EQ(plant.heaterState(), HeaterState::Glowing);
    EXPECT_LE(plant.temperatures().burner, 20.0);

    plant.advance(600);
    EXPECT_EQ(plant.heaterState(), HeaterState::Burning);
    EXPECT_GT(plant.temperatures().burner, 60.0);
    EXPECT_LT(plant.temperatures().burner, plant.settings().burnTemp);
    EXPECT_GT(plant.temperatures().tank, 40.0);
}

TEST(Plant, HigherBurnTemperatureAndStageHeatFaster) {
    Plant slow;
    Plant fast;
    fast.settings().burnTemp = 120;
    fast.settings().burnStage = 10;
    slow.startHeater();
    fast.startHeater();
    slow.advance(300);
    fast.advance(300);
    EXPECT_GT(fast.temperatures().burner, slow.temperatures().burner + 10);
}

TEST(Plant, TankStaysInItsBandWhileTheHeaterCycles) {
    Plant plant;
    const PlantSettings& s = plant.settings();
    plant.startHeater();
    Range tank;
    int idlePeriods = 0;
    int restarts = 0;
    HeaterState previous = plant.heaterState();
    for (int i = 0; i < 6 * 3600 / 10; ++i) {
        plant.advance(10);
        const HeaterState now = plant.heaterState();
        // Counts entries into Idle, not steps spent there; a restart counts only when coming from
        // Idle, so the first start is left out.
        if (now == HeaterState::Idle && previous != HeaterState::Idle) ++idlePeriods;
        if (now == HeaterState::Glowing && previous == HeaterState::Idle) ++restarts;
        previous = now;
        // Sampling begins at the first idle period; the warm-up of the cold tank would otherwise
        // set tank.low and break the lower limit.
        if (idlePeriods > 0) tank.add(plant.temperatures().tank);
    }
    EXPECT_GE(idlePeriods, 2);
    EXPECT_GE(restarts, 2);
    // Once it first reached the top the tank swings between the restart and the maximum temperature,
    // with a little overshoot from the heat still in the burner.
    EXPECT_LE(tank.high, s.maxTankTemp + 2);
    // The higher of the two temperatures sets the floor: with 50 and 45, for example, the tank may
    // fall to 48.
    EXPECT_GE(tank.low, std::max(s.restartTemp, s.minTankTemp) - 2);
}

TEST(Plant, StartOnAHotTankWaitsButAnlaufLightsAtOnce) {
    Plant plant({60, 70, 20});
    plant.startHeater();
    EXPECT_EQ(plant.heaterState(), HeaterState::Idle);
    plant.startUpHeater();
    EXPECT_EQ(plant.heaterState(), HeaterState::Glowing);
    plant.stopHeater();
    EXPECT_EQ(plant.heaterState(), HeaterState::Stopped);
}

TEST(Plant, StoppedBurnerCoolsIntoTheTank) {
    Plant plant({80, 40, 22});  // a warm room: pump 2 stays off
    plant.advance(600);
    EXPECT_LT(plant.temperatures().burner, 50.0);
    EXPECT_GT(plant.temperatures().tank, 40.0);
}

struct ControllerCase {
    const char* name;
    ControllerType type;
    double low;  // the room's range once settled, relative to the setpoint
    double high;
    bool onOff;  // the pump only ever runs fully or not at all
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of
// ControllerCase; without it a failure prints raw bytes.
void PrintTo(const ControllerCase& c, std::ostream* os) { *os << c.name; }

class RoomControl : public ::testing::TestWithParam<ControllerCase> {};

TEST_P(RoomControl, RoomSettlesAtTheSetpointFromAWarmTank) {
    const ControllerCase& c = GetParam();
    Plant plant({60, 60, 15});
    plant.settings().controllerType = c.type;
    plant.settings().hysteresis = 1;
    plant.startHeater();
    // An unsampled hour lets the room settle, then two hours are watched second by second.
    plant.advance(3600);
    Range room;
    Range flow;
    for (int i = 0; i < 7200; ++i) {
        plant.advance(1);
        room.add(plant.temperatures().room);
        flow.add(plant.roomPumpFlow());
        if (c.onOff) {
            ASSERT_TRUE(plant.roomPumpFlow() == 0.0 || plant.roomPumpFlow() == 1.0);
        }
    }
    const double setpoint = plant.settings().setpoint;
    EXPECT_GE(room.low, setpoint + c.low);
    EXPECT_LE(room.high, setpoint + c.high);
    if (c.onOff) {
        EXPECT_EQ(flow.low, 0.0);
        EXPECT_EQ(flow.high, 1.0);
    } else {
        // Strict limits: the proportional pump must neither switch off nor reach full flow at any
        // sampled second.
        EXPECT_GT(flow.low, 0.0);
        EXPECT_LT(flow.high, 1.0);
    }
}

// The two numbers are offsets: at a setpoint of 20, P must hold 19 to 20 and TwoPoint 19.2 to
// 20.8.
INSTANTIATE_TEST_SUITE_P(Types, RoomControl,
                         ::testing::Values(ControllerCase{"P", ControllerType::Proportional, -1.0, 0.0, false},
                                           ControllerCase{"TwoPoint", ControllerType::TwoPoint, -0.8, 0.8, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Plant, RoomAboveSetpointGetsNoHeatAndCoolsTowardOutside) {
    Plant plant({60, 60, 25});
    plant.advance(600);
    EXPECT_EQ(plant.roomPumpFlow(), 0.0);
    EXPECT_LT(plant.temperatures().room, 25.0);
}

TEST(Plant, StoppedControllerStopsPumpTwo) {
    Plant plant({60, 60, 15});
    // At 15 degrees a running controller asks for heat, so the zero flow below comes from the
    // stop.
    plant.stopController();
    plant.advance(1800);
    EXPECT_FALSE(plant.controllerRunning());
    EXPECT_EQ(plant.roomPumpFlow(), 0.0);
    EXPECT_LT(plant.temperatures().room, 15.0);
    plant.startController();
    plant.advance(1);
    EXPECT_GT(plant.roomPumpFlow(), 0.0);
}

TEST(Plant, ResultDependsOnTheTimeAdvancedNotOnTheCalls) {
    Plant once;
    Plant often;
    once.startHeater();
    often.startHeater();
    once.advance(900);
    for (int i = 0; i < 9000; ++i) often.advance(0.1);
    // Adding up 0.1 in binary floating point is not exact, so the two plants need to agree only
    // within 0.05 degrees.
    EXPECT_NEAR(once.temperatures().burner, often.temperatures().burner, 0.05);
    EXPECT_NEAR(once.temperatures().tank, often.temperatures().tank, 0.05);
    EXPECT_NEAR(once.temperatures().room, often.temperatures().room, 0.05);
}

}  // namespace
}  // namespace vemro::modsim
