// The QSerialPort-backed port on a pseudo-terminal: bytes on the line, answers, failures, device gone.
#include <QObject>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "core/bus/CommandLanguage.h"
#include "core/bus/PortSession.h"
#include "core/bus/SerialLink.h"
#include "support/EndsWithTest.h"
#include "support/RawPty.h"
#include "support/SimulatedPlant.h"
#include "gui/toolkit/QtPump.h"
#include "gui/toolkit/QtSerialPort.h"

using vemro::PortError;
using vemro::ui::QtPump;
using vemro::ui::QtSerialPort;

Q_DECLARE_METATYPE(PortError)
Q_DECLARE_METATYPE(vemro::Readiness)

namespace vemro {
// Lets a failed comparison name the error.
char* toString(PortError e) { return qstrdup(QByteArray::number(static_cast<int>(e))); }
char* toString(Readiness r) { return qstrdup(QByteArray::number(static_cast<int>(r))); }
}  // namespace vemro
Q_DECLARE_METATYPE(QSerialPort::SerialPortError)

namespace {

constexpr std::int16_t kCom = 7;

// The other end of the line: the master side of a raw pseudo-terminal.
class PtyPeer : public vemro::test::RawPty {
public:
    void send(const std::string& bytes) const {
        QCOMPARE(::write(master(), bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Everything that has arrived, waiting up to `quietMs` for more after the last byte.
    std::string receive(int quietMs = 50) const {
        std::string received;
        char buffer[256];
        pollfd fd{master(), POLLIN, 0};
        while (poll(&fd, 1, quietMs) > 0 && (fd.revents & POLLIN)) {
            const ssize_t n = ::read(master(), buffer, sizeof buffer);
            if (n <= 0) break;
            received.append(buffer, static_cast<std::size_t>(n));
        }
        return received;
    }
};

// A port whose COM number leads to the peer's slave end.
void mapToPeer(QtSerialPort& port, const PtyPeer& peer) {
    port.setDeviceMap({{kCom, peer.slavePath()}}, {});
    QCOMPARE(port.setCommPort(kCom), PortError::None);
}

}  // namespace

class TestSerialPort : public QObject {
    Q_OBJECT

private slots:
    void sendCommandPutsTheFramedCommandOnTheLine_data() {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("empty") << QByteArray() << QByteArray("\r\r");
        QTest::newRow("four characters") << QByteArray("1: x") << QByteArray("\r1: x\r");
        QTest::newRow("query") << QByteArray("2: tempraum") << QByteArray("\r2: tempraum\r");
        QTest::newRow("8-bit byte") << QByteArray("1: \xE4") << QByteArray("\r1: \xE4\r");
    }
    void sendCommandPutsTheFramedCommandOnTheLine() {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, line);
        PtyPeer peer;
        QVERIFY(peer.ok());
        QtSerialPort port;
        mapToPeer(port, peer);
        QCOMPARE(port.open(), PortError::None);
        QtPump pump(1);
        QVERIFY(vemro::SendCommand(port, pump, command.toStdString()));
        QCOMPARE(QByteArray::fromStdString(peer.receive()), line);
    }

    void eachCharacterLeavesBeforeTheNextIsWritten() {
        PtyPeer peer;
        QVERIFY(peer.ok());
        QtSerialPort port;
        mapToPeer(port, peer);
        QCOMPARE(port.open(), PortError::None);
        // Written without any pump in between, the bytes still reach the line one by one, in order.
        for (char c : std::string("\r1: x")) {
            QCOMPARE(port.write(std::string(1, c)), PortError::None);
            QCOMPARE(peer.receive(20), std::string(1, c));
        }
    }

    void receiveAnswerCollectsUntilCarriageReturn_data() {
        QTest::addColumn<QStringList>("chunks");  // "ms:text"; 0 ms = waiting before the call
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("one read with text after CR") << QStringList{"0:21\r5"} << QByteArray("21\r5");
        QTest::newRow("split over reads") << QStringList{"20:2", "40:1", "60:\r"} << QByteArray("21\r");
        QTest::newRow("answer begun before the call") << QStringList{"0:2", "30:1\r"} << QByteArray("21\r");
        QTest::newRow("silent module") << QStringList{} << QByteArray();
        QTest::newRow("no carriage return") << QStringList{"10:21"} << QByteArray();
    }
    void receiveAnswerCollectsUntilCarriageReturn() {
        QFETCH(QStringList, chunks);
        QFETCH(QByteArray, answer);
        PtyPeer peer;
        QVERIFY(peer.ok());
        QtSerialPort port;
        mapToPeer(port, peer);
        QCOMPARE(port.open(), PortError::None);
        QObject context;
        for (const QString& chunk : chunks) {
            const int ms = chunk.section(':', 0, 0).toInt();
            const std::string text = chunk.section(':', 1).toStdString();
            if (ms == 0)
                peer.send(text);
            else
                QTimer::singleShot(ms, &context, [&peer, text] { peer.send(text); });
        }
        QtPump pump(1);  // time-out after about 100 ms
        QCOMPARE(QByteArray::fromStdString(vemro::ReceiveAnswer(port, pump)), answer);
    }

    // What the line holds before a command has gone out, in the device or already in the port's own
    // buffer, and what arrives while it goes out, never starts the exchange's answer.
    void staleBytesNeverStartAnExchange_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("waiting in the device") << "device";
        QTest::newRow("taken into the port's buffer") << "buffer";
        QTest::newRow("arriving while the command goes out") << "sending";
    }
    void staleBytesNeverStartAnExchange() {
        QFETCH(QString, where);
        PtyPeer peer;
        QVERIFY(peer.ok());
        QtSerialPort port;
        mapToPeer(port, peer);
        QCOMPARE(port.open(), PortError::None);
        QtPump pump(20);  // the command "1: x" takes 200 ms to go out
        QObject context;
        if (where == "sending") {
            QTimer::singleShot(40, &context, [&peer] { peer.send("19.5\r"); });
        } else {
            peer.send("19.5\r");
            if (where == "buffer") QTRY_COMPARE(port.readiness(), vemro::Readiness::Ready);
        }
        QVERIFY(vemro::SendCommand(port, pump, "1: x"));
        QCOMPARE(QByteArray::fromStdString(peer.receive()), QByteArray("\r1: x\r"));
        peer.send("21\r");
        QCOMPARE(QByteArray::fromStdString(vemro::ReceiveAnswer(port, pump)), QByteArray("21\r"));
    }

