// The pump's sleeps on POSIX systems: an absolute sleep on the monotonic clock, and a timer descriptor
// in the dispatcher's poll on Linux.
#include "gui/toolkit/PumpWait.h"

#include <time.h>

#include <cerrno>

#ifdef __linux__
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace vemro::ui {

namespace {

timespec toTimespec(PumpClock::time_point at) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

#ifdef __linux__
// A timer descriptor, to the microsecond; the Qt timer when the system gives no descriptor.
class TimerFdWake : public WakeTimer {
public:
    TimerFdWake() = default;
    ~TimerFdWake() override {
        delete notifier_.data();
        if (fd_ >= 0) ::close(fd_);
    }
    TimerFdWake(const TimerFdWake&) = delete;
    TimerFdWake& operator=(const TimerFdWake&) = delete;

    void arm(PumpClock::time_point at) override {
        if (!notifier_ && !fallback_) create();
        if (fallback_) {
            fallback_->arm(at);
            return;
        }
        if (armed_ == at) return;
        armed_ = at;
        itimerspec spec{};
        spec.it_value = toTimespec(at);
        (void)timerfd_settime(fd_, TFD_TIMER_ABSTIME, &spec, nullptr);
    }

    void disarm() override {
        if (fallback_) {
            fallback_->disarm();
            return;
        }
        if (!armed_ || !notifier_) return;
        armed_.reset();
        const itimerspec off{};
        (void)timerfd_settime(fd_, 0, &off, nullptr);
    }

private:
    void create() {
        armed_.reset();
        if (fd_ < 0) fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (fd_ < 0) {
            fallback_ = makeQtWakeTimer();
            return;
        }
        auto* notifier = new QSocketNotifier(fd_, QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [this] {
            // Only a wake-up that read an expiry disarms; a spurious one leaves the timer set.
            std::uint64_t expirations = 0;
            if (::read(fd_, &expirations, sizeof expirations) != ssize_t{sizeof expirations}) return;
            armed_.reset();
        });
        notifier_ = notifier;
    }

    int fd_ = -1;
    QPointer<QSocketNotifier> notifier_;
    std::optional<PumpClock::time_point> armed_;
    std::unique_ptr<WakeTimer> fallback_;
};
#endif

}  // namespace

void sleepUntil(PumpClock::time_point deadline) {
    // steady_clock is CLOCK_MONOTONIC; an absolute deadline keeps the schedule free of drift.
    const timespec ts = toTimespec(deadline);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

void beginFineSleeps() {}
void endFineSleeps() {}

std::unique_ptr<WakeTimer> makeWakeTimer() {
#ifdef __linux__
    return std::make_unique<TimerFdWake>();
#else
    return makeQtWakeTimer();
#endif
}

}  // namespace vemro::ui
