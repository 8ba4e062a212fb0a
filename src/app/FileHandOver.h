// Files named on the command line of a second start, handed to the program that already runs on the
// same settings file, so that "Open with" on a log opens it there.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace vemro {

// Where the program on the settings file `settingsFile` takes files: a name of this user's alone,
// one for each settings file (FileHandOverPosix.cpp, FileHandOverWindows.cpp).
QString handOverName(const std::string& settingsFile);

// The part of that name both systems share: "vemro-" and a hash of the user `user` and the settings file.
QString handOverStem(const QByteArray& user, const std::string& settingsFile);

// Whether the place `name` is this user's own, so that the paths sent there reach no one else. On
// POSIX systems the socket must be this user's; a Windows pipe is taken as it is.
bool handOverPlaceIsOwn(const QString& name);

// Listens while it lives for the files of later starts on the same settings file and hands each start's
// files to `open` on the user-interface thread, after the sender has been answered. Only this user may
// connect; what a peer sends beyond the bounds, or too slowly, is dropped with the connection.
class FileReceiver : public QObject {
public:
    FileReceiver(const std::string& settingsFile, std::function<void(const QStringList&)> open);

    bool listening() const;

private:
    void take(QLocalSocket* peer);
    void read(QLocalSocket* peer);

    QLocalServer* server_;
    std::function<void(const QStringList&)> open_;
};

// A second start's files to the program that runs on `settingsFile`, as absolute paths; true once that
// program has taken them. Waits a few seconds at most, before this start shows any window.
bool handFilesOver(const std::string& settingsFile, const QStringList& files);

}  // namespace vemro
