// Ties pumps to a time base and sleeps until the next thing that matters.
#include "ui/QtPump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <optional>

#ifdef _WIN32
#include <thread>
#else
#include <cerrno>
#include <time.h>
#endif

#ifdef __linux__
#include <QSocketNotifier>
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace vemro::ui {

namespace {

using Clock = std::chrono::steady_clock;

// Single pumps process events about once a millisecond: prompt enough, and under 1 % of a core,
// where waking for every pump of 10 us would cost about half of one.
constexpr auto kProcessInterval = std::chrono::milliseconds(1);
// Falling further behind than this, or a handler that runs longer, means a stall or an idle time,
// not a late wake-up to catch up on.
constexpr auto kRebaseLag = std::chrono::milliseconds(2);
// Events that keep arriving without the dispatcher ever sleeping (a handler that posts itself again,
// a vanished device that reports its error on every poll) are handled at most once in this time.
constexpr auto kBusyGap = std::chrono::microseconds(100);

#ifndef _WIN32
timespec toTimespec(Clock::time_point at) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}
#endif

void sleepUntil(Clock::time_point deadline) {
#ifdef _WIN32
    std::this_thread::sleep_until(deadline);
#else
    // steady_clock is CLOCK_MONOTONIC; an absolute deadline keeps the schedule free of drift.
    const timespec ts = toTimespec(deadline);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
#endif
}

}  // namespace

// Wakes the event dispatcher at a moment of the steady clock: a timerfd in its poll, to the
// microsecond, where the system has one; a Qt timer otherwise, to the next millisecond. It stays
// registered with the dispatcher between waits, so a wait costs no registration; its notifier or
// timer is a child of the application object and goes with it.
class WakeTimer {
public:
    WakeTimer() = default;
    ~WakeTimer() {
        delete source_.data();
#ifdef __linux__
        if (fd_ >= 0) ::close(fd_);
#endif
    }
    WakeTimer(const WakeTimer&) = delete;
    WakeTimer& operator=(const WakeTimer&) = delete;

    // The poll returns at `at` at the latest; a nested wait may arm it for its own end meanwhile.
    void arm(Clock::time_point at) {
        if (!source_) create();
        if (armed_ == at) return;
        armed_ = at;
#ifdef __linux__
        if (fd_ >= 0) {
            itimerspec spec{};
            spec.it_value = toTimespec(at);
            (void)timerfd_settime(fd_, TFD_TIMER_ABSTIME, &spec, nullptr);
            return;
        }
#endif
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(at - Clock::now());
        static_cast<QTimer*>(source_.data())->start(std::max(left, std::chrono::milliseconds(0)));
    }
    // A wait that ends before its last slot leaves no wake-up behind.
    void disarm() {
        if (!armed_ || !source_) return;
        armed_.reset();
#ifdef __linux__
        if (fd_ >= 0) {
            const itimerspec off{};
            (void)timerfd_settime(fd_, 0, &off, nullptr);
            return;
        }
#endif
        static_cast<QTimer*>(source_.data())->stop();
    }

private:
    void create() {
        armed_.reset();
#ifdef __linux__
        if (fd_ < 0) fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (fd_ >= 0) {
            auto* notifier = new QSocketNotifier(fd_, QSocketNotifier::Read, QCoreApplication::instance());
            QObject::connect(notifier, &QSocketNotifier::activated, notifier, [this] {
                std::uint64_t expirations = 0;
                (void)::read(fd_, &expirations, sizeof expirations);
                armed_.reset();
            });
            source_ = notifier;
            return;
        }
#endif
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [this] { armed_.reset(); });
        source_ = timer;
    }

#ifdef __linux__
    int fd_ = -1;
#endif
    QPointer<QObject> source_;
    std::optional<Clock::time_point> armed_;
};

namespace {

// Notes when the dispatcher began to hand out events after a sleep: the first event any object of
// the user-interface thread receives.
class DispatchWatch : public QObject {
public:
    DispatchWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~DispatchWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

    void reset() { seen_ = false; }
    std::optional<Clock::time_point> firstEvent() const {
        return seen_ ? std::optional<Clock::time_point>(first_) : std::nullopt;
    }

protected:
    bool eventFilter(QObject*, QEvent*) override {
        if (!seen_) {
            seen_ = true;
            first_ = Clock::now();
        }
        return false;
    }

private:
    bool seen_ = false;
    Clock::time_point first_;
};

}  // namespace

QtPump::QtPump(int quantumUs) { setQuantumUs(quantumUs); }

QtPump::~QtPump() = default;

void QtPump::setQuantumUs(int quantumUs) { quantum_ = std::chrono::microseconds(std::max(quantumUs, 1)); }

int QtPump::quantumUs() const {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(quantum_).count());
}

void QtPump::rebaseIfBehind(Clock::time_point now) {
    if (scheduled_ && now - slot_ <= kRebaseLag) return;
    // Whatever arrived during the idle time or the stall is processed at the first slot.
    slot_ = now;
    processed_ = now - kProcessInterval;
    scheduled_ = true;
}

void QtPump::pump() {
    const auto now = Clock::now();
    rebaseIfBehind(now);
    slot_ += quantum_;
    if (slot_ - processed_ < kProcessInterval) return;
    sleepUntil(slot_);
    processed_ = slot_;
    // Deferred deletes are left to the event loop's own rules: a pump runs inside handlers, and the
    // object of such a handler must survive it.
    QCoreApplication::processEvents();
}

std::int64_t QtPump::pumpUntil(std::int64_t maxPumps, const std::function<bool()>& ready) {
    if (maxPumps < 1) return 0;
    // What is there already is seen at the first pump; a port that cannot tell is always here.
    if ((ready && ready()) || !QAbstractEventDispatcher::instance()) return Pump::pumpUntil(maxPumps, ready);
    rebaseIfBehind(Clock::now());

    // Pump `counted + k` of this wait ends at base + k x quantum.
    const Clock::duration quantum = quantum_;
    Clock::time_point base = slot_;
    std::int64_t counted = 0;
    std::int64_t current = 0;
    // The pump of this wait whose slot holds `t`.
    const auto pumpAt = [&](Clock::time_point t) {
        const auto into = t - base;
        const std::int64_t k = into <= Clock::duration::zero() ? 1 : (into - Clock::duration(1)) / quantum + 1;
        return std::min(counted + k, maxPumps);
    };

    if (!wake_) wake_ = std::make_unique<WakeTimer>();
    DispatchWatch watch;
    for (;;) {
        const auto end = base + (maxPumps - counted) * quantum;
        const auto before = Clock::now();
        if (before >= end) {
            current = maxPumps;
            break;
        }
        wake_->arm(end);
        watch.reset();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const auto after = Clock::now();
        const auto handled = watch.firstEvent().value_or(after);
        current = pumpAt(handled);
        processed_ = handled;
        if (after - handled > kRebaseLag) {
            // A long handler is one pump; the slots of the pumps after it are timed from its end.
            counted = current;
            base = after;
        }
        if (current >= maxPumps || (ready && ready())) break;
        if (after - before < kBusyGap) sleepUntil(before + kBusyGap);
    }
    wake_->disarm();
    slot_ = base + (current - counted) * quantum;
    return current;
}

}  // namespace vemro::ui
