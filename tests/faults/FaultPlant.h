// vemro-modsim for the fault cases: a pseudo-terminal behind a link, a transcript and a control FIFO.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "support/SimulatedPlant.h"

namespace vemro::test {

// One line of the simulator's transcript.
struct Exchange {
    QString kind;  // "RX" a message received, "TX" an answer sent, "FLOOD", "CTL", "NOTE"
    QString text;  // "\r" for a carriage return, as the transcript writes it
};

// The heater answers at address 1, the controller at 2, whatever the settings file under test says.
class FaultPlant {
public:
    // Starts the simulator in `dir` with `faults`; device() is empty when it did not come up.
    FaultPlant(const std::string& dir, const QStringList& faults)
        : link_(dir + "/ttyVEMRO"),
          transcript_(dir + "/transcript.txt"),
          control_(dir + "/control"),
          plant_(QStringList{"--heater-address", "1", "--controller-address", "2", "--link",
                             QString::fromStdString(link_), "--transcript", QString::fromStdString(transcript_),
                             "--control", QString::fromStdString(control_)} +
                 faults),
          device_(plant_.device()) {}
    FaultPlant(const FaultPlant&) = delete;
    FaultPlant& operator=(const FaultPlant&) = delete;

    // The pseudo-terminal the link points to; after reopen() the new one.
    const QString& device() const { return device_; }
    const std::string& link() const { return link_; }

    // Sends a line to the control FIFO; the simulator carries it out a moment later.
    bool control(const std::string& command) const {
        const int fd = ::open(control_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        const std::string line = command + "\n";
        const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        ::close(fd);
        return ok;
    }

    // "reopen" and wait for the new device's line: the link points to it then.
    bool reopen() {
        if (!control("reopen")) return false;
        device_ = nextDevice();
        return !device_.isEmpty();
    }

    std::vector<Exchange> exchanges() const {
        QFile file(QString::fromStdString(transcript_));
        std::vector<Exchange> all;
        if (!file.open(QIODevice::ReadOnly)) return all;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const int kindStart = line.indexOf(' ') + 1;
            const int kindEnd = line.indexOf(' ', kindStart);
            if (kindStart <= 0 || kindEnd < 0) continue;
            all.push_back({QString::fromLatin1(line.mid(kindStart, kindEnd - kindStart)),
                           QString::fromLatin1(line.mid(kindEnd + 1))});
        }
        return all;
    }

    // The bytes a transcript text stands for: \r, \n, \\ and \xNN decoded.
    static QByteArray decoded(const QString& text) {
        const QByteArray in = text.toLatin1();
        QByteArray out;
        for (int i = 0; i < in.size(); ++i) {
            if (in[i] != '\\' || i + 1 >= in.size()) {
                out += in[i];
                continue;
            }
            const char next = in[++i];
            if (next == 'r') {
                out += '\r';
            } else if (next == 'n') {
                out += '\n';
            } else if (next == 'x' && i + 2 < in.size()) {
                out += static_cast<char>(in.mid(i + 1, 2).toInt(nullptr, 16));
                i += 2;
            } else {
                out += next;
            }
        }
        return out;
    }

    // The texts of the exchanges of `kind`, in order.
    static QStringList texts(const std::vector<Exchange>& exchanges, const char* kind) {
        QStringList out;
        for (const Exchange& e : exchanges)
            if (e.kind == QLatin1String(kind)) out << e.text;
        return out;
    }
    // The exchanges since the last call.
    std::vector<Exchange> takeNew() {
        std::vector<Exchange> all = exchanges();
        std::vector<Exchange> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(consumed_, all.size())),
                                    all.end());
        consumed_ = all.size();
        return fresh;
    }
    // The plant answered every message it received (so far as its transcript shows).
    bool answeredEveryMessage() const {
        const std::vector<Exchange> all = exchanges();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].kind == "RX" && (i + 1 == all.size() || all[i + 1].kind != "TX")) return false;
        return true;
    }
    // How many lines of `kind` the transcript holds in all.
    int count(const char* kind) const { return static_cast<int>(texts(exchanges(), kind).size()); }

private:
    QString nextDevice() {
        QProcess& process = plant_.process();
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 20000 && process.state() != QProcess::NotRunning) {
            if (process.canReadLine()) return QString::fromLocal8Bit(process.readLine()).trimmed();
            process.waitForReadyRead(100);
        }
        return {};
    }

    std::string link_;
    std::string transcript_;
    std::string control_;
    SimulatedPlant plant_;
    QString device_;
    std::size_t consumed_ = 0;
};

}  // namespace vemro::test
