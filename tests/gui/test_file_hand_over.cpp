// The hand-over of a second start's files to the running program: what it takes, what it drops, and
// what stands at its place.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QtTest>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "app/FileHandOver.h"
#include "support/TempDir.h"

using namespace vemro;

namespace {

// A second start's hand-over, on a thread of its own: the receiver needs this thread's event loop.
class Sender {
public:
    Sender(std::string settingsFile, QStringList files)
        : thread_([this, settingsFile = std::move(settingsFile), files = std::move(files)] {
              taken_ = handFilesOver(settingsFile, files);
              done_ = true;
          }) {}
    ~Sender() { thread_.join(); }
    bool done() const { return done_; }
    bool taken() const { return taken_; }

private:
    std::atomic<bool> done_{false};
    std::atomic<bool> taken_{false};
    std::thread thread_;
};

// Leaves a socket at `path` that nobody listens on, as a program that crashed leaves it.
bool leaveDeadSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd < 0 || name.size() >= qsizetype(sizeof address.sun_path)) return false;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// Liveness, not speed: how long a step may take on a loaded machine.
constexpr int kBoundMs = 30000;

}  // namespace

class TestFileHandOver : public QObject {
    Q_OBJECT

private:
    test::TempDir dir_;
    std::string settingsFile() const { return dir_.str() + "/Einstellungen.ini"; }

private slots:
    void cleanup() { QFile::remove(handOverName(settingsFile())); }

    // The files arrive whole, as absolute paths, once the sender has heard that they were taken; a
    // settings file of its own has a place of its own.
    void filesArriveWhole() {
        std::vector<QStringList> opened;
        FileReceiver receiver(settingsFile(), [&opened](const QStringList& files) { opened.push_back(files); });
        QVERIFY(handOverName(settingsFile()) != handOverName(dir_.str() + "/andere/Einstellungen.ini"));
        const QString umlaut = QString::fromUtf8("/tmp/Verl\u00e4ufe/TempLog_1.1.2026_0_0_0.csv");
        Sender sender(settingsFile(), {umlaut, "relativ.csv"});
        QTRY_VERIFY_WITH_TIMEOUT(sender.done(), kBoundMs);
        QVERIFY(sender.taken());
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), std::size_t(1), kBoundMs);
        QCOMPARE(opened[0], QStringList({umlaut, QDir::current().absoluteFilePath("relativ.csv")}));
    }

    // A peer that sends something else, a relative path or too much is dropped; one that stays silent does not keep
    // a second start from handing its files over, and none of them opens anything.
    void badPeersAreDropped() {
        std::vector<QStringList> opened;
        FileReceiver receiver(settingsFile(), [&opened](const QStringList& files) { opened.push_back(files); });
        const QString name = handOverName(settingsFile());

        QLocalSocket silent;
        silent.connectToServer(name);
        QVERIFY(silent.waitForConnected(kBoundMs));

        for (const QByteArray& message :
             {QByteArray("GET / HTTP/1.0\r\n\r\n"), QByteArray("VEMRO-DATEIEN 1\nrelativ.csv\n\n"),
              QByteArray("VEMRO-DATEIEN 1\n") + QByteArray(2 << 20, 'x')}) {
            QLocalSocket peer;
            peer.connectToServer(name);
            QVERIFY(peer.waitForConnected(kBoundMs));
            peer.write(message);
            QTRY_COMPARE_WITH_TIMEOUT(peer.state(), QLocalSocket::UnconnectedState, kBoundMs);
            QCOMPARE(peer.readAll(), QByteArray());
        }

        Sender sender(settingsFile(), {"/tmp/a.csv"});
        QTRY_VERIFY_WITH_TIMEOUT(sender.done(), kBoundMs);
        QVERIFY(sender.taken());
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), std::size_t(1), kBoundMs);
        QCOMPARE(opened[0], QStringList({"/tmp/a.csv"}));
        QCOMPARE(silent.state(), QLocalSocket::ConnectedState);
    }

    // A socket that a crashed run left at the place goes, and the receiver listens there; anything
    // else there is nobody's socket to send to: the second start hands nothing over.
    void whatStandsAtThePlace() {
        const QString name = handOverName(settingsFile());
        QVERIFY(leaveDeadSocket(name));
        {
            FileReceiver receiver(settingsFile(), [](const QStringList&) {});
            QVERIFY(receiver.listening());
        }
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(!handOverPlaceIsOwn(name));
        Sender sender(settingsFile(), {"/tmp/a.csv"});
        QTRY_VERIFY_WITH_TIMEOUT(sender.done(), kBoundMs);
        QVERIFY(!sender.taken());
        QVERIFY(QFile::exists(name));
    }
};

QTEST_MAIN(TestFileHandOver)
#include "test_file_hand_over.moc"
