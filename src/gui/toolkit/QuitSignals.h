// The system's requests to end the program, brought into the event loop of the user-interface thread.
#pragma once

#include <functional>
#include <memory>

namespace vemro::ui {

// The requests: SIGTERM, SIGINT and SIGHUP on a POSIX system; on Windows the console's Ctrl+C,
// Ctrl+Break, close, log-off and shut-down events and the session's end (WM_QUERYENDSESSION,
// WM_ENDSESSION). One at a time, created after the QApplication and living until its event loop has
// returned.
class QuitSignals {
public:
    // From now on the first request runs `quit` in the event loop (inside whatever loop or pump runs
    // then, a modal box's or a wait's among them). A further request while the program ends ends the
    // process at once; the session's end does not count as one, it waits for ended().
    explicit QuitSignals(std::function<void()> quit);
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // The program has done its end: settings saved, log closed. The system's session may end now.
    void ended();

private:
    struct Platform;
    std::unique_ptr<Platform> platform_;
};

}  // namespace vemro::ui
