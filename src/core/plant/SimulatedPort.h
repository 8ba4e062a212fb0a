// The port object over the simulated plant inside the program: the modules answer as on the bus.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/bus/LineSettings.h"
#include "core/bus/SerialPort.h"
#include "core/plant/LineFramer.h"
#include "core/plant/ModuleBus.h"
#include "core/plant/Plant.h"

namespace vemro::modsim {

struct SimulationSetup {
    std::string heaterAddress = "1";
    std::string controllerAddress = "2";
    double speed = 1;  // the plant runs this many times faster than real time
};

// What vemro-modsim does on its pseudo-terminal, without the terminal: every message the program
// writes goes to the modules once its carriage return has gone out, and a module's answer arrives
// whole, as long after that as its characters take on the line at the port's speed. The plant runs
// from the moment the port object exists, with the heater started, whether the port is open or not;
// closing the port drops what is on the line. Nothing arrives by itself: the owner's event loop calls
// deliver() at the moments it is asked for through `wakeAt`, so what a read brings and readiness()
// change only while the loop handles that call.
class SimulatedPort : public SerialPort {
public:
    using Clock = std::chrono::steady_clock;

    SimulatedPort(const SimulationSetup& setup, std::function<void(Clock::time_point)> wakeAt);

    // Moves the answers due by now into the port's input and asks for the next wake-up.
    void deliver();

    PortError setCommPort(std::int16_t n) override;
    std::int16_t commPort() const override { return commPort_; }
    PortError setSettings(const std::string& settings) override;
    PortError setHandshaking(int mode) override;
    PortError setInputMode(int mode) override;
    PortError setInputLen(int length) override;
    PortError open() override;
    PortError close() override;
    bool isOpen() const override { return open_; }
    PortError write(std::string_view bytes) override;
    PortError read(std::string& received) override;
    PortError discardInput() override;
    Readiness readiness() const override;

    const Plant& plant() const { return plant_; }

private:
    struct Answer {
        Clock::time_point due;
        std::string bytes;
    };

    void advancePlant(Clock::time_point now);
    // How long `count` characters take on the line.
    Clock::duration lineTime(std::size_t count) const;

    std::function<void(Clock::time_point)> wakeAt_;
    double speed_;
    Plant plant_;
    ModuleBus bus_;
    LineFramer framer_;
    LineSettings line_;
    Clock::time_point plantTime_;
    std::deque<Answer> pending_;  // in due order
    std::string input_;
    std::int16_t commPort_ = 0;
    int inputLen_ = 0;
    bool open_ = false;
};

}  // namespace vemro::modsim
