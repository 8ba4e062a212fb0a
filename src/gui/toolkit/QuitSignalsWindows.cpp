// The console's control events and the session's end, brought into the event loop.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <atomic>

#include "gui/toolkit/QuitSignals.h"

namespace vemro::ui {

namespace {

// The code Windows gives a process that Ctrl+C has ended.
constexpr UINT kEndedAtOnce = 0xC000013A;

std::atomic<int> consoleRequests{0};
std::atomic<bool> endDone{false};
HANDLE endedEvent = nullptr;
QObject* receiver = nullptr;
std::function<void()>* quitCall = nullptr;

void postQuit() {
    QMetaObject::invokeMethod(
        receiver, [] { (*quitCall)(); }, Qt::QueuedConnection);
}

// Runs on a thread of its own that the system starts for each event.
BOOL WINAPI onConsoleEvent(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: break;
        default: return FALSE;
    }
    // A second request ends the process at once, flushing nothing further: the log's rows on disk are
    // whole already, a settings save cut short leaves the old file (its temporary file is removed by
    // the next save), and a transfer stops where it is, so the module may keep part of the edit: the
    // user asked twice.
    if (consoleRequests.fetch_add(1) > 0) ::TerminateProcess(::GetCurrentProcess(), kEndedAtOnce);
    postQuit();
    if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) return TRUE;
    // When the handler of a close, log-off or shut-down returns, the system ends the process: it returns
    // once the program has done its end, or the system ends the process at its own time-out.
    ::WaitForSingleObject(endedEvent, INFINITE);
    return TRUE;
}

// WM_QUERYENDSESSION and WM_ENDSESSION come to every top-level window. The first query starts the end
// (unless a console request has already) and lets the session go on; the end of the session then waits
// in the event loop until the program has done its end, since the system may end the process as soon
// as WM_ENDSESSION has been answered. A session whose end was cancelled finds the program ending all
// the same, as it was asked to.
class SessionEndFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override {
        if (eventType != "windows_generic_MSG") return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message != WM_QUERYENDSESSION && msg->message != WM_ENDSESSION) return false;
        if (!started_) {
            started_ = true;
            if (consoleRequests.fetch_add(1) == 0) postQuit();
        }
        if (msg->message == WM_QUERYENDSESSION) {
            *result = TRUE;
            return true;
        }
        while (!endDone.load()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        *result = 0;
        return true;
    }

private:
    bool started_ = false;
};

}  // namespace

struct QuitSignals::Platform {
    std::function<void()> quit;
    QObject receiver;
    SessionEndFilter filter;
};

QuitSignals::QuitSignals(std::function<void()> quit) : platform_(std::make_unique<Platform>()) {
    platform_->quit = std::move(quit);
    quitCall = &platform_->quit;
    receiver = &platform_->receiver;
    endedEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    QCoreApplication::instance()->installNativeEventFilter(&platform_->filter);
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

QuitSignals::~QuitSignals() {
    ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    QCoreApplication::instance()->removeNativeEventFilter(&platform_->filter);
    // A console event's thread that waits for the end is let go: the program has ended.
    ended();
}

void QuitSignals::ended() {
    endDone.store(true);
    if (endedEvent) ::SetEvent(endedEvent);
}

}  // namespace vemro::ui
