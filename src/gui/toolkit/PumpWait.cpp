// The Qt timer that wakes the event dispatcher for the pump where the system offers nothing finer, and
// the serial lines whose input only a wait for an answer needs.
#include "gui/toolkit/PumpWait.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace vemro::ui {

namespace {

std::vector<int>& lineDescriptors() {
    static std::vector<int> descriptors;
    return descriptors;
}

bool lineAwaited = false;

class QtWakeTimer : public WakeTimer {
public:
    QtWakeTimer() = default;
    ~QtWakeTimer() override { delete timer_.data(); }
    QtWakeTimer(const QtWakeTimer&) = delete;
    QtWakeTimer& operator=(const QtWakeTimer&) = delete;

    void arm(PumpClock::time_point at) override {
        if (!timer_) create();
        if (armed_ == at) return;
        armed_ = at;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(at - PumpClock::now());
        timer_->start(std::max(left, std::chrono::milliseconds(0)));
    }

    void disarm() override {
        if (!armed_ || !timer_) return;
        armed_.reset();
        timer_->stop();
    }

private:
    void create() {
        armed_.reset();
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer] {
            // A timer of whole milliseconds may go off before the moment (Windows counts its own
            // milliseconds), and its timeout may be handed out only after a wait has armed it for that
            // same moment again: it then waits out the rest, so an armed wait always has its wake-up.
            const auto now = PumpClock::now();
            if (armed_ && now < *armed_) {
                timer->start(std::max(std::chrono::ceil<std::chrono::milliseconds>(*armed_ - now),
                                      std::chrono::milliseconds(1)));
                return;
            }
            armed_.reset();
        });
        timer_ = timer;
    }

    QPointer<QTimer> timer_;
    std::optional<PumpClock::time_point> armed_;
};

}  // namespace

std::unique_ptr<WakeTimer> makeQtWakeTimer() { return std::make_unique<QtWakeTimer>(); }

void LineInput::watch(int fd) {
    release();
    if (fd < 0) return;
    fd_ = fd;
    lineDescriptors().push_back(fd);
}

void LineInput::release() {
    if (fd_ < 0) return;
    std::vector<int>& all = lineDescriptors();
    if (const auto it = std::find(all.begin(), all.end(), fd_); it != all.end()) all.erase(it);
    fd_ = -1;
}

void LineInput::awaited() { lineAwaited = true; }

bool LineInput::isAwaited() { return lineAwaited; }

void LineInput::setAwaited(bool awaited) { lineAwaited = awaited; }

const std::vector<int>& LineInput::descriptors() { return lineDescriptors(); }

}  // namespace vemro::ui