    // A module that sends its answer one byte at a time (vemro-modsim --trickle): an answer is taken
    // whole or missed, and the tail of a cut one never becomes the answer to the retry.
    void tricklingModuleGivesWholeAnswersOrNone_data() {
        QTest::addColumn<QString>("seconds");  // between the bytes
        QTest::addColumn<bool>("inTime");      // the five bytes of "18.0\r" arrive before the time-out
        QTest::newRow("a byte every 0.4 s") << "0.4" << false;
        QTest::newRow("a byte every 0.1 s") << "0.1" << true;
    }
    void tricklingModuleGivesWholeAnswersOrNone() {
        QFETCH(QString, seconds);
        QFETCH(bool, inTime);
        // A plant this slow keeps the room at its starting 18.0 degrees for the whole test.
        vemro::test::SimulatedPlant plant(
            {"--heater-address", "1", "--controller-address", "2", "--speed", "0.001", "--trickle", seconds});
        QVERIFY(!plant.device().isEmpty());
        QtSerialPort com;
        com.setDeviceMap({{kCom, plant.device().toStdString()}}, {});
        QCOMPARE(com.setSettings("19200,N,8,1"), PortError::None);
        QCOMPARE(com.setCommPort(kCom), PortError::None);
        QCOMPARE(com.open(), PortError::None);
        QtPump pump;  // the default pace: an answer is given up about a second after its command
        int whole = 0;
        for (int exchange = 1; exchange <= 3; ++exchange) {
            QVERIFY(vemro::SendCommand(com, pump, "2: tempraum"));
            const std::string answer = vemro::ReceiveAnswer(com, pump);
            // A machine stalled for over a second may still see a slow answer whole; never a part.
            if (!answer.empty()) QCOMPARE(QByteArray::fromStdString(answer), QByteArray("18.0\r"));
            whole += answer.empty() ? 0 : 1;
        }
        if (inTime) QCOMPARE(whole, 3);
        QCOMPARE(com.close(), PortError::None);
    }

