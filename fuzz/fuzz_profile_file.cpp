// Fuzz target: the input is a settings file; keys are read, one key is written, the settings loaded.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/ProfileFile.h"
#include "core/config/Settings.h"
#include "core/base/Windows1252.h"
#include "support/Fakes.h"

namespace {

using namespace vemro;

// Writes the input to a settings file and checks the profile functions against a small model of
// their rules. A grid of sections and keys is read by ReadIni and by a snapshot, then the input's
// last bytes choose one write, whose effect is compared with the bytes and values kept from
// before. A refused group and a load, save and load of the settings follow on the same file, so
// each step starts from what the last one left. The folder is made once at start-up, and a broken
// rule aborts the process through fail.
constexpr const char* kBase = "Einstellungen";
// Bounds the grid: with the three fixed names on each side it has at most 7 x 7 = 49 pairs, each
// read before and again after an accepted write.
constexpr std::size_t kNamesFromInput = 4;

std::string gDir;
std::string gFile;

void removeDir() {
    std::error_code ignored;
    // The overload with an error code keeps a failed removal from throwing, which at exit would
    // end in std::terminate.
    std::filesystem::remove_all(gDir, ignored);
}

void fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "invariant broken: %s %s\n", what, detail.c_str());
    // std::abort runs no atexit handlers, so the folder has to go here.
    removeDir();
    std::abort();
}

void writeFile(std::string_view bytes) {
    std::ofstream out(gFile, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) fail("cannot write the test file");
}

std::string readFile() {
    std::ifstream in(gFile, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool isUtf16(std::string_view bytes) { return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"); }

// The file as the reader sees it: a UTF-16 file one Windows-1252 byte per code unit, any other as it is.
std::string readable(std::string_view bytes) {
    if (!isUtf16(bytes)) return std::string(bytes);
    const bool little = bytes[0] == '\xFF';
    std::string text;
    // Starts behind the byte order mark and takes whole pairs only: FF FE 41 00 42 gives "A", and
    // the odd 42 is left to sameEncoding.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        text += windows1252FromUnicode(little ? first | second << 8 : first << 8 | second);
    }
    return text;
}

// A rewritten file keeps its encoding: a UTF-16 one its byte order mark and its odd last byte.
bool sameEncoding(const std::string& before, const std::string& after) {
    if (!isUtf16(before)) return !isUtf16(after);
    // Text is added or removed in whole code units, so the size stays odd or even as it was.
    if (after.compare(0, 2, before, 0, 2) != 0 || after.size() % 2 != before.size() % 2) return false;
    return before.size() % 2 == 0 || after.back() == before.back();
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Offsets into the split text: the content is [begin, contentEnd), its line end [contentEnd, end).
// The two ends are equal for a last line that is not closed.
struct Line {
    std::size_t begin;
    std::size_t contentEnd;
    std::size_t end;
};

// CR, LF and CR LF each end one line: "a\r\nb" gives {0, 1, 3} and {3, 4, 4}. Text that ends with
// a line end gets no empty line after it.
std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t stop = pos;
        while (stop < text.size() && !isLineEnd(text[stop])) ++stop;
        std::size_t end = stop;
        if (end < text.size()) {
            ++end;
            if (text[stop] == '\r' && end < text.size() && text[end] == '\n') ++end;
        }
        lines.push_back({pos, stop, end});
        pos = end;
    }
    return lines;
}

// Names that may fold to the same name: equal length, and every byte pair equal, equal in ASCII
// case, or both outside ASCII (where Windows-1252 folding decides).
bool mayBeSameName(std::string_view a, std::string_view b) {
    a = trim(a);
    b = trim(b);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        // Errs towards "same": E4 matches C4, but also F6. A false match only skips one comparison
        // in the check for other changed keys, while a false mismatch would report a change that
        // was asked for.
        if (x == y || (x >= 0x80 && y >= 0x80)) continue;
        const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        if (lower(x) != lower(y)) return false;
    }
    return true;
}

bool writeAllowed(std::string_view section, std::string_view key, std::string_view value) {
    // Line ends are looked for before trimming and in the value too; they would split the written
    // line in two.
    for (std::string_view s : {section, key, value}) {
        if (s.find_first_of("\r\n") != std::string_view::npos) return false;
    }
    section = trim(section);
    key = trim(key);
    if (section.empty() || key.empty()) return false;
    // A ']' would close the section header early, and a '=' would move the border between key and
    // value.
    if (section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos) return false;
    // The key is trimmed and not empty here, so front() is valid and " ;k" is refused like ";k".
    return key.front() != ';' && key.front() != '[';
}

