// The Qt pump: each pump is one slot of a fixed number of microseconds on a monotonic clock.
#pragma once

#include <chrono>

#include "bus/Pump.h"
#include "config/Settings.h"

namespace vemro::ui {

// A wait of N pumps lasts N x quantum on any machine (to within about a millisecond at its end), and
// the window stays responsive: pending events are processed about once a millisecond. Pumps whose
// slots fall in between return at once; the pump whose slot comes a millisecond after the last
// processing sleeps until that slot and processes the pending events once. After an idle time or a
// stall (a long handler, a busy machine) the schedule starts afresh from the present instead of
// running the missed slots back to back. The count of pumps the core sees is never changed.
// A quantum of a millisecond or more makes every pump sleep to its slot and process. At the default
// of 10 us a silent module times out after 100,000 pumps, about one second.
class QtPump : public Pump {
public:
    explicit QtPump(int quantumUs = kDefaultPumpQuantumUs);

    void pump() override;
    // Microseconds per pump, from the settings; values below 1 count as 1.
    void setQuantumUs(int quantumUs);
    int quantumUs() const;

private:
    using Clock = std::chrono::steady_clock;

    Clock::duration quantum_;
    Clock::time_point slot_;       // the end of the last pump's slot
    Clock::time_point processed_;  // the slot at which events were last processed
    bool scheduled_ = false;
};

}  // namespace vemro::ui
