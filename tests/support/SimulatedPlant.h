// vemro-modsim as a child process for tests and benchmarks; stopped when the object goes, killed when
// the test ends any other way.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include "support/EndsWithTest.h"

namespace vemro::test {

// Starts the simulator with `arguments` and waits for its first line, the pseudo-terminal it answers
// on; device() is empty when it did not start.
class SimulatedPlant {
public:
    explicit SimulatedPlant(const QStringList& arguments) {
        process_.setProgram(QStringLiteral(VEMRO_MODSIM_PATH));
        process_.setArguments(arguments);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        endWithTest(process_);
        process_.start();
        while (process_.state() != QProcess::NotRunning || process_.bytesAvailable() > 0) {
            if (process_.canReadLine()) {
                device_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
                break;
            }
            if (!process_.waitForReadyRead(20000)) break;
        }
    }
    // The usual start: the module addresses of a settings file, the device linked at `link`.
    SimulatedPlant(const QString& settingsFile, const QString& link, const QStringList& more = {})
        : SimulatedPlant(QStringList{"--settings", settingsFile, "--link", link} + more) {}
    ~SimulatedPlant() {
        process_.terminate();
        if (!process_.waitForFinished(10000)) process_.kill();
        process_.waitForFinished(10000);
    }
    SimulatedPlant(const SimulatedPlant&) = delete;
    SimulatedPlant& operator=(const SimulatedPlant&) = delete;

    const QString& device() const { return device_; }
    bool running() const { return process_.state() == QProcess::Running; }
    QProcess& process() { return process_; }

private:
    QProcess process_;
    QString device_;
};

}  // namespace vemro::test
