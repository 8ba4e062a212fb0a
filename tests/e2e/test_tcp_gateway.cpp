// The gateway port over TCP: against loopback peers (bytes on the wire, refused, silent and unreachable
// gateways, bad addresses) and against vemro-modsim behind a real gateway (ser2net), whose transcript
// must show the same polls in the same order and pacing as on the pseudo-terminal itself.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/bus/PortSession.h"
#include "core/bus/SerialLink.h"
#include "support/Gateway.h"
#include "support/SimulatedPlant.h"
#include "gui/toolkit/QtPump.h"
#include "gui/toolkit/QtSerialPort.h"
#include "gui/toolkit/TcpGatewayPort.h"

using vemro::PortError;
using vemro::Readiness;
using vemro::ui::QtPump;
using vemro::ui::TcpGatewayPort;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(PortError)

namespace vemro {
// Lets a failed comparison name the error.
char* toString(PortError e) { return qstrdup(QByteArray::number(static_cast<int>(e))); }
char* toString(Readiness r) { return qstrdup(QByteArray::number(static_cast<int>(r))); }
}  // namespace vemro

namespace {

// A connection time-out of `ms`.
std::function<std::chrono::milliseconds()> timeout(std::chrono::milliseconds ms) {
    return [ms] { return ms; };
}
// Far beyond any connection on this machine: only a hang guard for the waits that must not run out.
const auto kGenerous = timeout(20s);

// Everything `fd` brings, waiting up to `quietMs` for more after the last byte.
std::string receiveAll(int fd, int quietMs = 50) {
    std::string received;
    char buffer[256];
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, quietMs) > 0 && (p.revents & POLLIN)) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        received.append(buffer, static_cast<std::size_t>(n));
    }
    return received;
}

// The connection the listener took for the port, waiting for it as long as the kernel needs.
int acceptedPeer(const vemro::test::LoopbackListener& listener) {
    pollfd p{listener.fd(), POLLIN, 0};
    if (::poll(&p, 1, 20000) <= 0) return -1;
    return listener.acceptOne();
}

// The polls of one cycle of the seed settings, in the program's order.
const std::vector<std::string> kCycle = {"1: tempbrenner", "1: tempkessel", "2: tempraum"};

// A cycle as the program runs it: one session, each query sent and its answer awaited. The answers,
// empty where none came.
std::vector<std::string> runCycle(vemro::SharedPort& shared, vemro::Pump& pump, PortError* opened = nullptr) {
    std::vector<std::string> answers;
    vemro::PortSession session = shared.open(1, true);
    if (opened) *opened = session.error();
    if (!session) return answers;
    for (const std::string& query : kCycle) {
        (void)vemro::SendCommand(session.port(), pump, query);
        answers.push_back(vemro::ReceiveAnswer(session.port(), pump));
    }
    return answers;
}

struct Poll {
    double ms;
    std::string text;
};

// The messages the simulator received, from its transcript.
std::vector<Poll> polls(const QString& transcript) {
    std::vector<Poll> result;
    QFile file(transcript);
    if (!file.open(QIODevice::ReadOnly)) return result;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() >= 3 && fields[1] == "RX")
            result.push_back({fields[0].toDouble(), line.mid(line.indexOf("RX ") + 3).toStdString()});
    }
    return result;
}

// Pumps between a query's arrival and the next one's: the tail of its command, the lead of the answer,
// and the next command's lead and characters (the module's own answer time comes on top).
std::int64_t pumpsBefore(const std::string& next) {
    return vemro::kSendTailPumps + vemro::kReceiveLeadPumps + vemro::kSendLeadPumps +
           vemro::kPumpsPerCharacter * static_cast<std::int64_t>(next.size());
}

}  // namespace

