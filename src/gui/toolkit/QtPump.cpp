// Ties pumps to a time base and sleeps until the next thing that matters.
#include "gui/toolkit/QtPump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <algorithm>
#include <optional>

#include "gui/toolkit/PumpWait.h"

namespace vemro::ui {

namespace {

using Clock = PumpClock;

// Single pumps process events about once a millisecond: prompt enough, and under 1 % of a core,
// where waking for every pump of 10 us would cost about half of one.
constexpr auto kProcessInterval = std::chrono::milliseconds(1);
// Falling further behind than this, or a handler that runs longer, means a stall or an idle time,
// not a late wake-up to catch up on.
constexpr auto kRebaseLag = std::chrono::milliseconds(2);
// Events that keep arriving without the dispatcher ever sleeping (a handler that posts itself again,
// a vanished device that reports its error on every poll) are handled at most once in this time.
constexpr auto kBusyGap = std::chrono::microseconds(100);

}  // namespace

// Notes when the dispatcher began to hand out events after a sleep: the first event any object of
// the user-interface thread receives while it watches. One for each level of nested waits, kept from
// wait to wait.
class DispatchWatch : public QObject {
public:
    void start() {
        seen_ = false;
        QCoreApplication::instance()->installEventFilter(this);
    }
    void stop() { QCoreApplication::instance()->removeEventFilter(this); }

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

QtPump::QtPump(int quantumUs) {
    setQuantumUs(quantumUs);
    beginFineSleeps();
}

QtPump::~QtPump() { endFineSleeps(); }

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
    // Whether this wait needs the lines' input is up to its own readiness test.
    const bool outerLineAwaited = LineInput::isAwaited();
    LineInput::setAwaited(false);
    // What is there already is seen at the first pump; a port that cannot tell is always here.
    if ((ready && ready()) || !QAbstractEventDispatcher::instance()) {
        LineInput::setAwaited(outerLineAwaited);
        return Pump::pumpUntil(maxPumps, ready);
    }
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

    if (!glibChecked_) {
        glib_ = dispatcherSleep();
        glibChecked_ = true;
    }
    if (!wake_) wake_ = makeWakeTimer();
    // A wait inside a handler re-arms the wake-up for its own end; the wait around it gets its own back
    // when it ends. A dispatcher that handles the posted events and then polls in the same call (Qt's
    // own on Unix) would otherwise sleep on with no wake-up at all.
    const std::size_t level = ends_.size();
    ends_.push_back(Clock::time_point::max());
    if (watches_.size() <= level) watches_.push_back(std::make_unique<DispatchWatch>());
    DispatchWatch& watch = *watches_[level];
    watch.start();
    bool drained = false;
    bool bareWakeUpSeen = false;
    for (;;) {
        const auto end = base + (maxPumps - counted) * quantum;
        const auto before = Clock::now();
        if (before >= end) {
            current = maxPumps;
            break;
        }
        watch.reset();
        bool sleeps = true;
        if (glib_) {
            if (glib_->until(end, LineInput::isAwaited())) QCoreApplication::processEvents(QEventLoop::AllEvents);
        } else {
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
        if (!drained && after - before < kBusyGap) {
            // A bare wake-up of the GLib poll that handed out no event (the dispatcher's own wake-up
            // call, as a port's newly registered notifier makes) sleeps again at once, the first time.
            if (glib_ && !watch.firstEvent() && !bareWakeUpSeen) {
                bareWakeUpSeen = true;
            } else {
                sleepUntil(before + kBusyGap);
            }
        }
    }
    watch.stop();
    LineInput::setAwaited(outerLineAwaited);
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