    void readinessSaysWhatAReadWouldBring_data() {
        QTest::addColumn<QString>("line");  // what happens on the line before the pumps
        QTest::addColumn<vemro::Readiness>("readiness");
        QTest::addColumn<PortError>("read");
        QTest::newRow("silence") << "silence" << vemro::Readiness::Idle << PortError::None;
        QTest::newRow("bytes arrive") << "bytes" << vemro::Readiness::Ready << PortError::None;
        QTest::newRow("device gone") << "hang up" << vemro::Readiness::Ready << PortError::DeviceGone;
    }
    void readinessSaysWhatAReadWouldBring() {
        QFETCH(QString, line);
        QFETCH(vemro::Readiness, readiness);
        QFETCH(PortError, read);
        PtyPeer peer;
        QVERIFY(peer.ok());
        QtSerialPort port;
        mapToPeer(port, peer);
        QCOMPARE(port.open(), PortError::None);
        QCOMPARE(port.readiness(), vemro::Readiness::Idle);
        if (line == "bytes") peer.send("21\r");
        if (line == "hang up") peer.hangUp();
        // Bytes reach the port's buffer only while a pump processes its events.
        QtPump pump(10);
        vemro::pumpTimes(pump, 2000);
        QCOMPARE(port.readiness(), readiness);
        std::string received;
        QCOMPARE(port.read(received), read);
        QCOMPARE(received.empty(), line != "bytes");
        // A read takes everything; a closed port fails at once.
        if (read == PortError::None) QCOMPARE(port.readiness(), vemro::Readiness::Idle);
        QCOMPARE(port.close(), PortError::None);
        QCOMPARE(port.readiness(), vemro::Readiness::Ready);
    }

    void inputLenLimitsEachRead() {
        PtyPeer peer;
        QVERIFY(peer.ok());
        QtSerialPort port;
        mapToPeer(port, peer);
        QCOMPARE(port.setInputLen(2), PortError::None);
        QCOMPARE(port.open(), PortError::None);
        peer.send("21\r");
        QtPump pump(1);
        std::string first;
        for (int i = 0; i < 2000 && first.empty(); ++i) {
            vemro::pumpTimes(pump, 100);
            QCOMPARE(port.read(first), PortError::None);
        }
        std::string rest;
        QCOMPARE(port.read(rest), PortError::None);
        QCOMPARE(first, std::string("21"));
        QCOMPARE(rest, std::string("\r"));
        QCOMPARE(port.setInputLen(-1), PortError::InvalidArgument);
    }

    void lineSettingsAreParsedAndAppliedOnOpen_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("speed");  // termios speed constant; 0 = the text is refused
        QTest::addColumn<bool>("twoStopBits");
        QTest::newRow("the program's") << "19200,N,8,1" << int(B19200) << false;
        QTest::newRow("even, 7 bits, 2 stop") << "9600,E,7,2" << int(B9600) << true;
        QTest::newRow("odd, lower case") << "4800,o,8,1" << int(B4800) << false;
        QTest::newRow("mark") << "19200,M,8,1" << int(B19200) << false;
        QTest::newRow("space") << "19200,s,8,2" << int(B19200) << true;
        QTest::newRow("empty") << "" << 0 << false;
        QTest::newRow("baud only") << "19200" << 0 << false;
        QTest::newRow("three fields") << "19200,N,8" << 0 << false;
        QTest::newRow("five fields") << "19200,N,8,1,1" << 0 << false;
        QTest::newRow("baud not a number") << "fast,N,8,1" << 0 << false;
        QTest::newRow("baud zero") << "0,N,8,1" << 0 << false;
        QTest::newRow("baud negative") << "-9600,N,8,1" << 0 << false;
        QTest::newRow("blank before baud") << " 19200,N,8,1" << 0 << false;
        QTest::newRow("unknown parity") << "19200,X,8,1" << 0 << false;
        QTest::newRow("parity word") << "19200,NO,8,1" << 0 << false;
        QTest::newRow("nine data bits") << "19200,N,9,1" << 0 << false;
        QTest::newRow("four data bits") << "19200,N,4,1" << 0 << false;
        QTest::newRow("three stop bits") << "19200,N,8,3" << 0 << false;
    }
    void lineSettingsAreParsedAndAppliedOnOpen() {
        QFETCH(QString, settings);
        QFETCH(int, speed);
        QFETCH(bool, twoStopBits);
        PtyPeer peer;
        QVERIFY(peer.ok());
        QtSerialPort port;
        mapToPeer(port, peer);
        QCOMPARE(port.setSettings("2400,N,8,1"), PortError::None);
        const PortError result = port.setSettings(settings.toStdString());
        QCOMPARE(result, speed ? PortError::None : PortError::InvalidArgument);
        QCOMPARE(port.open(), PortError::None);
        // A pseudo-terminal keeps speed and stop bits; it forces 8 bits without parity whatever is set.
        termios line{};
        QCOMPARE(tcgetattr(peer.master(), &line), 0);
        QCOMPARE(int(cfgetospeed(&line)), speed ? speed : int(B2400));
        QCOMPARE(bool(line.c_cflag & CSTOPB), twoStopBits);
    }

