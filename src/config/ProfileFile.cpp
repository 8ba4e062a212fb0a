// The profile-file format: reading keys, and rewriting the file with changed keys, atomically.
#include "config/ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "config/SettingsPath.h"

namespace vemro {
namespace {

// A UTF-8 byte order mark is skipped when reading (so a section header on the first line is still
// found) and kept as it is when rewriting; the Windows functions would take it as part of line 1.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Letter case folded as in Windows-1252, so "[HEIZUNG\xC4]" and "[heizung\xE4]" are one section.
unsigned char foldCase(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<unsigned char>(c + 16);
    if (c == 0x9F) return 0xFF;
    return c;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldCase(static_cast<unsigned char>(a[i])) != foldCase(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string foldedName(std::string_view s) {
    std::string folded(s);
    for (char& c : folded) c = static_cast<char>(foldCase(static_cast<unsigned char>(c)));
    return folded;
}

std::size_t bodyStart(std::string_view text) { return text.starts_with(kBom) ? kBom.size() : 0; }

// One line: [begin, contentEnd) is its text, [contentEnd, end) its line end (CR LF, LF, CR or none).
struct Line {
    std::size_t begin = 0;
    std::size_t contentEnd = 0;
    std::size_t end = 0;
};

bool nextLine(std::string_view text, std::size_t& pos, Line& line) {
    if (pos >= text.size()) return false;
    line.begin = pos;
    const std::size_t stop = text.find_first_of(kLineEnd, pos);
    if (stop == std::string_view::npos) {
        line.contentEnd = line.end = text.size();
    } else {
        line.contentEnd = stop;
        line.end = stop + 1;
        if (text[stop] == '\r' && line.end < text.size() && text[line.end] == '\n') ++line.end;
    }
    pos = line.end;
    return true;
}

enum class LineKind { Other, Section, Key };

struct LineInfo {
    LineKind kind = LineKind::Other;
    std::string_view name;
    std::string_view value;  // trimmed, quotes still on
};

LineInfo classify(std::string_view text, const Line& line) {
    const std::string_view content = trimBlanks(text.substr(line.begin, line.contentEnd - line.begin));
    if (content.empty() || content.front() == ';') return {};
    if (content.front() == '[') {
        // A "[" without "]" opens no section; the lines after it still belong to the section before.
        const std::size_t close = content.find(']');
        if (close == std::string_view::npos) return {};
        return {LineKind::Section, trimBlanks(content.substr(1, close - 1)), {}};
    }
    const std::size_t eq = content.find('=');
    if (eq == std::string_view::npos) return {};
    return {LineKind::Key, trimBlanks(content.substr(0, eq)), trimBlanks(content.substr(eq + 1))};
}

std::string valueRead(std::string_view raw) {
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front()) {
        raw = raw.substr(1, raw.size() - 2);
    }
    return std::string(raw.substr(0, kProfileValueMax));
}

#ifdef _WIN32
// What a rewritten file takes over from the one it replaces: its attributes.
using KeptState = DWORD;
#else
// What a rewritten file takes over from the one it replaces: its permission bits.
using KeptState = mode_t;
#endif

// The path of a settings text for the file system's own functions: on Windows the wide path.
std::filesystem::path fsPath(const std::string& text) {
#ifdef _WIN32
    return pathFromSettingsText(text);
#else
    return text;
#endif
}

int openForReading(const std::string& path) {
#ifdef _WIN32
    return ::_wopen(pathFromSettingsText(path).c_str(), _O_RDONLY | _O_BINARY);
#else
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
}

enum class ReadResult { Ok, Missing, Failed };

ReadResult readWholeFile(const std::string& path, std::string& out) {
    out.clear();
    const int fd = openForReading(path);
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return ReadResult::Failed;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ReadResult::Ok;
}

std::string findValue(std::string_view text, std::string_view section, std::string_view key) {
    bool inSection = false;
    std::size_t pos = bodyStart(text);
    Line line;
    while (nextLine(text, pos, line)) {
        const LineInfo info = classify(text, line);
        if (info.kind == LineKind::Section) {
            if (inSection) break;  // only the first copy of a section is searched
            inSection = sameName(info.name, section);
        } else if (info.kind == LineKind::Key && inSection && sameName(info.name, key)) {
            return valueRead(info.value);
        }
    }
    return {};
}

bool hasLineEnd(std::string_view s) { return s.find_first_of(kLineEnd) != std::string_view::npos; }

bool entryAllowed(const ProfileEntry& e) {
    if (hasLineEnd(e.section) || hasLineEnd(e.key) || hasLineEnd(e.value)) return false;
    const std::string_view section = trimBlanks(e.section);
    const std::string_view key = trimBlanks(e.key);
    if (section.empty() || key.empty()) return false;
    if (section.find(']') != std::string_view::npos) return false;
    if (key.find('=') != std::string_view::npos || key.front() == ';' || key.front() == '[') return false;
    return true;
}

// Sets one key in the file's text. Lines that are not rewritten keep their bytes and their own line
// ends; every line this writes ends with CR LF.
void applyEntry(std::string& text, const ProfileEntry& e) {
    const std::string_view section = trimBlanks(e.section);
    const std::string_view key = trimBlanks(e.key);
    bool inSection = false;
    Line last;  // the section's header or its last key line: a new key goes directly after it
    std::size_t pos = bodyStart(text);
    Line line;
    while (nextLine(text, pos, line)) {
        const LineInfo info = classify(text, line);
        if (info.kind == LineKind::Section) {
            if (inSection) break;
            if (sameName(info.name, section)) {
                inSection = true;
                last = line;
            }
        } else if (info.kind == LineKind::Key && inSection) {
            if (sameName(info.name, key)) {
                // The file's spelling of the key stays; blanks around it and "=" do not.
                const std::string replaced = std::string(info.name) + "=" + e.value + std::string(kLineEnd);
                text.replace(line.begin, line.end - line.begin, replaced);
                return;
            }
            last = line;
        }
    }
    std::string added;
    if (inSection) {
        if (last.contentEnd == last.end) added = kLineEnd;
        added += std::string(key) + "=" + e.value + std::string(kLineEnd);
        text.insert(last.end, added);
        return;
    }
    if (text.size() > bodyStart(text) && text.back() != '\n' && text.back() != '\r') added = kLineEnd;
    added += "[" + std::string(section) + "]" + std::string(kLineEnd) + std::string(key) + "=" + e.value +
             std::string(kLineEnd);
    text += added;
}

long ownProcessId() {
#ifdef _WIN32
    return static_cast<long>(::GetCurrentProcessId());
#else
    return static_cast<long>(::getpid());
#endif
}

// True only when no process `pid` runs any more; a process that cannot be asked counts as running.
bool processEnded(long pid) {
#ifdef _WIN32
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return ::GetLastError() == ERROR_INVALID_PARAMETER;
    // A handle still held elsewhere keeps an ended process's object, and its number, alive.
    DWORD code = 0;
    const bool ended = ::GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    ::CloseHandle(process);
    return ended;
#else
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
#endif
}

// A write cut short by a crash leaves its temporary file ".<name>.<pid>.<n>" behind; those of processes
// that no longer run are removed, so the settings folder does not fill up with them.
void removeLeftoverTemporaries(const std::string& folder, const std::string& name) {
    using Native = std::filesystem::path::string_type;
    const Native start = fsPath("." + name + ".").native();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(fsPath(folder), error)) {
        const Native file = entry.path().filename().native();
        if (file.size() <= start.size() || file.compare(0, start.size(), start) != 0) continue;
        // The rest is "<pid>.<n>": digits and dots only, so it converts character by character.
        std::string rest;
        for (std::size_t i = start.size(); i < file.size(); ++i) {
            if ((file[i] < '0' || file[i] > '9') && file[i] != '.') {
                rest.clear();
                break;
            }
            rest += static_cast<char>(file[i]);
        }
        const std::size_t dot = rest.find('.');
        if (dot == 0 || dot == std::string::npos) continue;
        const long pid = std::strtol(rest.substr(0, dot).c_str(), nullptr, 10);
        if (pid <= 0 || pid == ownProcessId()) continue;
        if (processEnded(pid)) std::filesystem::remove(entry.path(), error);
    }
}

#ifdef _WIN32

// Writes `text` to a new file beside `path`, flushes it and moves it over `path` (write-through), so a
// crash leaves either the old file or the new one, never a truncated one. `attributes` empty: a new
// file with none.
bool replaceFile(const std::string& path, std::string_view text, std::optional<KeptState> attributes) {
    const std::size_t slash = path.find_last_of("/\\");
    // The folder with its closing separator; empty for a file in the current folder.
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const DWORD created = attributes && *attributes != 0 ? *attributes : FILE_ATTRIBUTE_NORMAL;
    std::filesystem::path temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp = pathFromSettingsText(folder + "." + name + "." + std::to_string(ownProcessId()) + "." +
                                    std::to_string(attempt));
        file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, created, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return false;
    }
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    while (ok && !text.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
        DWORD written = 0;
        ok = ::WriteFile(file, text.data(), chunk, &written, nullptr) && written > 0;
        text.remove_prefix(written);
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

// The settings file that stands at `path`, checked before it is rewritten: false when it may not be
// written. The read-only attribute marks it read-only by intent. `kept` gets the attributes that the
// new file takes over.
bool mayRewrite(const std::string& path, KeptState& kept) {
    const DWORD attributes = ::GetFileAttributesW(pathFromSettingsText(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) != 0) return false;
    kept = attributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    return true;
}

// Links to settings files need extra rights on Windows and are left to the system: the file named is
// replaced where it stands.
bool resolveLink(std::string&) { return true; }

#else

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

// Writes `text` to a new file beside `path` and renames it over `path`, so a crash leaves either the
// old file or the new one, never a truncated one. `mode` empty: a new file with the umask's permissions.
bool replaceFile(const std::string& path, std::string_view text, std::optional<KeptState> mode) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + "/." + name + "." + std::to_string(::getpid()) + "." + std::to_string(attempt);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = (!mode || ::fchmod(fd, *mode) == 0) && writeAll(fd, text) && ::fsync(fd) == 0;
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

bool mayRewrite(const std::string& path, KeptState& kept) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    // A file without any write permission is read-only by intent, even for a user who could override it.
    if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) return false;
    kept = st.st_mode & 07777;
    return true;
}

// A settings file that is a link is rewritten where the link points, and the link stays.
bool resolveLink(std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char* target = ::realpath(path.c_str(), nullptr);
    if (target == nullptr) return false;
    path = target;
    std::free(target);
    return true;
}

#endif

}  // namespace