// The new file is the old one with exactly one line replaced by the written key, or with the written
// key (and its section header, at the end) inserted at a line boundary; nothing else differs.
bool onlyTheKeyChanged(const std::string& before, const std::string& after, std::string_view section,
                       std::string_view key, const std::string& value) {
    // Prefix and suffix are counted independently and may overlap: "aa" and "aaa" share two bytes
    // at both ends. That is wanted, as a repeated line can be inserted at several places with the
    // same result.
    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < before.size() && suffix < after.size() &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    // True if `before` with [cutBegin, cutEnd) replaced by `insert` is exactly `after`. For
    // "k=1\r\n" and "k=22\r\n" prefix and suffix are both 2; cutting 0 to 5 needs 0 <= 2, 0 <= 2
    // and a size of 5 - 5 + 6 = 6. The prefix test must come first: it keeps cutBegin within
    // `after`, where compare would otherwise throw.
    const auto fits = [&](std::size_t cutBegin, std::size_t cutEnd, const std::string& insert) {
        return cutBegin <= prefix && before.size() - cutEnd <= suffix &&
               after.size() == before.size() - (cutEnd - cutBegin) + insert.size() &&
               after.compare(cutBegin, insert.size(), insert) == 0;
    };
    const std::string keyLine = std::string(trim(key)) + "=" + value + "\r\n";
    const std::vector<Line> lines = splitLines(before);
    for (const Line& l : lines) {
        const std::string_view content = trim(std::string_view(before).substr(l.begin, l.contentEnd - l.begin));
        const std::size_t eq = content.find('=');
        if (eq == std::string_view::npos) continue;
        // A replaced line keeps the file's spelling of its key but loses the blanks around '=' and
        // ends in CR LF: "comport = 1" becomes "comport=7\r\n".
        const std::string replaced = std::string(trim(content.substr(0, eq))) + "=" + value + "\r\n";
        if (fits(l.begin, l.end, replaced)) return true;
    }
    // A file of nothing but the UTF-8 mark has no line to close, so the new text follows the mark
    // directly.
    const bool bomOnly = before == "\xEF\xBB\xBF";
    const std::string closeLast =
        !before.empty() && !bomOnly && !isLineEnd(before.back()) ? std::string("\r\n") : std::string();
    for (const Line& l : lines) {
        // An empty cut at a line's start is a pure insertion.
        if (fits(l.begin, l.begin, keyLine)) return true;
    }
    // At the end of the file an open last line is closed first: "x=1" is followed by "\r\n" and
    // then the key.
    if (fits(before.size(), before.size(), closeLast + keyLine)) return true;
    return fits(before.size(), before.size(), closeLast + "[" + std::string(trim(section)) + "]\r\n" + keyLine);
}

