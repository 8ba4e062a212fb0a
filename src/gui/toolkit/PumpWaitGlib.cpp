// The pump's sleep in the poll of Qt's GLib dispatcher, in builds with GLib.
#include <QAbstractEventDispatcher>
#include <algorithm>
#include <glib.h>
#include <poll.h>
#include <vector>

#include "gui/toolkit/PumpWait.h"

namespace vemro::ui {

namespace {

class GlibSleep : public DispatcherSleep {
public:
    GlibSleep() : context_(g_main_context_ref_thread_default()), fds_(16) {}
    ~GlibSleep() override { g_main_context_unref(context_); }
    GlibSleep(const GlibSleep&) = delete;
    GlibSleep& operator=(const GlibSleep&) = delete;

    bool until(PumpClock::time_point end, bool lineAwaited) override {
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
            const auto now = PumpClock::now();
            auto wakeAt = end;
            // A Qt timer that falls due first ends the sleep for the dispatcher.
            if (timeoutMs > 0) wakeAt = std::min(wakeAt, now + std::chrono::milliseconds(timeoutMs));
            const std::chrono::nanoseconds untilWake = wakeAt - now;
            const auto left = std::max(untilWake, std::chrono::nanoseconds(0)).count();
            const timespec rest{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
            if (!lineAwaited) quietLines(count);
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
    // The lines' input leaves this sleep's poll; what the port's writes still wait for stays in it.
    void quietLines(gint count) {
        const std::vector<int>& lines = LineInput::descriptors();
        if (lines.empty()) return;
        for (gint i = 0; i < count; ++i) {
            GPollFD& fd = fds_[static_cast<std::size_t>(i)];
            if (std::find(lines.begin(), lines.end(), fd.fd) == lines.end()) continue;
            fd.events &= static_cast<gushort>(~(G_IO_IN | G_IO_PRI));
            // A poll reports a hang-up even unasked: an entry without output to wait for goes.
            if ((fd.events & G_IO_OUT) == 0) fd.fd = -1;
        }
    }

    GMainContext* context_;
    std::vector<GPollFD> fds_;
};

}  // namespace

std::unique_ptr<DispatcherSleep> dispatcherSleep() {
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher == nullptr || !dispatcher->inherits("QEventDispatcherGlib")) return nullptr;
    return std::make_unique<GlibSleep>();
}

}  // namespace vemro::ui