std::string profilePath(const std::string& dir, const std::string& baseName) {
#ifdef _WIN32
    // Windows takes "/" as well, but shows and expects "\".
    constexpr char kSeparator = '\\';
#else
    constexpr char kSeparator = '/';
#endif
    if (dir.empty()) return baseName + ".ini";
    if (dir.back() == '/' || dir.back() == kSeparator) return dir + baseName + ".ini";
    return dir + kSeparator + baseName + ".ini";
}

std::string ReadIni(const std::string& dir, const std::string& baseName, const std::string& section,
                    const std::string& key) {
    std::string text;
    if (readWholeFile(profilePath(dir, baseName), text) != ReadResult::Ok) return {};
    return findValue(text, trimBlanks(section), trimBlanks(key));
}

bool WriteIni(const std::string& dir, const std::string& baseName, const std::string& section,
              const std::string& key, const std::string& value) {
    return WriteIniEntries(dir, baseName, {{section, key, value}});
}

bool WriteIniEntries(const std::string& dir, const std::string& baseName,
                     const std::vector<ProfileEntry>& entries) {
    if (baseName.empty()) return false;
    for (const ProfileEntry& e : entries) {
        if (!entryAllowed(e)) return false;
    }
    std::string path = profilePath(dir, baseName);
    if (!resolveLink(path)) return false;
    std::string text;
    const ReadResult read = readWholeFile(path, text);
    if (read == ReadResult::Failed) return false;
    std::optional<KeptState> kept;
    if (read == ReadResult::Ok) {
        KeptState state{};
        if (!mayRewrite(path, state)) return false;
        kept = state;
    }
    for (const ProfileEntry& e : entries) applyEntry(text, e);
    return replaceFile(path, text, kept);
}

ProfileSnapshot::ProfileSnapshot(const std::string& dir, const std::string& baseName) {
    std::string text;
    if (readWholeFile(profilePath(dir, baseName), text) != ReadResult::Ok) return;
    std::map<std::string, std::string>* current = nullptr;  // null in a repeated section
    std::size_t pos = bodyStart(text);
    Line line;
    while (nextLine(text, pos, line)) {
        const LineInfo info = classify(text, line);
        if (info.kind == LineKind::Section) {
            auto [it, isNew] = sections_.try_emplace(foldedName(info.name));
            current = isNew ? &it->second : nullptr;
        } else if (info.kind == LineKind::Key && current != nullptr) {
            const std::string folded = foldedName(info.name);
            if (!current->contains(folded)) current->emplace(folded, valueRead(info.value));
        }
    }
}

std::string ProfileSnapshot::value(std::string_view section, std::string_view key) const {
    const auto s = sections_.find(foldedName(trimBlanks(section)));
    if (s == sections_.end()) return {};
    const auto k = s->second.find(foldedName(trimBlanks(key)));
    return k == s->second.end() ? std::string() : k->second;
}

}  // namespace vemro
