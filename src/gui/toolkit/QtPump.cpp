// Ties pumps to a time base and sleeps until the next thing that matters.
#include "gui/toolkit/QtPump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <optional>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <timeapi.h>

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

#if VEMRO_HAVE_GLIB
#include <glib.h>
#include <poll.h>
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
                // Only a wake-up that read an expiry disarms; a spurious one leaves the timer set.
                std::uint64_t expirations = 0;
                if (::read(fd_, &expirations, sizeof expirations) != ssize_t{sizeof expirations}) return;
                armed_.reset();
            });
            source_ = notifier;
            return;
        }
#endif
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer] {
            // A timer of whole milliseconds may go off before the moment (Windows counts its own
            // milliseconds), and its timeout may be handed out only after a wait has armed it for that
            // same moment again: it then waits out the rest, so an armed wait always has its wake-up.
            const auto now = Clock::now();
            if (armed_ && now < *armed_) {
                timer->start(std::max(std::chrono::ceil<std::chrono::milliseconds>(*armed_ - now),
                                      std::chrono::milliseconds(1)));
                return;
            }
            armed_.reset();
        });
        source_ = timer;
    }

#ifdef __linux__
    int fd_ = -1;
#endif
    QPointer<QObject> source_;
    std::optional<Clock::time_point> armed_;
};

#if VEMRO_HAVE_GLIB
// Sleeps in the poll of the dispatcher's own main context, on the descriptors it would poll, until a
// moment of the steady clock to the microsecond. A wake-up at that moment with nothing to do costs the
// poll alone: no timer descriptor to read and re-arm, no event handed through the application. Only
// when something is there (a descriptor, a posted event, a due Qt timer) does the dispatcher run.
class GlibSleep {
public:
    // The sleep for the running dispatcher, or nothing when it is not the GLib one.
    static std::unique_ptr<GlibSleep> forDispatcher() {
        const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        if (dispatcher == nullptr || !dispatcher->inherits("QEventDispatcherGlib")) return nullptr;
        return std::unique_ptr<GlibSleep>(new GlibSleep);
    }
    ~GlibSleep() { g_main_context_unref(context_); }
    GlibSleep(const GlibSleep&) = delete;
    GlibSleep& operator=(const GlibSleep&) = delete;

    // True when the dispatcher has something to hand out, false when `end` came first.
    bool until(Clock::time_point end) {
        // Owned by another thread, the context is not ours to poll: the dispatcher decides.
        if (!g_main_context_acquire(context_)) return true;
        gint priority = G_PRIORITY_DEFAULT;
        bool something = g_main_context_prepare(context_, &priority) != FALSE;
        gint timeoutMs = -1;
        gint count = 0;
        for (;;) {
            const auto room = static_cast<gint>(fds_.size());
            count = g_main_context_query(context_, priority, &timeoutMs, fds_.data(), room);
            if (count <= room) break;
            fds_.resize(static_cast<std::size_t>(count));
        }
        if (!something && timeoutMs != 0) {
            const auto now = Clock::now();
            auto wakeAt = end;
            // A Qt timer that falls due first ends the sleep for the dispatcher.
            if (timeoutMs > 0) wakeAt = std::min(wakeAt, now + std::chrono::milliseconds(timeoutMs));
            const std::chrono::nanoseconds untilWake = wakeAt - now;
            const auto left = std::max(untilWake, std::chrono::nanoseconds(0)).count();
            const timespec rest{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
            // GPollFD is laid out as pollfd, as GLib's own poll relies on.
            auto* fds = reinterpret_cast<pollfd*>(fds_.data());
            const int ready = ::ppoll(fds, static_cast<nfds_t>(count), &rest, nullptr);
            something = ready != 0 || wakeAt < end;
        } else {
            something = true;
        }
        g_main_context_release(context_);
        return something;
    }

private:
    GlibSleep() : context_(g_main_context_ref_thread_default()), fds_(16) {}

    GMainContext* context_;
    std::vector<GPollFD> fds_;
};
#else
class GlibSleep {};
#endif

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

QtPump::QtPump(int quantumUs) {
    setQuantumUs(quantumUs);
#ifdef _WIN32
    // Windows sleeps in steps of its timer period, 15.6 ms unless asked: single pumps sleep to the
    // millisecond, so the program asks for 1 ms while it runs.
    (void)::timeBeginPeriod(1);
#endif
}

QtPump::~QtPump() {
#ifdef _WIN32
    (void)::timeEndPeriod(1);
#endif
}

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

#if VEMRO_HAVE_GLIB
    if (!glibChecked_) {
        glib_ = GlibSleep::forDispatcher();
        glibChecked_ = true;
    }
#endif
    if (!wake_) wake_ = std::make_unique<WakeTimer>();
    // A wait inside a handler re-arms the wake-up for its own end; the wait around it gets its own back
    // when it ends. A dispatcher that handles the posted events and then polls in the same call (Qt's
    // own on Unix) would otherwise sleep on with no wake-up at all.
    const std::size_t level = ends_.size();
    ends_.push_back(Clock::time_point::max());
    DispatchWatch watch;
    bool drained = false;
    for (;;) {
        const auto end = base + (maxPumps - counted) * quantum;
        const auto before = Clock::now();
        if (before >= end) {
            current = maxPumps;
            break;
        }
        watch.reset();
        bool sleeps = true;
#if VEMRO_HAVE_GLIB
        if (glib_) {
            if (glib_->until(end)) QCoreApplication::processEvents(QEventLoop::AllEvents);
        } else
#endif
        {
            // Qt's own dispatchers (Windows', and Unix's without GLib) hand out the posted events
            // (repaints, the timeouts of timers) first and may then sleep in the same call, so they would
            // look like what ended the sleep. There a sleep follows a round that found nothing pending.
            sleeps = drained;
            ends_[level] = end;
            wake_->arm(end);
            QCoreApplication::processEvents(sleeps ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
        }
        const auto after = Clock::now();
        drained = !sleeps && !watch.firstEvent();
        const auto handled = watch.firstEvent().value_or(after);
        current = pumpAt(handled);
        processed_ = handled;
        if (after - handled > kRebaseLag) {
            // A long handler is one pump; the slots of the pumps after it are timed from its end.
            counted = current;
            base = after;
        }
        if (current >= maxPumps || (ready && ready())) break;
        if (!drained && after - before < kBusyGap) sleepUntil(before + kBusyGap);
    }
    ends_.pop_back();
    if (ends_.empty()) {
        wake_->disarm();
    } else if (ends_.back() != Clock::time_point::max()) {
        wake_->arm(ends_.back());
    }
    slot_ = base + (current - counted) * quantum;
    return current;
}

}  // namespace vemro::ui