class TestTcpGateway : public QObject {
    Q_OBJECT

private slots:
    void aCharacterLeavesBeforeTheNextIsWritten_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("ipv6");
        QTest::newRow("IPv4 address") << "127.0.0.1" << false;
        QTest::newRow("IPv6 address") << "::1" << true;
        QTest::newRow("host name") << "localhost" << false;
    }
    void aCharacterLeavesBeforeTheNextIsWritten() {
        QFETCH(QString, host);
        QFETCH(bool, ipv6);
        vemro::test::LoopbackListener listener(ipv6, 4);
        if (ipv6 && !listener.ok()) QSKIP("no IPv6 loopback on this machine");
        QVERIFY(listener.ok());
        TcpGatewayPort port(host.toStdString(), listener.port(), kGenerous);
        QCOMPARE(port.open(), PortError::None);
        QVERIFY(port.isOpen());
        const int peer = acceptedPeer(listener);
        QVERIFY(peer >= 0);
        // Written without any pump in between, each byte is on the wire before the next is written: no
        // byte waits for an acknowledgement or for more to fill a segment.
        for (char c : std::string("\r1: x\xE4")) {
            QCOMPARE(port.write(std::string(1, c)), PortError::None);
            QCOMPARE(receiveAll(peer, 20), std::string(1, c));
        }
        ::close(peer);
    }

    void answersArriveThroughPumps() {
        vemro::test::LoopbackListener listener(false, 4);
        QVERIFY(listener.ok());
        TcpGatewayPort port("127.0.0.1", listener.port(), kGenerous);
        QCOMPARE(port.open(), PortError::None);
        const int peer = acceptedPeer(listener);
        QVERIFY(peer >= 0);
        QCOMPARE(port.readiness(), Readiness::Idle);
        // Bytes that were there before the command are no answer to it.
        QCOMPARE(::send(peer, "stale\r", 6, 0), ssize_t(6));
        QTRY_COMPARE(port.readiness(), Readiness::Ready);
        QtPump pump(1);
        QVERIFY(vemro::SendCommand(port, pump, "2: tempraum"));
        QCOMPARE(receiveAll(peer), std::string("\r2: tempraum\r"));
        QCOMPARE(::send(peer, "21", 2, 0), ssize_t(2));
        QObject context;
        QTimer::singleShot(30, &context, [peer] { (void)::send(peer, ".5\r", 3, 0); });
        QCOMPARE(vemro::ReceiveAnswer(port, pump), std::string("21.5\r"));
        ::close(peer);
    }

    void refusedAndBadAddressesFailToOpen_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");  // -1: a loopback port nothing listens on
        QTest::newRow("refused on 127.0.0.1") << "127.0.0.1" << -1;
        QTest::newRow("refused on localhost") << "localhost" << -1;
        QTest::newRow("port 0") << "127.0.0.1" << 0;
        // Names no resolver is asked about: Qt refuses them before any lookup.
        QTest::newRow("empty host") << "" << -1;
        QTest::newRow("empty label") << "gateway..local" << -1;
        QTest::newRow("blank in the name") << "gate way" << -1;
    }
    void refusedAndBadAddressesFailToOpen() {
        QFETCH(QString, host);
        QFETCH(int, port);
        const std::uint16_t number = port < 0 ? vemro::test::freeLoopbackPort() : static_cast<std::uint16_t>(port);
        TcpGatewayPort com(host.toStdString(), number, kGenerous);
        for (int attempt = 0; attempt < 2; ++attempt) {
            const PortError error = com.open();
            QVERIFY2(error == PortError::NoDevice || error == PortError::Io, QByteArray::number(int(error)));
            QVERIFY(!com.isOpen());
            QCOMPARE(com.close(), PortError::NotOpen);
            std::string received = "x";
            QCOMPARE(com.read(received), PortError::NotOpen);
            QCOMPARE(received, std::string());
            QCOMPARE(com.write("\r"), PortError::NotOpen);
            QCOMPARE(com.setCommPort(3), PortError::None);
        }
    }

    // A gateway whose queue is full takes no connection: opening gives up after its time-out, and the
    // window's events are handled all the while.
    void unreachableGatewayTimesOutWithEventsHandled() {
        vemro::test::LoopbackListener listener(false, 0);
        QVERIFY(listener.ok());
        const int queued = listener.connectOnce();
        QVERIFY(queued >= 0);
        TcpGatewayPort port("127.0.0.1", listener.port(), timeout(300ms));
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(10);
        QElapsedTimer took;
        took.start();
        const PortError error = port.open();
        if (error == PortError::None) {
            ::close(queued);
            QSKIP("this system takes connections beyond a full queue");
        }
        QCOMPARE(error, PortError::NoDevice);
        QVERIFY(took.elapsed() >= 300);
        QVERIFY2(ticks > 0, "no event was handled while connecting");
        QVERIFY(!port.isOpen());
        QCOMPARE(port.readiness(), Readiness::Ready);
        ::close(queued);
    }

    // The port object may go while its own open() waits (its owner destroyed by an event handled then).
    void portDestroyedWhileConnecting() {
        vemro::test::LoopbackListener listener(false, 0);
        QVERIFY(listener.ok());
        const int queued = listener.connectOnce();
        QVERIFY(queued >= 0);
        auto* port = new TcpGatewayPort("127.0.0.1", listener.port(), kGenerous);
        QObject context;
        QTimer::singleShot(50, &context, [&port] {
            delete port;
            port = nullptr;
        });
        TcpGatewayPort* opening = port;
        const PortError error = opening->open();
        if (port != nullptr) {
            delete port;
            ::close(queued);
            QSKIP("this system takes connections beyond a full queue");
        }
        QCOMPARE(error, PortError::Io);
        ::close(queued);
    }

    // Accepted and never answered: the port opens, commands go out, answers time out as for a silent
    // module, and the window's events are handled meanwhile.
    void silentGatewayTimesOutLikeASilentModule() {
        vemro::test::LoopbackListener listener(false, 4);
        QVERIFY(listener.ok());
        TcpGatewayPort port("127.0.0.1", listener.port(), kGenerous);
        QCOMPARE(port.open(), PortError::None);
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(10);
        QtPump pump(1);  // time-out after about 100 ms
        QVERIFY(vemro::SendCommand(port, pump, "2: tempraum"));
        QCOMPARE(vemro::ReceiveAnswer(port, pump), std::string());
        QVERIFY2(ticks > 0, "no event was handled while waiting");
        QVERIFY(port.isOpen());
        QCOMPARE(port.close(), PortError::None);
    }

    // The gateway ends the connection: the port fails as for a vanished device until it is reopened.
    void gatewayEndingTheConnectionIsADeviceGone() {
        vemro::test::LoopbackListener listener(false, 4);
        QVERIFY(listener.ok());
        TcpGatewayPort port("127.0.0.1", listener.port(), kGenerous);
        QCOMPARE(port.open(), PortError::None);
        QCOMPARE(port.setCommPort(2), PortError::AlreadyOpen);
        QCOMPARE(port.open(), PortError::AlreadyOpen);
        const int peer = acceptedPeer(listener);
        QVERIFY(peer >= 0);
        ::close(peer);
        QTRY_COMPARE(port.readiness(), Readiness::Ready);
        std::string received;
        QCOMPARE(port.read(received), PortError::DeviceGone);
        QCOMPARE(port.write("\r"), PortError::DeviceGone);
        QCOMPARE(port.discardInput(), PortError::DeviceGone);
        QVERIFY(!port.isOpen());
        QCOMPARE(port.close(), PortError::None);
        QCOMPARE(port.open(), PortError::None);
        const int again = acceptedPeer(listener);
        QVERIFY(again >= 0);
        QCOMPARE(port.write("\r"), PortError::None);
        QCOMPARE(receiveAll(again), std::string("\r"));
        ::close(again);
    }

    void connectTimeoutIsOneIntervalAtMostTheLimit_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("ms");
        QTest::newRow("no interval") << 0 << 3000;
        QTest::newRow("1 s") << 1 << 1000;
        QTest::newRow("2 s") << 2 << 2000;
        QTest::newRow("3 s") << 3 << 3000;
        QTest::newRow("32 s") << 32 << 3000;
    }
    void connectTimeoutIsOneIntervalAtMostTheLimit() {
        QFETCH(int, seconds);
        QFETCH(int, ms);
        QCOMPARE(vemro::ui::gatewayConnectTimeout(static_cast<std::int16_t>(seconds)).count(), ms);
    }

    // Cycles through ser2net and straight on the pseudo-terminal: the same polls in the same order, each
    // gap as long as its pumps, and the gaps in the same proportion.
    void throughTheGatewayPollsAsOnThePty() {
        QString failure;
        // The proportion of the gaps is timing: a machine too busy to keep it gets another run.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            failure = pacingRun();
            if (failure.isEmpty() || !failure.startsWith("proportion")) break;
            qInfo("attempt %d: %s", attempt, qPrintable(failure));
        }
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // ser2net killed in the middle of a cycle: the rest of the cycle goes unanswered, the next opening is
    // refused, and once the gateway is back the cycles answer again.
    void gatewayKilledMidCycle() {
        QTemporaryDir dir;
        const QString transcript = dir.filePath("transcript.txt");
        vemro::test::SimulatedPlant plant(
            {"--heater-address", "1", "--controller-address", "2", "--running", "--transcript", transcript});
        QVERIFY(!plant.device().isEmpty());
        vemro::test::Gateway gateway(plant.device());
        QVERIFY2(gateway.ok(), "the gateway did not start");
        TcpGatewayPort port("127.0.0.1", gateway.port(), kGenerous);
        vemro::SharedPort shared(port);
        QtPump pump(2);
        QCOMPARE(runCycle(shared, pump).size(), kCycle.size());
        const std::size_t before = polls(transcript).size();
        // Killed as soon as the simulator has the cycle's first query.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (polls(transcript).size() > before) {
                watch.stop();
                gateway.kill();
            }
        });
        watch.start(1);
        const std::vector<std::string> answers = runCycle(shared, pump);
        QCOMPARE(answers.size(), kCycle.size());
        QCOMPARE(answers.back(), std::string());
        QVERIFY(!shared.held());
        PortError opened = PortError::None;
        QVERIFY(runCycle(shared, pump, &opened).empty());
        QCOMPARE(opened, PortError::NoDevice);
        QVERIFY(gateway.restart());
        const std::vector<std::string> back = runCycle(shared, pump, &opened);
        QCOMPARE(opened, PortError::None);
        QCOMPARE(back.size(), kCycle.size());
        for (const std::string& answer : back) QVERIFY2(!answer.empty(), "no answer after the gateway came back");
    }

