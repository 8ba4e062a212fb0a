// The plant's heat balance: three lumped masses coupled through two pumps, stepped with a fixed step.
#include "core/plant/Plant.h"

#include <algorithm>

namespace vemro::modsim {

namespace {

// Simulates burner, tank and room temperatures together with the heater's state machine and the
// room controller. The start and stop methods only change states; temperatures move when advance()
// collects enough time for a fixed step. Each step first updates heater and controller from the
// temperatures of the step before, then computes the heat flows and applies them. The settings are
// read anew in each step, so a changed parameter acts from the next one on.
constexpr double kStepSeconds = 0.5;
// Heat capacities and conductances in arbitrary units; chosen so that the tank takes a quarter of an
// hour to heat up in real time, which --speed shortens for a demonstration.
constexpr double kBurnerCapacity = 1;
constexpr double kTankCapacity = 4;
constexpr double kRoomCapacity = 8;
constexpr double kHeatingPerStage = 0.004;  // burner heating conductance toward brenntemp, per fan stage
constexpr double kBurnerToTank = 0.01;      // pump 1
constexpr double kTankToRoom = 0.01;        // pump 2 at full flow
constexpr double kBurnerLoss = 0.001;
constexpr double kTankLoss = 0.0005;
constexpr double kRoomLoss = 0.002;  // to the outside

}  // namespace

Plant::Plant(Temperatures start) : temps_(start) {}

void Plant::startHeater() {
    if (heater_ != HeaterState::Stopped) return;
    if (temps_.tank >= settings_.maxTankTemp) {
        heater_ = HeaterState::Idle;
    } else {
        heater_ = HeaterState::Glowing;
        glowElapsed_ = 0;
    }
}

// Unlike startHeater(), this also leaves Idle and ignores the tank temperature; a tank already at
// its maximum sends the heater back to Idle only after glowing, one step into Burning.
void Plant::startUpHeater() {
    if (heater_ == HeaterState::Glowing || heater_ == HeaterState::Burning) return;
    heater_ = HeaterState::Glowing;
    glowElapsed_ = 0;
}

void Plant::stopHeater() { heater_ = HeaterState::Stopped; }

void Plant::startController() { controllerRunning_ = true; }

void Plant::stopController() {
    controllerRunning_ = false;
    // Forgets the switching state, so a restart inside the hysteresis band begins with the flow
    // off.
    twoPointOn_ = false;
}

void Plant::advance(double seconds) {
    // Written as a negation so that NaN is refused too.
    if (!(seconds > 0)) return;
    // The remainder carries over: 0.75 seconds run one step and leave 0.25 for the next call.
    pending_ += seconds;
    while (pending_ >= kStepSeconds) {
        step(kStepSeconds);
        pending_ -= kStepSeconds;
    }
}

void Plant::updateHeater(double dt) {
    switch (heater_) {
        case HeaterState::Stopped: break;
        case HeaterState::Glowing:
            glowElapsed_ += dt;
            if (glowElapsed_ >= settings_.glowSeconds) heater_ = HeaterState::Burning;
            break;
        case HeaterState::Burning:
            if (temps_.tank >= settings_.maxTankTemp) heater_ = HeaterState::Idle;
            break;
        case HeaterState::Idle:
            if (temps_.tank < settings_.restartTemp || temps_.tank < settings_.minTankTemp) {
                heater_ = HeaterState::Glowing;
                glowElapsed_ = 0;
            }
            break;
    }
}

void Plant::updateController() {
    if (!controllerRunning_) {
        roomFlow_ = 0;
        return;
    }
    const double error = settings_.setpoint - temps_.room;
    if (settings_.controllerType == ControllerType::Proportional) {
        twoPointOn_ = false;
        // With gain 0.5, a room 1 degree too cold gives half flow, and 2 degrees or more give full
        // flow.
        roomFlow_ = std::clamp(settings_.gain * error, 0.0, 1.0);
        return;
    }
    // Hysteresis 1 switches on more than 0.5 below the setpoint and off more than 0.5 above it; in
    // between the last state holds.
    const double half = std::max(settings_.hysteresis, 0.0) / 2;
    if (error > half) twoPointOn_ = true;
    if (error < -half) twoPointOn_ = false;
    roomFlow_ = twoPointOn_ ? 1.0 : 0.0;
}

void Plant::step(double dt) {
    updateHeater(dt);
    updateController();

    Temperatures& t = temps_;
    double heating = 0;
    if (heater_ == HeaterState::Burning) {
        const double stage = std::clamp(settings_.burnStage, 1.0, 10.0);
        heating = std::max(0.0, kHeatingPerStage * stage * (settings_.burnTemp - t.burner));
    }
    // All flows are computed before any temperature changes, so the heat leaving the burner is
    // exactly what the tank receives.
    const double toTank = kBurnerToTank * std::max(0.0, t.burner - t.tank);
    const double toRoom = kTankToRoom * roomFlow_ * std::max(0.0, t.tank - t.room);
    const double burnerLoss = kBurnerLoss * (t.burner - t.room);
    const double tankLoss = kTankLoss * (t.tank - t.room);
    const double roomLoss = kRoomLoss * (t.room - settings_.outside);

    t.burner += dt * (heating - toTank - burnerLoss) / kBurnerCapacity;
    t.tank += dt * (toTank - toRoom - tankLoss) / kTankCapacity;
    t.room += dt * (toRoom - roomLoss) / kRoomCapacity;
}

}  // namespace vemro::modsim