    void modeSetters_data() {
        QTest::addColumn<QString>("setter");
        QTest::addColumn<int>("value");
        QTest::addColumn<PortError>("result");
        QTest::newRow("no handshaking") << "handshaking" << 0 << PortError::None;
        QTest::newRow("XON/XOFF") << "handshaking" << 1 << PortError::None;
        QTest::newRow("RTS") << "handshaking" << 2 << PortError::None;
        QTest::newRow("RTS and XON/XOFF") << "handshaking" << 3 << PortError::InvalidArgument;
        QTest::newRow("handshaking -1") << "handshaking" << -1 << PortError::InvalidArgument;
        QTest::newRow("text input") << "input mode" << 0 << PortError::None;
        QTest::newRow("binary input") << "input mode" << 1 << PortError::None;
        QTest::newRow("input mode 2") << "input mode" << 2 << PortError::InvalidArgument;
    }
    void modeSetters() {
        QFETCH(QString, setter);
        QFETCH(int, value);
        QFETCH(PortError, result);
        QtSerialPort port;
        QCOMPARE(setter == "handshaking" ? port.setHandshaking(value) : port.setInputMode(value), result);
    }

    void openFailures_data() {
        QTest::addColumn<QString>("device");  // "" = the number names no device; "peer" = the pty
        QTest::addColumn<bool>("heldElsewhere");
        QTest::addColumn<PortError>("result");
        QTest::newRow("number without device") << "" << false << PortError::NoDevice;
        // A name of this process's own: QSerialPort takes a lock file named after the device before it
        // opens it, and the same test under the other dispatcher may run beside this one.
        QTest::newRow("missing path") << QString("/nonexistent/ttyVemro%1").arg(::getpid()) << false
                                      << PortError::NoDevice;
        QTest::newRow("held by another port") << "peer" << true << PortError::Busy;
    }
    void openFailures() {
        QFETCH(QString, device);
        QFETCH(bool, heldElsewhere);
        QFETCH(PortError, result);
        PtyPeer peer;
        QVERIFY(peer.ok());
        const std::string path = device == "peer" ? peer.slavePath() : device.toStdString();
        QSerialPort other(QString::fromStdString(path));
        if (heldElsewhere) QVERIFY(other.open(QIODevice::ReadWrite));
        QtSerialPort port;
        port.setDeviceMap(path.empty() ? vemro::DeviceMap{} : vemro::DeviceMap{{kCom, path}}, {});
        QCOMPARE(port.setCommPort(path.empty() ? 0 : kCom), PortError::None);
        QCOMPARE(port.open(), result);
        QVERIFY(!port.isOpen());
        std::string received;
        QCOMPARE(port.write("x"), PortError::NotOpen);
        QCOMPARE(port.read(received), PortError::NotOpen);
    }

    void openFailureMapping_data() {
        QTest::addColumn<QSerialPort::SerialPortError>("error");
        QTest::addColumn<bool>("accessible");
        QTest::addColumn<PortError>("result");
        QTest::newRow("not found") << QSerialPort::DeviceNotFoundError << false << PortError::NoDevice;
        QTest::newRow("locked by another program") << QSerialPort::PermissionError << true << PortError::Busy;
        QTest::newRow("no right to the device") << QSerialPort::PermissionError << false << PortError::NoPermission;
        QTest::newRow("unsupported settings")
            << QSerialPort::UnsupportedOperationError << true << PortError::InvalidArgument;
        QTest::newRow("anything else") << QSerialPort::UnknownError << true << PortError::Io;
    }
    void openFailureMapping() {
        QFETCH(QSerialPort::SerialPortError, error);
        QFETCH(bool, accessible);
        QFETCH(PortError, result);
        QCOMPARE(vemro::ui::openFailure(error, accessible), result);
    }

    void openPortRefusesSecondOpenAndNewNumber() {
        PtyPeer peer;
        QVERIFY(peer.ok());
        QtSerialPort port;
        mapToPeer(port, peer);
        QCOMPARE(port.open(), PortError::None);
        QCOMPARE(port.open(), PortError::AlreadyOpen);
        QCOMPARE(port.setCommPort(3), PortError::AlreadyOpen);
        QCOMPARE(port.commPort(), kCom);
        // The refusals leave the open port working.
        QVERIFY(port.isOpen());
        QCOMPARE(port.write("x"), PortError::None);
        QCOMPARE(peer.receive(), std::string("x"));
        QCOMPARE(port.close(), PortError::None);
        QCOMPARE(port.close(), PortError::NotOpen);
        QCOMPARE(port.setCommPort(3), PortError::None);
        QCOMPARE(port.setCommPort(kCom), PortError::None);
        QCOMPARE(port.open(), PortError::None);
    }