private:
    // One run of five cycles each way; an empty text when all held.
    QString pacingRun() {
        constexpr int kQuantumUs = 10;
        constexpr int kCycles = 5;
        QTemporaryDir dir;
        const auto cycles = [&](vemro::SerialPort& port, const QString& transcript) -> QString {
            vemro::SharedPort shared(port);
            QtPump pump(kQuantumUs);
            for (int c = 0; c < kCycles; ++c) {
                const std::vector<std::string> answers = runCycle(shared, pump);
                if (answers.size() != kCycle.size()) return "cycle " + QString::number(c) + " did not open";
                for (const std::string& answer : answers) {
                    if (answer.empty()) return "a poll of cycle " + QString::number(c) + " went unanswered";
                }
                vemro::pumpTimes(pump, 20000);
            }
            return polls(transcript).size() == kCycles * kCycle.size() ? QString() : "missing polls in " + transcript;
        };
        const QString ptyTranscript = dir.filePath("pty.txt");
        const QString tcpTranscript = dir.filePath("tcp.txt");
        {
            vemro::test::SimulatedPlant plant(
                {"--heater-address", "1", "--controller-address", "2", "--transcript", ptyTranscript});
            if (plant.device().isEmpty()) return "no simulator";
            vemro::ui::QtSerialPort port;
            port.setDeviceMap({{1, plant.device().toStdString()}}, {});
            if (const QString f = cycles(port, ptyTranscript); !f.isEmpty()) return "pty: " + f;
        }
        {
            vemro::test::SimulatedPlant plant(
                {"--heater-address", "1", "--controller-address", "2", "--transcript", tcpTranscript});
            if (plant.device().isEmpty()) return "no simulator";
            vemro::test::Gateway gateway(plant.device());
            if (!gateway.ok()) return "the gateway did not start";
            TcpGatewayPort port("127.0.0.1", gateway.port(), kGenerous);
            if (const QString f = cycles(port, tcpTranscript); !f.isEmpty()) return "gateway: " + f;
        }
        const std::vector<Poll> pty = polls(ptyTranscript);
        const std::vector<Poll> tcp = polls(tcpTranscript);
        double ratio[2] = {};
        for (int run = 0; run < 2; ++run) {
            const std::vector<Poll>& p = run == 0 ? pty : tcp;
            double first = 0;
            double second = 0;
            for (std::size_t i = 0; i < p.size(); ++i) {
                if (p[i].text != kCycle[i % kCycle.size()]) return "poll " + QString::number(i) + " out of order";
                if (i % kCycle.size() == 0) continue;
                const double gap = p[i].ms - p[i - 1].ms;
                // No wait ends before its pumps (the schedule may start up to 2 ms back).
                const double least = static_cast<double>(pumpsBefore(p[i].text) * kQuantumUs) / 1000.0 - 4 * 2.0;
                if (gap < least)
                    return QStringLiteral("gap of %1 ms before poll %2, its pumps take %3 ms")
                        .arg(gap)
                        .arg(i)
                        .arg(least);
                (i % kCycle.size() == 1 ? first : second) += gap;
            }
            ratio[run] = first / second;
        }
        qInfo("gap proportion: pty %.3f, gateway %.3f", ratio[0], ratio[1]);
        if (std::abs(ratio[1] - ratio[0]) > 0.1 * ratio[0])
            return QStringLiteral("proportion of the gaps: pty %1, gateway %2").arg(ratio[0]).arg(ratio[1]);
        return {};
    }
};

QTEST_MAIN(TestTcpGateway)
#include "test_tcp_gateway.moc"
