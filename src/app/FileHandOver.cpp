// The hand-over of files between two starts on one settings file: a local socket of this user's, a
// line of greeting, one absolute path a line (UTF-8) and an empty line; the receiver answers "OK".
#include "app/FileHandOver.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <optional>
#include <utility>

namespace vemro {

namespace {

constexpr char kGreeting[] = "VEMRO-DATEIEN 1\n";
constexpr char kTaken[] = "OK\n";
// More than any command line names; a peer that sends more is no second start.
constexpr qsizetype kMaxBytes = 1 << 20;
constexpr int kMaxFiles = 1000;
// How long a peer may take to send its files, and a second start to hear that they were taken.
constexpr int kPeerLimitMs = 10000;
constexpr int kSenderLimitMs = 5000;

// The files of a whole message; nullopt while it is not complete, and with `bad` set for one that is
// no hand-over.
std::optional<QStringList> filesOf(const QByteArray& message, bool& bad) {
    bad = false;
    const QByteArray greeting(kGreeting);
    if (message.size() < greeting.size()) {
        bad = !greeting.startsWith(message);
        return std::nullopt;
    }
    if (!message.startsWith(greeting)) {
        bad = true;
        return std::nullopt;
    }
    const qsizetype end = message.indexOf("\n\n", greeting.size() - 1);
    if (end < 0) return std::nullopt;
    QStringList files;
    for (const QByteArray& line : message.mid(greeting.size(), end - greeting.size() + 1).split('\n')) {
        if (line.isEmpty()) continue;
        files << QString::fromUtf8(line);
        // A relative path would be taken from this program's working folder, not the sender's.
        if (!QFileInfo(files.back()).isAbsolute() || files.size() > kMaxFiles) {
            bad = true;
            return std::nullopt;
        }
    }
    return files;
}

}  // namespace

QString handOverStem(const QByteArray& user, const std::string& settingsFile) {
    const QByteArray key = user + '\n' + QByteArray(settingsFile.data(), static_cast<qsizetype>(settingsFile.size()));
    return QStringLiteral("vemro-") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
}

FileReceiver::FileReceiver(const std::string& settingsFile, std::function<void(const QStringList&)> open)
    : server_(new QLocalServer(this)), open_(std::move(open)) {
    const QString name = handOverName(settingsFile);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // This program holds the settings file's lock, so a socket left there is one a crashed run of it
    // left behind: it goes. One that is not this user's stays, and no hand-over takes place.
    if (!server_->listen(name) && server_->serverError() == QAbstractSocket::AddressInUseError &&
        handOverPlaceIsOwn(name)) {
        QLocalServer::removeServer(name);
        server_->listen(name);
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) take(peer);
    });
}

bool FileReceiver::listening() const { return server_->isListening(); }

void FileReceiver::take(QLocalSocket* peer) {
    peer->setParent(this);
    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    connect(peer, &QLocalSocket::readyRead, this, [this, peer] { read(peer); });
    // A peer that never finishes is dropped.
    QTimer::singleShot(kPeerLimitMs, peer, [peer] {
        peer->abort();
        peer->deleteLater();
    });
    read(peer);
}

void FileReceiver::read(QLocalSocket* peer) {
    QByteArray message = peer->property("message").toByteArray() + peer->readAll();
    bool bad = false;
    const std::optional<QStringList> files = filesOf(message, bad);
    if (bad || message.size() > kMaxBytes) {
        peer->abort();
        peer->deleteLater();
        return;
    }
    if (!files) {
        peer->setProperty("message", message);
        return;
    }
    peer->setProperty("message", QByteArray());
    peer->write(kTaken);
    peer->disconnectFromServer();
    // Opening may show a box with an event loop of its own: not inside the socket's handler.
    QTimer::singleShot(0, this, [this, files = *files] { open_(files); });
}

bool handFilesOver(const std::string& settingsFile, const QStringList& files) {
    const QString name = handOverName(settingsFile);
    if (!handOverPlaceIsOwn(name)) return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kSenderLimitMs)) return false;
    QByteArray message(kGreeting);
    for (const QString& file : files) {
        // The running program has another working folder: the paths go whole.
        const QString path = QFileInfo(file).absoluteFilePath();
        if (path.contains('\n')) return false;
        message += path.toUtf8() + '\n';
    }
    message += '\n';
    if (message.size() > kMaxBytes || socket.write(message) != message.size()) return false;
    QByteArray answer;
    while (answer.size() < qsizetype(sizeof kTaken - 1) && socket.waitForReadyRead(kSenderLimitMs))
        answer += socket.readAll();
    return answer.startsWith(kTaken);
}

}  // namespace vemro
