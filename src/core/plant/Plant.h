// The simulated plant: burner, storage tank and room, advanced in steps of simulated time.
#pragma once

namespace vemro::modsim {

enum class HeaterState { Stopped, Glowing, Burning, Idle };
enum class ControllerType { TwoPoint, Proportional };

// The numbers the plant takes from the modules' parameters and from the command line.
struct PlantSettings {
    double glowSeconds = 30;  // gluehzeit: the glow plug pre-heats before the burner lights
    double burnStage = 5;     // brennstufe: fan stage, scales the heating power (1..10)
    double burnTemp = 85;     // brenntemp: the burner heats toward this
    double restartTemp = 45;  // restarttemp: an idle heater lights again when the tank falls below it
    double minTankTemp = 35;  // minkesseltemp: ... or below this
    double maxTankTemp = 65;  // maxkesseltemp: a burning heater goes idle when the tank reaches it
    double gain = 0.5;        // kfaktor: room pump flow per kelvin below the setpoint (P controller)
    double hysteresis = 1;    // hysterese: width of the two-point controller's band around the setpoint
    ControllerType controllerType = ControllerType::Proportional;
    double setpoint = 21;
    double outside = 5;
};

struct Temperatures {
    double burner = 20;
    double tank = 30;
    double room = 18;
};

// Deterministic: the state depends only on the settings, the commands and the total time advanced.
class Plant {
public:
    explicit Plant(Temperatures start = {});

    PlantSettings& settings() { return settings_; }
    const PlantSettings& settings() const { return settings_; }

    // "start": the heater runs, lighting up unless the tank is already at its maximum.
    void startHeater();
    // "anlauf": the heater goes through its start-up now, even from idle.
    void startUpHeater();
    void stopHeater();
    void startController();
    void stopController();

    void advance(double seconds);

    const Temperatures& temperatures() const { return temps_; }
    void setTemperatures(const Temperatures& temps) { temps_ = temps; }
    HeaterState heaterState() const { return heater_; }
    bool controllerRunning() const { return controllerRunning_; }
    // Pump 2's flow, 0 (off) to 1 (full), as the controller set it in the last step.
    double roomPumpFlow() const { return roomFlow_; }

private:
    void step(double dt);
    void updateHeater(double dt);
    void updateController();

    PlantSettings settings_;
    Temperatures temps_;
    HeaterState heater_ = HeaterState::Stopped;
    double glowElapsed_ = 0;
    bool controllerRunning_ = true;
    bool twoPointOn_ = false;
    double roomFlow_ = 0;
    double pending_ = 0;  // simulated time not yet stepped, so the step pattern never depends on the calls
};

}  // namespace vemro::modsim
