// The Qt pump's ways to sleep, one file for each: the plain sleep and the timer that wakes the event
// dispatcher (PumpWaitPosix.cpp, PumpWaitWindows.cpp; a Qt timer where the system offers nothing
// finer, PumpWait.cpp), and the sleep in GLib's own poll (PumpWaitGlib.cpp, in builds with GLib).
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace vemro::ui {

using PumpClock = std::chrono::steady_clock;

// Sleeps until `deadline`, to the microsecond where the system can: no drift, whatever interrupts it.
void sleepUntil(PumpClock::time_point deadline);

// While the pump lives, the system's sleeps keep to the millisecond that single pumps need (Windows
// sleeps in steps of its timer period, 15.6 ms unless asked; elsewhere nothing needs asking).
void beginFineSleeps();
void endFineSleeps();

// Wakes the event dispatcher at a moment of the steady clock. It stays registered with the dispatcher
// between waits, so a wait costs no registration; what it registers is a child of the application
// object and goes with it.
class WakeTimer {
public:
    virtual ~WakeTimer() = default;
    // The dispatcher's poll returns at `at` at the latest; a nested wait may arm it for its own end meanwhile.
    virtual void arm(PumpClock::time_point at) = 0;
    // A wait that ends before its last slot leaves no wake-up behind.
    virtual void disarm() = 0;
};

// The system's finest wake timer: a timer descriptor in the dispatcher's poll, to the microsecond, on
// Linux; elsewhere, or when the system gives none, the Qt timer.
std::unique_ptr<WakeTimer> makeWakeTimer();

// A Qt timer as the wake timer, to the next millisecond.
std::unique_ptr<WakeTimer> makeQtWakeTimer();

// Sleeps in the poll of the event dispatcher's own main context, on the descriptors it would poll,
// until a moment of the steady clock to the microsecond. A wake-up at that moment with nothing to do
// costs the poll alone: no timer descriptor to read and re-arm, no event handed through the
// application. Only when something is there (a descriptor, a posted event, a due Qt timer) does the
// dispatcher run.
class DispatcherSleep {
public:
    virtual ~DispatcherSleep() = default;
    // True when the dispatcher has something to hand out, false when `end` came first. Without
    // `lineAwaited` the serial lines' input (LineInput) does not end the sleep.
    virtual bool until(PumpClock::time_point end, bool lineAwaited) = 0;
};

// The sleep for the running dispatcher; nullptr when it is not GLib's or the build has no GLib.
std::unique_ptr<DispatcherSleep> dispatcherSleep();

// The input of an open serial line, which only a wait for an answer needs. A wait sleeps on the line's
// input only once its readiness test found the line idle; any other wait (a pause, the pacing of a
// command) sleeps on past what arrives, which the port then reads straight from the device, so an
// answer that comes during the pacing costs no wake-up of its own. The port holds one while it is open.
class LineInput {
public:
    LineInput() = default;
    ~LineInput() { release(); }
    LineInput(const LineInput&) = delete;
    LineInput& operator=(const LineInput&) = delete;

    // The line is open on the descriptor `fd`.
    void watch(int fd);
    // The line closes.
    void release();

    // A readiness test found the line idle: the running wait needs its input.
    static void awaited();
    // For the pump: whether the running wait needs the lines' input; each wait starts without and
    // leaves the wait around it as it found it.
    static bool isAwaited();
    static void setAwaited(bool awaited);
    // The descriptors of the open lines.
    static const std::vector<int>& descriptors();

private:
    int fd_ = -1;
};

}  // namespace vemro::ui
