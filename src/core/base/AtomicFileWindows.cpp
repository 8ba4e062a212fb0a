// Files changed whole or not at all on Windows: paths are Windows-1252 texts made wide, a file is
// replaced by a write-through move, and a file is its volume's serial number and its file index.
#include "core/base/AtomicFile.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>

#include "core/base/SettingsPath.h"
#include "core/base/WinApi.h"

namespace vemro {

namespace {

bool sameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

std::filesystem::path fileSystemPath(const std::string& programPath) { return pathFromSettingsText(programPath); }

char pathSeparator() { return '\\'; }

int createNewFile(const std::string& path) {
    return ::_wopen(pathFromSettingsText(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_APPEND | _O_BINARY,
                    _S_IREAD | _S_IWRITE);
}

bool closeFile(int fd) { return ::_close(fd) == 0; }

void removeFile(const std::string& path) { (void)::_wunlink(pathFromSettingsText(path).c_str()); }

bool isFileAtPath(int fd, const std::string& path) {
    const auto open = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    BY_HANDLE_FILE_INFORMATION openInfo{};
    if (open == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(open, &openInfo)) return true;
    // No access asked, every sharing allowed: looking disturbs no one who has the file open.
    const HANDLE there =
        ::CreateFileW(pathFromSettingsText(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (there == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    }
    BY_HANDLE_FILE_INFORMATION thereInfo{};
    const bool known = ::GetFileInformationByHandle(there, &thereInfo);
    ::CloseHandle(there);
    return !known || sameFile(openInfo, thereInfo);
}

bool mayReplaceFile(const std::string& path, KeptFileState& kept) {
    const DWORD attributes = ::GetFileAttributesW(pathFromSettingsText(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) != 0) return false;
    kept = attributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    return true;
}

// The new file is flushed and moved over `path` write-through; `kept` empty: a new file with no attributes.
bool replaceFile(const std::string& path, std::string_view bytes, std::optional<KeptFileState> kept) {
    const std::size_t slash = path.find_last_of("/\\");
    // The folder with its closing separator; empty for a file in the current folder.
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const DWORD created = kept && *kept != 0 ? *kept : FILE_ATTRIBUTE_NORMAL;
    std::filesystem::path temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp = pathFromSettingsText(folder + temporaryFileName(name, attempt));
        file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, created, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return false;
    }
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    while (ok && !bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        ok = ::WriteFile(file, bytes.data(), chunk, &written, nullptr) && written > 0;
        bytes.remove_prefix(written);
    }
    ok = ok && ::FlushFileBuffers(file);
    ok = ::CloseHandle(file) && ok;
    if (!ok || !::MoveFileExW(temp.c_str(), pathFromSettingsText(path).c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ::DeleteFileW(temp.c_str());
        return false;
    }
    removeLeftoverTemporaries(folder.empty() ? "." : folder, name);
    return true;
}

std::optional<std::string> replacedFilePath(const std::string& path) { return path; }

long ownProcessId() { return static_cast<long>(::GetCurrentProcessId()); }

bool processEnded(long pid) {
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return ::GetLastError() == ERROR_INVALID_PARAMETER;
    // A handle still held elsewhere keeps an ended process's object, and its number, alive.
    DWORD code = 0;
    const bool ended = ::GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    ::CloseHandle(process);
    return ended;
}

bool fileSize(int fd, long long& size) {
    struct _stat64 st {};
    if (::_fstat64(fd, &st) != 0) return false;
    size = st.st_size;
    return true;
}

bool flushToDisk(int fd) { return ::_commit(fd) == 0; }

void cutTo(int fd, long long size) { (void)::_chsize_s(fd, size); }

}  // namespace vemro
