// A file descriptor open for writing on which every write fails, as on a full disk.
#pragma once

#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#endif

#include "support/TempDir.h"

namespace vemro::test {

#ifdef _WIN32
// Windows has no always-full device: a file opened for reading only refuses every write the same way.
inline int openFailingWriter(const TempDir& dir) {
    return ::_wopen((dir.path() / "full").c_str(), _O_RDONLY | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
}
#else
inline int openFailingWriter(const TempDir&) { return ::open("/dev/full", O_WRONLY | O_CLOEXEC); }
#endif

}  // namespace vemro::test
