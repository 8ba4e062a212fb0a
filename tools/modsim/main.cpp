// vemro-modsim: the heater and controller modules, simulated on a pseudo-terminal (see --help).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Options.h"
#include "Simulator.h"

namespace {

// Turns a signal into something poll() can wait for: the handler writes to [1], and run() watches
// [0].
int stopPipe[2] = {-1, -1};

void onStopSignal(int) {
    // A handler may only call async-signal-safe functions, and write() is one. A failure because
    // the pipe is full does not matter, as the pipe is then readable already.
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(stopPipe[1], &byte, 1);
}

bool installStopSignals() {
    if (pipe(stopPipe) != 0) return false;
    for (int fd : stopPipe) {
        // Non-blocking, so that the handler can never hang on a full pipe.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // These signals end run() instead of the process, so main() returns normally and the
    // simulator's destructor removes the control FIFO.
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
    // A reader of stdout that went away must not kill us when a reopen prints a new path.
    signal(SIGPIPE, SIG_IGN);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vemro::modsim;
    const ParsedOptions parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "vemro-modsim: %s (see --help)\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(helpText().c_str(), stdout);
        return 0;
    }
    const Addresses addresses = resolveAddresses(parsed.options);
    if (!addresses.error.empty()) {
        std::fprintf(stderr, "vemro-modsim: %s\n", addresses.error.c_str());
        return 2;
    }
    if (!installStopSignals()) {
        std::perror("vemro-modsim: pipe");
        return 1;
    }
    Simulator simulator(parsed.options, addresses, stdout);
    // Failures while starting give exit status 1, wrong options or addresses 2.
    if (const std::string error = simulator.start(); !error.empty()) {
        std::fprintf(stderr, "vemro-modsim: %s\n", error.c_str());
        return 1;
    }
    simulator.run(stopPipe[0]);
    return 0;
}
