// The Qt pump: each pump is one slot of a fixed number of microseconds on a monotonic clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/bus/Pump.h"
#include "core/config/Settings.h"

namespace vemro::ui {

// A wait of N pumps lasts N x quantum on any machine, and the window stays responsive: pending events
// are handled within about a millisecond. The count of pumps the core sees is never changed.
//
// A wait of many pumps (pumpUntil) sleeps in the event dispatcher, in the one poll that also watches
// the display connection, the serial port and every timer, until its last slot ends; it wakes when
// any of them fires, handles the events, and tests `ready`. Under Qt's GLib dispatcher (Linux) it
// polls GLib's own descriptors with its deadline to the microsecond and hands over to the dispatcher
// only when one of them fired; elsewhere a timer wakes the dispatcher's own sleep at the deadline.
// The pump at which `ready` first holds is the slot in which the events that made it so began to be
// handled, counted from the wait's start.
//
// Single pumps (pump) keep to the same time base without waking for each one: pumps whose slots fall
// within a millisecond of the last processing return at once; the pump whose slot comes a millisecond
// after it sleeps until that slot and processes the pending events once.
//
// After an idle time or a stall (a long handler, a nested event loop, a busy machine) the schedule
// starts afresh from the present: the time a handler takes beyond a moment counts as one pump, and
// missed slots are never run back to back. At the default of 10 us a silent module times out after
// 100,000 pumps, about one second. Waits need the application object; without one they only sleep.
class WakeTimer;
class DispatcherSleep;
class DispatchWatch;

class QtPump : public Pump {
public:
    explicit QtPump(int quantumUs = kDefaultPumpQuantumUs);
    ~QtPump() override;
    QtPump(const QtPump&) = delete;
    QtPump& operator=(const QtPump&) = delete;

    void pump() override;
    std::int64_t pumpUntil(std::int64_t maxPumps, const std::function<bool()>& ready) override;
    // Microseconds per pump, from the settings; values below 1 count as 1.
    void setQuantumUs(int quantumUs);
    int quantumUs() const;

private:
    using Clock = std::chrono::steady_clock;

    // Starts the schedule at `now` when it has not begun or lags behind the present.
    void rebaseIfBehind(Clock::time_point now);

    Clock::duration quantum_;
    Clock::time_point slot_;       // the end of the last pump's slot
    Clock::time_point processed_;  // when events were last processed
    bool scheduled_ = false;
    std::unique_ptr<WakeTimer> wake_;                      // ends the dispatcher's sleep at a wait's last slot
    std::vector<Clock::time_point> ends_;                  // the last slot of each wait running, outermost first
    std::vector<std::unique_ptr<DispatchWatch>> watches_;  // the first event of each wait running, by level
    std::unique_ptr<DispatcherSleep> glib_;  // sleeps in the GLib dispatcher's own poll instead, where it runs
    bool glibChecked_ = false;
};

}  // namespace vemro::ui
