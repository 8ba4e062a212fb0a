// An RS485-to-Ethernet gateway for tests and benchmarks: ser2net (socat where it is missing) in raw TCP
// mode on a loopback port, bridging to a device; and loopback listeners that stand for gateways that
// refuse, never take a connection, or take it and stay quiet. Nothing here talks beyond this machine.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>
#include <cstdint>
#include <string>

#include "support/EndsWithTest.h"

namespace vemro::test {

// A TCP socket bound to a free port of 127.0.0.1 (or ::1), listening with `backlog` when asked.
class LoopbackListener {
public:
    explicit LoopbackListener(bool ipv6 = false, int backlog = -1) : ipv6_(ipv6) {
        fd_ = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return;
        sockaddr_storage address{};
        socklen_t size = 0;
        if (ipv6) {
            auto& a = reinterpret_cast<sockaddr_in6&>(address);
            a.sin6_family = AF_INET6;
            a.sin6_addr = in6addr_loopback;
            size = sizeof a;
        } else {
            auto& a = reinterpret_cast<sockaddr_in&>(address);
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            size = sizeof a;
        }
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
            (backlog >= 0 && ::listen(fd_, backlog) != 0)) {
            close();
            return;
        }
        port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                           : reinterpret_cast<sockaddr_in&>(address).sin_port);
    }
    ~LoopbackListener() { close(); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    bool ok() const { return fd_ >= 0 && port_ != 0; }
    std::uint16_t port() const { return port_; }
    int fd() const { return fd_; }
    // Connects a socket of this test to the listener, so that its queue is full; -1 when it failed.
    int connectOnce() const {
        const int s = ::socket(ipv6_ ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_storage address{};
        socklen_t size = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        if (s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&address), size) == 0) return s;
        if (s >= 0) ::close(s);
        return -1;
    }
    // The next connection the system has taken for the listener; -1 when there is none.
    int acceptOne() const { return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK); }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    bool ipv6_;
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// A port of 127.0.0.1 that nothing listens on now: bound once for its number and let go.
inline std::uint16_t freeLoopbackPort() { return LoopbackListener().port(); }

// True when some socket of this machine listens on TCP port `port` of 127.0.0.1 (state 0A of the
// system's table); looked up without connecting, so the gateway sees no connection.
inline bool listening(std::uint16_t port) {
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly)) return false;
    const QByteArray wanted = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields[1] == wanted && fields[3] == "0A") return true;
    }
    return false;
}

// ser2net in raw mode on 127.0.0.1:port(), bridging to `device` at 19200,N,8,1; socat where ser2net is
// missing. A new connection takes the line from an old one, as gateways do for a single client.
class Gateway {
public:
    explicit Gateway(QString device) : device_(std::move(device)) { start(); }
    ~Gateway() { stop(); }
    Gateway(const Gateway&) = delete;
    Gateway& operator=(const Gateway&) = delete;

    bool ok() const { return port_ != 0 && process_.state() == QProcess::Running; }
    std::uint16_t port() const { return port_; }
    QString entry() const { return QStringLiteral("tcp:127.0.0.1:%1").arg(port_); }
    QString tool() const { return process_.program(); }

    // The gateway dies at once (power cut, crash): its connections break, nothing takes new ones.
    void kill() {
        if (process_.state() == QProcess::NotRunning) return;
        ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
        process_.waitForFinished(10000);
    }
    // Back on the same port after kill().
    bool restart() {
        kill();
        return launch(port_);
    }

private:
    void start() {
        // Another program may take the free port between its lookup and the gateway's start: a new one.
        for (int attempt = 0; attempt < 5 && !ok(); ++attempt) {
            if (!launch(freeLoopbackPort())) stop();
        }
    }
    bool launch(std::uint16_t port) {
        port_ = port;
        const QString ser2net = QStandardPaths::findExecutable(QStringLiteral("ser2net"), {"/usr/sbin", "/usr/bin"});
        if (!ser2net.isEmpty()) {
            process_.setProgram(ser2net);
            process_.setArguments({"-n", "-u", "-Y", "connection: &gateway", "-Y",
                                   QStringLiteral("  accepter: tcp,127.0.0.1,%1").arg(port), "-Y",
                                   "  connector: serialdev," + device_ + ",19200n81,local", "-Y", "  options:", "-Y",
                                   "    kickolduser: true"});
        } else {
            process_.setProgram(QStandardPaths::findExecutable(QStringLiteral("socat")));
            process_.setArguments({QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork").arg(port),
                                   "FILE:" + device_ + ",raw,echo=0,b19200"});
        }
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        endWithTest(process_);
        process_.start();
        if (!process_.waitForStarted(20000)) return false;
        // Until the gateway listens or gives up; a hang guard only, far beyond any start seen.
        QElapsedTimer waited;
        waited.start();
        while (process_.state() == QProcess::Running && !listening(port) && waited.elapsed() < 20000) {
            QThread::msleep(5);
        }
        return process_.state() == QProcess::Running && listening(port);
    }
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(10000)) process_.kill();
        process_.waitForFinished(10000);
    }

    QString device_;
    QProcess process_;
    std::uint16_t port_ = 0;
};

}  // namespace vemro::test
