// Opening a log for reading on Windows: devices (NUL, CON, COM1) and folders are refused by their type.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "core/monitor/LogInput.h"

namespace vemro {

LogInput::~LogInput() {
    if (fd_ >= 0) (void)::_close(fd_);
}

LogInputOpen LogInput::open(const std::filesystem::path& path) {
    struct _stat64 st {};
    // Opening a folder fails with a bare "access denied": it is told by its type first.
    if (::_wstat64(path.c_str(), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR) return LogInputOpen::Folder;
    fd_ = ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY);
    if (fd_ < 0) {
        error_ = errno;
        return error_ == ENOENT ? LogInputOpen::Missing : LogInputOpen::Failed;
    }
    if (::_fstat64(fd_, &st) != 0) {
        error_ = errno;
        return LogInputOpen::Failed;
    }
    if ((st.st_mode & _S_IFMT) == _S_IFDIR) return LogInputOpen::Folder;
    if ((st.st_mode & _S_IFMT) != _S_IFREG) return LogInputOpen::NotRegular;
    size_ = static_cast<std::uint64_t>(st.st_size);
    modified_ = static_cast<std::int64_t>(st.st_mtime);
    return LogInputOpen::Ok;
}

long long LogInput::read(char* buffer, std::size_t count) {
    // _read takes an unsigned int count; the reader asks for far less.
    const int n = ::_read(fd_, buffer, static_cast<unsigned int>(count));
    if (n < 0) error_ = errno;
    return n;
}

}  // namespace vemro