// Compares two loads, not the load with the file: values the first load has adjusted must then
// survive saving unchanged.
void checkSettingsRoundTrip() {
    test::CountingPump pump;
    test::ScriptedPort port(pump);
    Settings loaded;
    loaded.SettingsDir = gDir;
    LoadSettings(loaded, port);
    if (!loaded.HeaterPrefix.ends_with(": ") || !loaded.ControllerPrefix.ends_with(": ")) fail("prefix");
    for (const auto* list : {&loaded.HeaterQueries, &loaded.ControllerQueries}) {
        for (const std::string& q : *list) {
            if (q.empty() || q.size() > kProfileValueMax) fail("query", q);
        }
    }
    // Program::loadSettings hands this value straight to the pump, so the range must hold for
    // whatever the file says.
    if (loaded.PumpQuantumUs < 1 || loaded.PumpQuantumUs > 100000) fail("pump quantum");
    if (!SaveSettings(loaded)) fail("SaveSettings failed on a writable file");
    Settings again;
    again.SettingsDir = gDir;
    LoadSettings(again, port);
    if (again.ComPortNumber != loaded.ComPortNumber || again.RefreshSeconds != loaded.RefreshSeconds ||
        again.LoggingEnabled != loaded.LoggingEnabled || again.HeaterPrefix != loaded.HeaterPrefix ||
        again.ControllerPrefix != loaded.ControllerPrefix || again.HeaterQueries != loaded.HeaterQueries ||
        again.ControllerQueries != loaded.ControllerQueries || again.PumpQuantumUs != loaded.PumpQuantumUs ||
        again.LogDirectory != loaded.LogDirectory || again.SchoolWebAddress != loaded.SchoolWebAddress ||
        again.SerialDevices != loaded.SerialDevices)
        fail("settings changed by saving them");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A memory-backed folder where there is one: every write ends with fsync.
    std::string base = "/dev/shm";
    if (::access(base.c_str(), W_OK) != 0) base = std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/vemro-fuzz-XXXXXX";
    // mkdtemp writes the chosen name over the X's, hence the writable buffer; the folder is known
    // only after the call.
    if (::mkdtemp(pattern.data()) == nullptr) fail("no temporary folder");
    gDir = pattern;
    gFile = profilePath(gDir, kBase);
    // Covers a normal exit; fail removes the folder itself.
    std::atexit(removeDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    writeFile(input);
    // Names are taken from the decoded text, since those of a UTF-16 input have a second byte for
    // each character.
    const std::string inputText = readable(input);

    std::vector<std::string> sections = {"Programm", " heizung\t", "A"};
    std::vector<std::string> keys = {"COMPort", "Abfrage1", "  k "};
    // Includes a value beyond the length limit, one the writer must refuse for its CR, and one
    // whose length is given as 3 because the literal would otherwise stop at its NUL.
    std::vector<std::string> values = {"1",
                                       "",
                                       "a b",
                                       "x=y",
                                       ";c",
                                       "[d]",
                                       std::string(300, 'w'),
                                       "\xE4\x80",
                                       "\"q\"",
                                       " v",
                                       "v\r",
                                       std::string("1\0x", 3)};
    std::size_t fromSections = 0;
    std::size_t fromKeys = 0;
    for (const Line& l : splitLines(inputText)) {
        const std::string_view content = std::string_view(inputText).substr(l.begin, l.contentEnd - l.begin);
        if (const std::size_t open = content.find('[');
            open != std::string_view::npos && fromSections < kNamesFromInput) {
            // Without a ']' the count wraps to a huge number, which substr cuts to the rest of the
            // line: "[A" gives "A", and so does "x[A]y".
            sections.emplace_back(content.substr(open + 1, content.find(']', open) - open - 1));
            ++fromSections;
        }
        if (const std::size_t eq = content.find('='); eq != std::string_view::npos && fromKeys < kNamesFromInput) {
            keys.emplace_back(content.substr(0, eq));
            values.emplace_back(content.substr(eq + 1));
            ++fromKeys;
        }
    }

    // Copied before the refused names are added, so that the later pass walks the same pairs in
    // the same order as `before`.
    const std::vector<std::string> readSections = sections;
    const std::vector<std::string> readKeys = keys;
    const ProfileSnapshot snapshot(gDir, kBase);
    std::vector<std::string> before;
    for (const std::string& s : sections) {
        for (const std::string& k : keys) {
            const std::string v = ReadIni(gDir, kBase, s, k);
            if (v.size() > kProfileValueMax) fail("value longer than 254 bytes", v);
            if (snapshot.value(s, k) != v) fail("snapshot differs from ReadIni", s + "/" + k);
            before.push_back(v);
        }
    }

    // Names the writer must refuse are only written, never read.
    for (const char* s : {"", "A]", "a\rb"}) sections.emplace_back(s);
    for (const char* k : {"", "k=v", ";k", "[k", "k\n"}) keys.emplace_back(k);
    // The last bytes choose what is written, so the fuzzer can steer it.
    const auto pick = [&](const std::vector<std::string>& from, std::size_t back) -> const std::string& {
        // An input too short for a choice uses the position itself, so an empty one writes "a b"
        // to "Abfrage1" in "Programm". With eight keys a byte of 10 picks 10 % 8 = 2, "  k ". The
        // result refers into the list, which must not grow from here on.
        const std::size_t n = size > back ? data[size - 1 - back] : back;
        return from[n % from.size()];
    };
    const std::string& section = pick(sections, 0);
    const std::string& key = pick(keys, 1);
    const std::string& value = pick(values, 2);
    const std::string old = readFile();
    const bool written = WriteIni(gDir, kBase, section, key, value);
    const std::string now = readFile();
    // Checks both directions: an allowed write that fails is as wrong as a refused one that
    // succeeds.
    if (written != writeAllowed(section, key, value)) fail("write refused or allowed wrongly", section + "/" + key);
    if (!written) {
        if (now != old) fail("refused write changed the file");
    } else {
        if (!sameEncoding(old, now)) fail("encoding of the file changed");
        if (!onlyTheKeyChanged(readable(old), readable(now), section, key, value))
            fail("other lines changed", section + "/" + key);
        const std::string back = ReadIni(gDir, kBase, section, key);
        // A value reads back up to a NUL byte.
        const std::string stored = value.substr(0, value.find('\0'));
        // Values with a blank or quote at either end are left out of the exact comparison; "1\0x"
        // must come back as "1", and 300 w's cut to the limit.
        const bool plain = !stored.empty() && !isBlank(stored.front()) && !isBlank(stored.back()) &&
                           stored.front() != '"' && stored.front() != '\'' && stored.back() != '"' &&
                           stored.back() != '\'';
        if ((plain || stored.empty()) && back != stored.substr(0, kProfileValueMax)) fail("read back", value);
        std::size_t i = 0;
        for (const std::string& s : readSections) {
            for (const std::string& k : readKeys) {
                const bool target = mayBeSameName(s, section) && mayBeSameName(k, key);
                if (!target && ReadIni(gDir, kBase, s, k) != before[i]) fail("another key changed", s + "/" + k);
                // Counts skipped targets too, or `before` would fall out of step.
                ++i;
            }
        }
    }
    // Several keys in one replacement: one refused entry keeps all of them out of the file.
    const std::string beforeGroup = readFile();
    // The "=" key makes the group invalid whatever was picked, while the first entry alone could
    // be written and would reveal a partial write.
    if (writeIniEntries(gDir, kBase, {{"Programm", "COMPort", "7"}, {section, key, value}, {"A", "=", "x"}}))
        fail("group with a refused entry written");
    if (readFile() != beforeGroup) fail("refused group changed the file");
    checkSettingsRoundTrip();
    return 0;
}