    void deviceGoneMidSession_data() {
        QTest::addColumn<bool>("pumpFirst");  // the read error shows in a pump, or the next write fails
        QTest::newRow("noticed while pumping") << true;
        QTest::newRow("noticed by a write") << false;
    }
    void deviceGoneMidSession() {
        QFETCH(bool, pumpFirst);
        PtyPeer peer;
        QVERIFY(peer.ok());
        QtSerialPort port;
        mapToPeer(port, peer);
        QCOMPARE(port.open(), PortError::None);
        QtPump pump(1);
        peer.hangUp();
        std::string received;
        if (pumpFirst) {
            vemro::pumpTimes(pump, 5000);
            QVERIFY(!port.isOpen());
            QCOMPARE(port.read(received), PortError::DeviceGone);
        }
        QCOMPARE(port.write("x"), PortError::DeviceGone);
        QVERIFY(!port.isOpen());
        QVERIFY(!vemro::SendCommand(port, pump, "1: x"));
        QCOMPARE(vemro::ReceiveAnswer(port, pump), std::string());
        QCOMPARE(port.read(received), PortError::DeviceGone);
        // Closing is clean; afterwards the port is simply closed.
        QCOMPARE(port.close(), PortError::None);
        QCOMPARE(port.write("x"), PortError::NotOpen);
        QCOMPARE(port.read(received), PortError::NotOpen);
        QVERIFY(port.open() != PortError::None);
    }

    void comNumberFollowsTheDeviceMap() {
        PtyPeer peer;
        QVERIFY(peer.ok());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A relative entry is taken from the settings folder, and a link is followed like a by-id path.
        QVERIFY(QFile::link(QString::fromStdString(peer.slavePath()), dir.filePath("adapter")));
        const vemro::DeviceMap map{{kCom, "adapter"}};
        QtSerialPort port;
        port.setDeviceMap(map, dir.path().toStdString());
        QCOMPARE(port.setCommPort(kCom), PortError::None);
        QCOMPARE(port.open(), PortError::None);
        QCOMPARE(port.write("x"), PortError::None);
        QCOMPARE(peer.receive(), std::string("x"));

        const auto found = QtSerialPort::describe(kCom, map, dir.path().toStdString());
        QCOMPARE(QString::fromStdString(found.device), dir.filePath("adapter"));
        QVERIFY(found.exists);
        QVERIFY(found.accessible);
        // A pseudo-terminal is no serial port of the system's list; only its entry in the map names it.
        QVERIFY(!found.serialPort);
        const auto missing = QtSerialPort::describe(kCom, {{kCom, "/nonexistent/ttyVemro0"}}, {});
        QCOMPARE(missing.device, std::string("/nonexistent/ttyVemro0"));
        QVERIFY(!missing.exists);
        QVERIFY(!missing.accessible);
        QVERIFY(QtSerialPort::describe(0, {}, {}).device.empty());
    }

    void pollsATemperatureFromTheSimulator() {
        QProcess modsim;
        vemro::test::endWithTest(modsim);
        modsim.start(VEMRO_MODSIM_PATH, {"--heater-address", "1", "--controller-address", "2"});
        QVERIFY2(modsim.waitForStarted(10000), qPrintable(modsim.errorString()));
        while (!modsim.canReadLine()) QVERIFY(modsim.waitForReadyRead(10000));
        const std::string device = modsim.readLine().trimmed().toStdString();

        QtSerialPort com;
        com.setDeviceMap({{kCom, device}}, {});
        QCOMPARE(com.setSettings("19200,N,8,1"), PortError::None);
        vemro::SharedPort shared(com);
        QtPump pump(2);
        const auto poll = [&](const std::string& query) {
            vemro::PortSession session = shared.open(kCom, true);
            if (!session) return std::string("open failed");
            vemro::SendCommand(session.port(), pump, query);
            return vemro::ReceiveAnswer(session.port(), pump);
        };
        // Two batches: the session closes the port after each, so the second opens it afresh.
        for (const char* query : {"1: tempbrenner", "2: tempraum"}) {
            const std::string answer = poll(query);
            QVERIFY2(answer.ends_with('\r'), answer.c_str());
            // The value as the labels show it, with a decimal comma.
            bool isNumber = false;
            const QString value = QString::fromStdString(vemro::readPollAnswer(answer));
            QLocale(QLocale::German).toDouble(value, &isNumber);
            QVERIFY2(isNumber, answer.c_str());
            QVERIFY(!shared.held());
            QVERIFY(!com.isOpen());
        }

        modsim.terminate();
        QVERIFY(modsim.waitForFinished(10000));
        QCOMPARE(modsim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(modsim.exitCode(), 0);
    }
};

QTEST_MAIN(TestSerialPort)
#include "test_serial_port.moc"
