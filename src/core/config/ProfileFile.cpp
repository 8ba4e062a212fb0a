// The profile-file format: reading keys, and rewriting the file with changed keys, atomically.
#include "core/config/ProfileFile.h"

#include <algorithm>
#include <optional>

#include "core/base/AtomicFile.h"
#include "core/base/Blanks.h"
#include "core/base/Windows1252.h"
#include "core/config/RegularFile.h"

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

}  // namespace

std::string profilePath(const std::string& dir, const std::string& baseName) {
    const char separator = pathSeparator();
    if (dir.empty()) return baseName + ".ini";
    if (dir.back() == '/' || dir.back() == separator) return dir + baseName + ".ini";
    return dir + separator + baseName + ".ini";
}

std::string ReadIni(const std::string& dir, const std::string& baseName, const std::string& section,
                    const std::string& key) {
    return findValue(readProfileText(profilePath(dir, baseName)), trimBlanks(section), trimBlanks(key));
}

bool WriteIni(const std::string& dir, const std::string& baseName, const std::string& section, const std::string& key,
              const std::string& value) {
    return writeIniEntries(dir, baseName, {{section, key, value}});
}

namespace {

// Where a replacement of the file at `path` starts: the file it writes (a link followed), what that
// file holds (nothing when there is none yet) and what its replacement keeps of it. Nullopt when the
// file may not be replaced.
struct Replacement {
    std::string path;
    std::string bytes;
    std::optional<KeptFileState> kept;
};

std::optional<Replacement> startReplacement(const std::string& path) {
    std::optional<std::string> target = replacedFilePath(path);
    if (!target) return std::nullopt;
    Replacement r{std::move(*target), {}, std::nullopt};
    const ReadResult read = readWholeFile(r.path, r.bytes);
    if (read == ReadResult::Failed) return std::nullopt;
    if (read == ReadResult::Ok) {
        KeptFileState state{};
        if (!mayReplaceFile(r.path, state)) return std::nullopt;
        r.kept = state;
    }
    return r;
}

bool allAllowed(const std::vector<ProfileEntry>& entries) {
    return std::all_of(entries.begin(), entries.end(), entryAllowed);
}

}  // namespace

bool writeIniEntries(const std::string& dir, const std::string& baseName, const std::vector<ProfileEntry>& entries) {
    if (baseName.empty() || !allAllowed(entries)) return false;
    std::optional<Replacement> r = startReplacement(profilePath(dir, baseName));
    if (!r) return false;
    ProfileText file(std::move(r->bytes));
    for (const ProfileEntry& e : entries) applyEntry(file, e);
    return replaceFile(r->path, file.bytes(), r->kept);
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
    if (!allAllowed(entries)) return false;
    const std::optional<Replacement> r = startReplacement(path);
    if (!r) return false;
    ProfileText file{std::string()};
    for (const ProfileEntry& e : entries) applyEntry(file, e);
    return replaceFile(r->path, file.bytes(), r->kept);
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
