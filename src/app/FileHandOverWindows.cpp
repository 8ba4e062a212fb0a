// The hand-over's place on Windows: a named pipe whose name holds the user's and the settings file's.
#include <QCryptographicHash>

#include "app/FileHandOver.h"

namespace vemro {

QString handOverName(const std::string& settingsFile) {
    const QByteArray key = qEnvironmentVariable("USERNAME").toUtf8() + '\n' +
                           QByteArray(settingsFile.data(), static_cast<qsizetype>(settingsFile.size()));
    return QStringLiteral("vemro-") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
}

// The pipe's own access list (QLocalServer::UserAccessOption) lets in this user alone.
bool handOverPlaceIsOwn(const QString&) { return true; }

}  // namespace vemro
