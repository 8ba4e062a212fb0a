// faults_driver_program as a child process that ends with the test: its lines on stdout, a kill without
// warning, and a file-size limit set on it from outside, as `ulimit -f` or a service's limit sets one.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

#include "support/EndsWithTest.h"

namespace vemro::test {

// The driver with `arguments`; killed with SIGKILL by kill() or at the latest on destruction. It starts
// with the signal of a write beyond a file-size limit at its default action (the end of the process),
// as a shell leaves it, unless the driver itself changes that; with `fileSizeLimit`, every file it
// writes may grow to that many bytes from the start.
class Driver {
public:
    explicit Driver(const QStringList& arguments, std::optional<rlim_t> fileSizeLimit = std::nullopt) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const pid_t test = ::getpid();
        process_.setChildProcessModifier([fileSizeLimit, test] {
            endWithParent(test);
            ::signal(SIGXFSZ, SIG_DFL);
            if (fileSizeLimit) setFileSizeLimit(0, *fileSizeLimit);
        });
        process_.start(QStringLiteral(VEMRO_FAULTS_DRIVER_PROGRAM), arguments);
    }
    ~Driver() { kill(); }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // The next line it printed; empty when none came within the time-out or it ended.
    QString nextLine() {
        QElapsedTimer waited;
        waited.start();
        while (!process_.canReadLine() && waited.elapsed() < 60000 && process_.state() != QProcess::NotRunning)
            process_.waitForReadyRead(100);
        return process_.canReadLine() ? QString::fromLatin1(process_.readLine()).trimmed() : QString();
    }
    // SIGKILL at once: no handler, no clean-up of its own runs.
    void kill() {
        if (process_.state() == QProcess::NotRunning) return;
        ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
        process_.waitForFinished(30000);
    }
    // From now on, every file it writes may grow to `bytes`: a write that starts there or beyond fails.
    bool limitFileSize(rlim_t bytes) { return setFileSizeLimit(static_cast<pid_t>(process_.processId()), bytes); }
    bool running() const { return process_.state() == QProcess::Running; }
    bool killed() const { return process_.exitStatus() == QProcess::CrashExit; }
    // Waits for the end; how it ended, for a test's message: "exit <code>" or "signal <number>".
    QString end() {
        process_.waitForFinished(60000);
        if (process_.state() != QProcess::NotRunning) return QStringLiteral("still running");
        return process_.exitStatus() == QProcess::NormalExit ? QStringLiteral("exit %1").arg(process_.exitCode())
                                                             : QStringLiteral("signal %1").arg(process_.exitCode());
    }

private:
    // The soft limit of process `pid` (0: this one).
    static bool setFileSizeLimit(pid_t pid, rlim_t bytes) {
        rlimit limit{};
        if (::prlimit(pid, RLIMIT_FSIZE, nullptr, &limit) != 0) return false;
        limit.rlim_cur = bytes;
        return ::prlimit(pid, RLIMIT_FSIZE, &limit, nullptr) == 0;
    }

    QProcess process_;
};

}  // namespace vemro::test
