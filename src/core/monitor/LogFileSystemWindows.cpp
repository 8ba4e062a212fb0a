// The log's file-system checks on Windows: a file is its volume's serial number and its file index.
#include "core/monitor/LogFileSystem.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <filesystem>
#include <system_error>

#include "core/base/SettingsPath.h"

namespace vemro {

namespace {

// A file index is unique only within its volume and comes in two 32-bit halves, so all three
// numbers must match.
bool sameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

bool isFileAtPath(int fd, const std::string& path) {
    // The handle still belongs to `fd`, so it is not closed here, unlike `there`.
    const auto open = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    BY_HANDLE_FILE_INFORMATION openInfo{};
    if (open == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(open, &openInfo)) return true;
    // No access asked, every sharing allowed: looking disturbs no one who has the file open.
    const HANDLE there =
        ::CreateFileW(pathFromSettingsText(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // Only these two errors show that the path names nothing. Any other, such as access denied,
    // leaves the question open and counts as still there.
    if (there == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    }
    BY_HANDLE_FILE_INFORMATION thereInfo{};
    const bool known = ::GetFileInformationByHandle(there, &thereInfo);
    ::CloseHandle(there);
    // When the file at the path cannot be identified, the answer is again true.
    return !known || sameFile(openInfo, thereInfo);
}

// The outcome is judged by is_directory alone, so a folder that already existed counts as success.
// The error_code overloads report failures without throwing.
bool makeFolders(const std::string& directory) {
    const std::filesystem::path folder = pathFromSettingsText(directory);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return std::filesystem::is_directory(folder, error);
}

// The 64-bit call also gives sizes beyond 2 GB; on failure `size` keeps its old value.
bool fileSize(int fd, long long& size) {
    struct _stat64 st {};
    if (::_fstat64(fd, &st) != 0) return false;
    size = st.st_size;
    return true;
}
bool flushToDisk(int fd) { return ::_commit(fd) == 0; }
// _chsize_s would lengthen a shorter file with zeros, so `size` must not exceed the present
// length.
void cutTo(int fd, long long size) { (void)::_chsize_s(fd, size); }

}  // namespace vemro
