// The simulated plant's port in the program: its answers arrive through a timer of the event loop.
#pragma once

#include <QTimer>

#include "core/plant/SimulatedPort.h"

namespace vemro::ui {

// A wait on the bus sleeps in the event dispatcher; the timer wakes it when an answer has arrived,
// so the pump and its time-outs work as on a serial device.
class QtSimulatedPort : public modsim::SimulatedPort {
public:
    explicit QtSimulatedPort(const modsim::SimulationSetup& setup);

private:
    QTimer timer_;
};

}  // namespace vemro::ui
