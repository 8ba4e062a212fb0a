// The hand-over's place on POSIX systems: a socket in this user's runtime folder, or in the temporary
// folder under a name of this user's.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/FileHandOver.h"

namespace vemro {

QString handOverName(const std::string& settingsFile) {
    const QString stem = handOverStem(QByteArray::number(static_cast<qulonglong>(::geteuid())), settingsFile);
    // The runtime folder is this user's alone (0700); the temporary folder is everybody's, so there the
    // socket's owner is checked before anything is sent to it.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).ownerId() == ::geteuid())
        return runtime + '/' + stem;
    return QDir::tempPath() + '/' + stem;
}

bool handOverPlaceIsOwn(const QString& name) {
    struct stat st {};
    if (::lstat(QFile::encodeName(name).constData(), &st) != 0) return true;  // nothing there to trust or not
    return S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid();
}

}  // namespace vemro
