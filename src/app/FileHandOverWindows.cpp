// The hand-over's place on Windows: a named pipe whose name holds the user's and the settings file's.
#include "app/FileHandOver.h"

namespace vemro {

QString handOverName(const std::string& settingsFile) {
    return handOverStem(qEnvironmentVariable("USERNAME").toUtf8(), settingsFile);
}

// The pipe's own access list (QLocalServer::UserAccessOption) lets in this user alone.
bool handOverPlaceIsOwn(const QString&) { return true; }

}  // namespace vemro
