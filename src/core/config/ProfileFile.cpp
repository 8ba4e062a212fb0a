// The profile-file format: reading keys, and rewriting the file with changed keys, atomically.
#include "core/config/ProfileFile.h"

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

#include "core/base/Blanks.h"
#include "core/base/SettingsPath.h"
#include "core/config/RegularFile.h"
#include "core/base/Windows1252.h"

namespace vemro {
namespace {

// A UTF-8 byte order mark is skipped when reading (so a section header on the first line is still
// found) and kept as it is when rewriting; the Windows functions would take it as part of line 1.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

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
        if (foldCase(static_cast<unsigned char>(a[i])) != foldCase(static_cast<unsigned char>(b[i]))) return false;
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

// A value ends at a NUL byte, as the C string that the profile functions hand over does; the blanks
// before it and the quotes around what is left go as for any value.
std::string valueRead(std::string_view raw) {
    if (const std::size_t nul = raw.find('\0'); nul != std::string_view::npos) raw = trimBlanks(raw.substr(0, nul));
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

enum class ReadResult { Ok, Missing, Failed };

// Only a regular file is read or replaced: a FIFO, a device or a folder at the path is unreadable.
ReadResult readWholeFile(const std::string& path, std::string& out) {
    switch (readRegularFile(path, kProfileFileMaxBytes, out)) {
        case RegularFileRead::Ok: return ReadResult::Ok;
        case RegularFileRead::Missing: return ReadResult::Missing;
        case RegularFileRead::Refused: break;
    }
    return ReadResult::Failed;
}

// A file's text as the reader sees it. A file that starts with a UTF-16 byte order mark (as Windows
// saves "Unicode" text) is read and written in UTF-16 of that byte order, as the profile functions do:
// each code unit is one Windows-1252 byte here ("?" for a character the code page cannot hold), so
// positions in the text are positions in the file's code units, and lines that are not rewritten keep
// their code units exactly. Any other file is Windows-1252 bytes as they stand.
class ProfileText {
public:
    explicit ProfileText(std::string bytes) {
        if (bytes.starts_with(kUtf16LeBom)) {
            encoding_ = Encoding::Utf16Le;
        } else if (bytes.starts_with(kUtf16BeBom)) {
            encoding_ = Encoding::Utf16Be;
        } else {
            text_ = std::move(bytes);
            return;
        }
        const std::size_t units = (bytes.size() - 2) / 2;
        units_.reserve(units);
        text_.reserve(units);
        for (std::size_t i = 0; i < units; ++i) {
            const auto first = static_cast<unsigned char>(bytes[2 + 2 * i]);
            const auto second = static_cast<unsigned char>(bytes[3 + 2 * i]);
            const auto unit =
                static_cast<char16_t>(encoding_ == Encoding::Utf16Le ? first | second << 8 : first << 8 | second);
            units_ += unit;
            text_ += windows1252FromUnicode(unit);
        }
        // Half a code unit at the end stays the file's last byte.
        if (bytes.size() % 2 != 0) oddLastByte_ = bytes.back();
    }

    const std::string& text() const { return text_; }

    // Replaces `removed` bytes at `at` of the text with the Windows-1252 text `inserted`.
    void replace(std::size_t at, std::size_t removed, std::string_view inserted) {
        text_.replace(at, removed, inserted);
        if (encoding_ == Encoding::Bytes) return;
        std::u16string units;
        units.reserve(inserted.size());
        for (char c : inserted) units += unicodeFromWindows1252(static_cast<unsigned char>(c));
        units_.replace(at, removed, units);
    }

    // The file's bytes.
    std::string bytes() const {
        if (encoding_ == Encoding::Bytes) return text_;
        const bool little = encoding_ == Encoding::Utf16Le;
        std::string bytes(little ? kUtf16LeBom : kUtf16BeBom);
        bytes.reserve(2 + 2 * units_.size() + 1);
        for (const char16_t unit : units_) {
            const auto low = static_cast<char>(unit & 0xFF);
            const auto high = static_cast<char>(unit >> 8);
            bytes += little ? low : high;
            bytes += little ? high : low;
        }
        if (oddLastByte_) bytes += *oddLastByte_;
        return bytes;
    }

private:
    enum class Encoding { Bytes, Utf16Le, Utf16Be };
    static constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
    static constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

    Encoding encoding_ = Encoding::Bytes;
    std::string text_;
    std::u16string units_;
    std::optional<char> oddLastByte_;
};

// The text of the profile file at `path`; a missing or unreadable file is an empty one.
std::string readProfileText(const std::string& path) {
    std::string bytes;
    if (readWholeFile(path, bytes) != ReadResult::Ok) return {};
    return ProfileText(std::move(bytes)).text();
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
void applyEntry(ProfileText& file, const ProfileEntry& e) {
    const std::string_view text = file.text();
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
                file.replace(line.begin, line.end - line.begin, replaced);
                return;
            }
            last = line;
        }
    }
    std::string added;
    if (inSection) {
        if (last.contentEnd == last.end) added = kLineEnd;
        added += std::string(key) + "=" + e.value + std::string(kLineEnd);
        file.replace(last.end, 0, added);
        return;
    }
    if (text.size() > bodyStart(text) && text.back() != '\n' && text.back() != '\r') added = kLineEnd;
    added += "[" + std::string(section) + "]" + std::string(kLineEnd) + std::string(key) + "=" + e.value +
             std::string(kLineEnd);
    file.replace(text.size(), 0, added);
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
std::optional<std::string> linkTarget(const std::string& path) { return path; }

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

// The file that `path` names: a settings file that is a link is read and rewritten where the link
// points, and the link stays; a link that points to no file yet has it created there. nullopt for a
// link that cannot be read or a loop of links.
std::optional<std::string> linkTarget(const std::string& path) {
    namespace fs = std::filesystem;
    constexpr int kMaxLinks = 40;
    fs::path file(path);
    for (int links = 0; links < kMaxLinks; ++links) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(file, error))) return file.string();
        const fs::path target = fs::read_symlink(file, error);
        if (error) return std::nullopt;
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    return std::nullopt;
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
    return findValue(readProfileText(profilePath(dir, baseName)), trimBlanks(section), trimBlanks(key));
}

