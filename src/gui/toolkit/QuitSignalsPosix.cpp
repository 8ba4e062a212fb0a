// SIGTERM, SIGINT and SIGHUP through a self-pipe into the event loop.
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <tuple>
#include <fcntl.h>
#include <unistd.h>

#include "gui/toolkit/QuitSignals.h"

namespace vemro::ui {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int writeEnd = -1;
volatile std::sig_atomic_t requested = 0;
// A signal the program was started with ignored stays ignored: `nohup` asked so for SIGHUP, a
// shell's background job for SIGINT.
bool handled[std::size(kSignals)] = {};

// The second request ends the process at once with the shell's code for that signal, flushing nothing
// further: the log's rows on disk are whole already (each goes out in one write), a settings save cut
// short leaves the old file (its temporary file is removed by the next save), and a transfer stops
// where it is, so the module may keep part of the edit: the user asked twice.
void onSignal(int signo) {
    if (requested) ::_exit(128 + signo);
    requested = 1;
    const int saved = errno;
    const char byte = 1;
    // The pipe never blocks: a write that fails finds it full of wake-ups already, and `requested`
    // holds the request either way.
    std::ignore = ::write(writeEnd, &byte, 1);
    errno = saved;
}

void setHandlers(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    // The three are one request: none interrupts the handler of another. Calls the signal lands in
    // go on as if nothing had happened.
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) sigaddset(&action.sa_mask, s);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (handled[i]) sigaction(kSignals[i], &action, nullptr);
    }
}

}  // namespace

struct QuitSignals::Platform {
    int fds[2] = {-1, -1};
    QSocketNotifier* notifier = nullptr;
};

QuitSignals::QuitSignals(std::function<void()> quit) : platform_(std::make_unique<Platform>()) {
    if (::pipe2(platform_->fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    writeEnd = platform_->fds[1];
    platform_->notifier = new QSocketNotifier(platform_->fds[0], QSocketNotifier::Read);
    QObject::connect(platform_->notifier, &QSocketNotifier::activated, platform_->notifier,
                     [fd = platform_->fds[0], quit = std::move(quit)] {
                         char bytes[8];
                         while (::read(fd, bytes, sizeof bytes) > 0) {
                         }
                         quit();
                     });
    // What the program writes to its standard streams while it ends (the unattended messages) must not
    // end it when their reader, a pipe to a terminal's program, has gone with the terminal.
    std::signal(SIGPIPE, SIG_IGN);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction before {};
        handled[i] = sigaction(kSignals[i], nullptr, &before) == 0 && before.sa_handler != SIG_IGN;
    }
    setHandlers(onSignal);
}

QuitSignals::~QuitSignals() {
    if (!platform_->notifier) return;
    setHandlers(SIG_DFL);
    delete platform_->notifier;
    writeEnd = -1;
    ::close(platform_->fds[0]);
    ::close(platform_->fds[1]);
}

void QuitSignals::ended() {}

}  // namespace vemro::ui
