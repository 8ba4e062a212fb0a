// Reading a regular file whole on Windows: devices (NUL, CON, COM1) and folders are refused by their type.
#include "core/config/RegularFile.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "core/base/SettingsPath.h"

namespace vemro {

RegularFileRead readRegularFile(const std::string& path, std::size_t maxBytes, std::string& out) {
    out.clear();
    const int fd = ::_wopen(pathFromSettingsText(path).c_str(), _O_RDONLY | _O_BINARY);
    if (fd < 0) return errno == ENOENT ? RegularFileRead::Missing : RegularFileRead::Refused;
    struct _stat64 st {};
    if (::_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG ||
        static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::_close(fd);
        return RegularFileRead::Refused;
    }
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const int n = ::_read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        // A file that grows past the bound while it is read is refused as well.
        if (n < 0 || out.size() + static_cast<std::size_t>(n) > maxBytes) {
            ::_close(fd);
            out.clear();
            return RegularFileRead::Refused;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::_close(fd);
    return RegularFileRead::Ok;
}

}  // namespace vemro