bool WriteIni(const std::string& dir, const std::string& baseName, const std::string& section, const std::string& key,
              const std::string& value) {
    return writeIniEntries(dir, baseName, {{section, key, value}});
}

bool writeIniEntries(const std::string& dir, const std::string& baseName, const std::vector<ProfileEntry>& entries) {
    if (baseName.empty()) return false;
    for (const ProfileEntry& e : entries) {
        if (!entryAllowed(e)) return false;
    }
    const std::optional<std::string> target = linkTarget(profilePath(dir, baseName));
    if (!target) return false;
    const std::string& path = *target;
    std::string bytes;
    const ReadResult read = readWholeFile(path, bytes);
    if (read == ReadResult::Failed) return false;
    std::optional<KeptState> kept;
    if (read == ReadResult::Ok) {
        KeptState state{};
        if (!mayRewrite(path, state)) return false;
        kept = state;
    }
    ProfileText file(std::move(bytes));
    for (const ProfileEntry& e : entries) applyEntry(file, e);
    return replaceFile(path, file.bytes(), kept);
}

bool readProfileLines(const std::string& path, std::size_t maxBytes, std::vector<ProfileLine>& lines) {
    lines.clear();
    std::string bytes;
    if (readRegularFile(path, std::min(maxBytes, kProfileFileMaxBytes), bytes) != RegularFileRead::Ok) return false;
    const std::string text = ProfileText(std::move(bytes)).text();
    std::size_t pos = bodyStart(text);
    Line line;
    while (nextLine(text, pos, line)) {
        const LineInfo info = classify(text, line);
        ProfileLine out;
        out.text = text.substr(line.begin, line.contentEnd - line.begin);
        switch (info.kind) {
            case LineKind::Section:
                out.kind = ProfileLine::Kind::Section;
                out.name = info.name;
                break;
            case LineKind::Key:
                out.kind = ProfileLine::Kind::Key;
                out.name = info.name;
                out.value = valueRead(info.value);
                break;
            case LineKind::Other: {
                const std::string_view content = trimBlanks(out.text);
                out.kind =
                    content.empty() || content.front() == ';' ? ProfileLine::Kind::Blank : ProfileLine::Kind::Other;
                break;
            }
        }
        lines.push_back(std::move(out));
    }
    return true;
}

bool writeProfileFile(const std::string& path, const std::vector<ProfileEntry>& entries) {
    for (const ProfileEntry& e : entries) {
        if (!entryAllowed(e)) return false;
    }
    const std::optional<std::string> target = linkTarget(path);
    if (!target) return false;
    std::string old;
    const ReadResult read = readWholeFile(*target, old);
    if (read == ReadResult::Failed) return false;
    std::optional<KeptState> kept;
    if (read == ReadResult::Ok) {
        KeptState state{};
        if (!mayRewrite(*target, state)) return false;
        kept = state;
    }
    ProfileText file{std::string()};
    for (const ProfileEntry& e : entries) applyEntry(file, e);
    return replaceFile(*target, file.bytes(), kept);
}

ProfileSnapshot::ProfileSnapshot(const std::string& dir, const std::string& baseName) {
    const std::string text = readProfileText(profilePath(dir, baseName));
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

bool ProfileSnapshot::contains(std::string_view section, std::string_view key) const {
    const auto s = sections_.find(foldedName(trimBlanks(section)));
    return s != sections_.end() && s->second.contains(foldedName(trimBlanks(key)));
}

}  // namespace vemro
