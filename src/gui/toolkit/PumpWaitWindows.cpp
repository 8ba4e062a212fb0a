// The pump's sleeps on Windows: the system's timer period asked down to 1 ms, and the Qt timer.
#include "gui/toolkit/PumpWait.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <timeapi.h>

#include <thread>

namespace vemro::ui {

void sleepUntil(PumpClock::time_point deadline) { std::this_thread::sleep_until(deadline); }

// Windows sleeps in steps of its timer period, 15.6 ms unless asked: single pumps sleep to the
// millisecond, so the program asks for 1 ms while it runs.
void beginFineSleeps() { (void)::timeBeginPeriod(1); }
void endFineSleeps() { (void)::timeEndPeriod(1); }

std::unique_ptr<WakeTimer> makeWakeTimer() { return makeQtWakeTimer(); }

}  // namespace vemro::ui
