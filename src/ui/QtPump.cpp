// Ties pumps to a time base without waking the process for every pump.
#include "ui/QtPump.h"

#include <QCoreApplication>
#include <algorithm>

#ifdef _WIN32
#include <thread>
#else
#include <cerrno>
#include <time.h>
#endif

namespace vemro::ui {

namespace {

// Waking about once a millisecond keeps events prompt and costs under 1 % of a core; waking for
// every pump of 10 us would cost about half of one.
constexpr auto kProcessInterval = std::chrono::milliseconds(1);
// Falling further behind than this means a stall or an idle time, not a late wake-up to catch up on.
constexpr auto kRebaseLag = std::chrono::milliseconds(2);

void sleepUntil(std::chrono::steady_clock::time_point deadline) {
#ifdef _WIN32
    std::this_thread::sleep_until(deadline);
#else
    // steady_clock is CLOCK_MONOTONIC; an absolute deadline keeps the schedule free of drift.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
#endif
}

}  // namespace

QtPump::QtPump(int quantumUs) { setQuantumUs(quantumUs); }

void QtPump::setQuantumUs(int quantumUs) { quantum_ = std::chrono::microseconds(std::max(quantumUs, 1)); }

int QtPump::quantumUs() const {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(quantum_).count());
}

void QtPump::pump() {
    const auto now = Clock::now();
    if (!scheduled_ || now - slot_ > kRebaseLag) {
        // Whatever arrived during the idle time or the stall is processed at the first slot.
        slot_ = now;
        processed_ = now - kProcessInterval;
        scheduled_ = true;
    }
    slot_ += quantum_;
    if (slot_ - processed_ < kProcessInterval) return;
    sleepUntil(slot_);
    processed_ = slot_;
    // Deferred deletes are left to the event loop's own rules: a pump runs inside handlers, and the
    // object of such a handler must survive it.
    QCoreApplication::processEvents();
}

}  // namespace vemro::ui
