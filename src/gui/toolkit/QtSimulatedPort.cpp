// The simulated plant's port woken by a precise single-shot timer.
#include "gui/toolkit/QtSimulatedPort.h"

#include <algorithm>
#include <chrono>

namespace vemro::ui {

QtSimulatedPort::QtSimulatedPort(const modsim::SimulationSetup& setup)
    : SimulatedPort(setup, [this](Clock::time_point at) {
          // Whole milliseconds, rounded up: the answer is there when the timer goes off.
          const auto left = std::chrono::ceil<std::chrono::milliseconds>(at - Clock::now());
          timer_.start(std::max(left, std::chrono::milliseconds(0)));
      }) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { deliver(); });
}

}  // namespace vemro::ui
