// Files changed whole or not at all on POSIX systems: a file is replaced by rename, its folder synced.
#include "core/base/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vemro {

namespace {

// One write may take fewer bytes than asked, so the rest goes out in further rounds; a signal
// before any byte was taken just repeats the round. Empty `bytes` succeed without a write.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::filesystem::path fileSystemPath(const std::string& programPath) { return programPath; }

char pathSeparator() { return '/'; }

int createNewFile(const std::string& path) {
    // O_APPEND puts every write at the file's current end, so after cutTo has shortened the file
    // the next row follows directly and leaves no gap.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666);
}

bool closeFile(int fd) { return ::close(fd) == 0; }

void removeFile(const std::string& path) { (void)::unlink(path.c_str()); }

bool isFileAtPath(int fd, const std::string& path) {
    struct stat held {};
    if (::fstat(fd, &held) != 0) return true;
    struct stat there {};
    // Only these two errors prove that the path names no file; another one, such as a folder that
    // may not be searched, counts as still there.
    if (::stat(path.c_str(), &there) != 0) return errno != ENOENT && errno != ENOTDIR;
    return held.st_dev == there.st_dev && held.st_ino == there.st_ino;
}

bool mayReplaceFile(const std::string& path, KeptFileState& kept) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) return false;
    kept = st.st_mode & 07777;
    return true;
}

// The new file is renamed over `path`; `kept` empty: it has the umask's permissions.
bool replaceFile(const std::string& path, std::string_view bytes, std::optional<KeptFileState> kept) {
    const std::size_t slash = path.rfind('/');
    // "a.ini" gives ".", "/a.ini" gives "/" and "/x/a.ini" gives "/x". The temporary file must lie
    // in that same folder, since rename cannot cross file systems.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + "/" + temporaryFileName(name, attempt);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    // fchmod sets the kept bits exactly, where the mode given to open is reduced by the umask. The
    // fsync has to come before the rename, or a crash could leave the name on a file whose bytes
    // never reached the disk.
    bool ok = (!kept || ::fchmod(fd, static_cast<mode_t>(*kept)) == 0) && writeAll(fd, bytes) && ::fsync(fd) == 0;
    // close stands first so that the descriptor is released even after a failed step.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // The new file is in place; syncing the folder only makes the rename itself survive a power cut.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    removeLeftoverTemporaries(folder, name);
    return true;
}

std::optional<std::string> replacedFilePath(const std::string& path) {
    namespace fs = std::filesystem;
    constexpr int kMaxLinks = 40;
    fs::path file(path);
    for (int links = 0; links < kMaxLinks; ++links) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(file, error))) return file.string();
        const fs::path target = fs::read_symlink(file, error);
        if (error) return std::nullopt;
        // A relative target counts from the link's own folder: "/x/a.ini" pointing to "../y/a.ini"
        // becomes "/x/../y/a.ini".
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    return std::nullopt;
}

long ownProcessId() { return static_cast<long>(::getpid()); }

// Signal 0 delivers nothing and only checks the number. EPERM means the process runs under another
// user, so it has not ended.
bool processEnded(long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

bool fileSize(int fd, long long& size) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    size = st.st_size;
    return true;
}

bool flushToDisk(int fd) { return ::fdatasync(fd) == 0; }

void cutTo(int fd, long long size) {
    // Again when a signal interrupts it; any other refusal (an I/O error) leaves nothing more to try.
    while (::ftruncate(fd, static_cast<off_t>(size)) != 0 && errno == EINTR) {
    }
}

}  // namespace vemro
