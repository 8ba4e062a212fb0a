// Parameter snapshots: the file format, its checks and the fields a restore sends.
#include "core/modules/ParameterSnapshot.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "core/base/Application.h"
#include "core/base/SettingsPath.h"
#include "core/base/SystemReason.h"
#include "core/config/ProfileFile.h"
#include "core/modules/BandCheck.h"

namespace vemro {
namespace {

// These point at the shared table objects, not at copies: isControllerType and planRestore tell
// dialogs apart by address. A module whose table is absent here cannot be loaded, as tableOfModule
// then returns nullptr.
constexpr std::array<const DialogTable*, 3> kTables{&kHeaterTable, &kControllerTable, &kStorageTable};

// A snapshot is a few hundred bytes; anything much longer is no snapshot.
constexpr std::size_t kSnapshotMaxBytes = 64u << 10;

// Keys are compared without regard to ASCII case when a file is read, but any other change to
// these words makes loadSnapshot refuse files already saved.
constexpr std::string_view kModuleKey = "Modul";
constexpr std::string_view kAddressKey = "Adresse";
constexpr std::string_view kControllerTypeKey = "Reglertyp";
constexpr std::string_view kVersionKey = "Version";
constexpr std::string_view kTimeKey = "Zeit";
constexpr std::string_view kCountKey = "Werte";

// The controller type is one of its table's tags, yet the file keeps it in the header and leaves
// it out of the value count. saveSnapshot and loadSnapshot both ask here, so they agree on its
// place.
bool isControllerType(const DialogTable& table, int index) {
    return &table == &kControllerTable && index == kControllerTypeField;
}

// Lowers ASCII letters only, whatever the locale: 'A' is 65 and becomes 97, 'a'. Windows-1252
// letters such as \xC4 stay as they are, so two names differing in the case of an umlaut remain
// different.
std::string folded(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
}

bool sameName(std::string_view a, std::string_view b) { return folded(a) == folded(b); }

// Pads but does not cut to two: 7 gives "07", 123 gives "123".
std::string twoDigits(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// The date goes unpadded and the time padded, as in "5.3.2024 07:04:09". parseTime reads this form
// back, so the two must change together.
std::string timeText(const LocalDateTime& t) {
    return std::to_string(t.day) + "." + std::to_string(t.month) + "." + std::to_string(t.year) + " " +
           twoDigits(t.hour) + ":" + twoDigits(t.minute) + ":" + twoDigits(t.second);
}

// The limit of nine characters keeps the result within an int, the largest being 999999999. The
// whole text must be used up: "12a" stops at the 'a' and gives nullopt, and a leading blank or
// plus sign is refused too.
std::optional<int> number(std::string_view text) {
    int n = 0;
    if (text.empty() || text.size() > 9) return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

// "d.m.yyyy hh:mm:ss" with every part in its calendar range.
std::optional<LocalDateTime> parseTime(std::string_view text) {
    int parts[6];
    // The '\0' stands for "no separator": the last part takes all the text that is left, so
    // anything after the seconds makes number fail.
    const char separators[] = {'.', '.', ' ', ':', ':', '\0'};
    // Each turn cuts one part off the front. "5.3.2024 07:04:09" gives 5, leaves "3.2024
    // 07:04:09", and ends with the parts 5, 3, 2024, 7, 4, 9.
    for (int i = 0; i < 6; ++i) {
        const std::size_t end = separators[i] ? text.find(separators[i]) : text.size();
        if (end == std::string_view::npos) return std::nullopt;
        const auto n = number(text.substr(0, end));
        if (!n) return std::nullopt;
        parts[i] = *n;
        text.remove_prefix(separators[i] ? end + 1 : end);
    }
    // The text has the day first, while LocalDateTime is filled from the year down, hence the
    // swapped indices.
    const LocalDateTime t{parts[2], parts[1], parts[0], parts[3], parts[4], parts[5]};
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    return t;
}

// "a.b.c" as three numbers.
std::optional<std::array<int, 3>> parseVersion(std::string_view text) {
    std::array<int, 3> v{};
    for (int i = 0; i < 3; ++i) {
        const std::size_t end = i < 2 ? text.find('.') : text.size();
        if (end == std::string_view::npos) return std::nullopt;
        const auto n = number(text.substr(0, end));
        if (!n) return std::nullopt;
        v[static_cast<std::size_t>(i)] = *n;
        text.remove_prefix(i < 2 ? end + 1 : end);
    }
    return v;
}

// The profile reader takes blanks off a value's ends and one pair of quotes around it; a value that
// would lose either is written inside quotes, so it reads back as it was.
std::string quotedForProfile(const std::string& value) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // The length test keeps a lone quote character from counting as both ends of a pair.
    const bool quoted =
        value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
    // An empty value is returned bare. A value of blank and 5 becomes \" 5\", and one already in
    // quotes gets a second pair, of which the reader takes off only the outer one.
    if (value.empty() || (!blank(value.front()) && !blank(value.back()) && !quoted)) return value;
    return "\"" + value + "\"";
}

// The two bytes are the German opening and closing quotation marks in Windows-1252, the encoding
// of the messages here.
std::string quotedName(std::string_view name) { return "\x84" + std::string(name) + "\x93"; }

bool hasControlCharacter(std::string_view text) {
    for (const char c : text) {
        // Where char is signed, the bytes from 0x80 up are negative and would pass for control
        // characters, so every umlaut would be refused without this cast.
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7F) return true;
    }
    return false;
}

// The maps answer lookups but lose the file's order and spelling, so both are kept beside them.
// Order decides whether the header is first and the end last; spelling serves the messages.
struct ParsedFile {
    // section (folded) -> key (folded) -> value; the sections in file order
    std::vector<std::string> sectionOrder;
    std::map<std::string, std::map<std::string, std::string>> sections;
    std::map<std::string, std::vector<std::string>> keyOrder;  // the file's spelling, for naming them
    std::map<std::string, std::string> sectionSpelling;
};

// Returns an empty string when all lines are accepted, else the damage in German. It stops at the
// first bad line and leaves `out` partly filled, so the caller must not use it after a failure.
std::string parse(const std::vector<ProfileLine>& lines, ParsedFile& out) {
    std::string current;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const ProfileLine& line = lines[n];
        const std::string where = "Zeile " + std::to_string(n + 1);
        if (hasControlCharacter(line.text)) return where + " enth\xE4lt Steuerzeichen.";
        switch (line.kind) {
            case ProfileLine::Kind::Blank: break;
            case ProfileLine::Kind::Other: return where + " ist weder Abschnitt noch Eintrag.";
            case ProfileLine::Kind::Section: {
                current = folded(line.name);
                // Names are compared folded, so [werte] after [Werte] is a repeat. Refusing
                // repeats here, as for keys below, means later lookups never have to choose
                // between two values.
                if (out.sections.contains(current)) return where + " wiederholt den Abschnitt [" + line.name + "].";
                // The bare index creates the section even if no key follows, so an empty section
                // still counts as seen.
                out.sections[current];
                out.sectionOrder.push_back(current);
                out.sectionSpelling[current] = line.name;
                break;
            }
            case ProfileLine::Kind::Key: {
                if (current.empty()) return where + " steht vor dem ersten Abschnitt.";
                auto& keys = out.sections[current];
                const std::string key = folded(line.name);
                if (keys.contains(key)) return where + " wiederholt den Eintrag " + quotedName(line.name) + ".";
                // Only the address may be empty: a settings file without one gives modules none.
                const bool address = current == folded(kSnapshotHeader) && sameName(line.name, kAddressKey);
                if (line.value.empty() && !address) return where + ": " + quotedName(line.name) + " hat keinen Wert.";
                keys.emplace(key, line.value);
                out.keyOrder[current].push_back(line.name);
                break;
            }
        }
    }
    return {};
}

// Gives nullptr alike for a missing section and a missing key. The result points into `f` and is
// valid only while `f` lives and that entry stays.
const std::string* find(const ParsedFile& f, std::string_view section, std::string_view key) {
    const auto s = f.sections.find(folded(section));
    if (s == f.sections.end()) return nullptr;
    const auto k = s->second.find(folded(key));
    return k == s->second.end() ? nullptr : &k->second;
}

}  // namespace

const DialogTable* tableOfModule(std::string_view module) {
    for (const DialogTable* t : kTables) {
        if (sameName(t->module, module)) return t;
    }
    return nullptr;
}

// Takes off one trailing ": " and returns a prefix without it whole, so an empty prefix gives an
// empty address.
std::string addressOfPrefix(std::string_view prefix) {
    if (prefix.ends_with(": ")) prefix.remove_suffix(2);
    return std::string(prefix);
}

std::string programVersion() {
    return std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." + std::to_string(kVersionRevision);
}

// Underscores part the time because Windows allows no colon in a file name. The numbers are
// unpadded, so sorting by name is not sorting by time.
std::string snapshotFileName(const DialogTable& table, const LocalDateTime& t) {
    return std::string(table.module) + "_" + std::to_string(t.day) + "." + std::to_string(t.month) + "." +
           std::to_string(t.year) + "_" + std::to_string(t.hour) + "_" + std::to_string(t.minute) + "_" +
           std::to_string(t.second) + ".ini";
}

std::string factorySnapshotFileName(const DialogTable& table) {
    return std::string(kFactoryStem) + std::string(table.module) + ".ini";
}

// Header entries are added both before and after the values. The file can be loaded only if they
// end up under one heading, as parse refuses a repeated section.
std::string saveSnapshot(const std::string& path, const ParameterSnapshot& s) {
    const std::string header(kSnapshotHeader);
    const std::string values(kSnapshotValues);
    // The header has to open the file, because loadSnapshot takes a file with any other first
    // section for no snapshot.
    std::vector<ProfileEntry> entries{
        {header, std::string(kModuleKey), std::string(s.table->module)},
        {header, std::string(kAddressKey), s.address},
    };
    // Counts only what goes into the values section. The controller type is excluded, just as
    // loadSnapshot excludes it, or the two counts would not match.
    int written = 0;
    for (std::size_t i = 0; i < s.table->tags.size() && i < s.values.size(); ++i) {
        const std::optional<std::string>& value = s.values[i];
        // A field whose read failed, or that holds nothing, is left out: an empty key would be sent.
        if (!value || value->empty()) continue;
        if (isControllerType(*s.table, static_cast<int>(i))) {
            entries.push_back({header, std::string(kControllerTypeKey), quotedForProfile(*value)});
        } else {
            entries.push_back({values, std::string(s.table->tags[i]), quotedForProfile(*value)});
            ++written;
        }
    }
    entries.push_back({header, std::string(kVersionKey), s.version});
    entries.push_back({header, std::string(kTimeKey), timeText(s.time)});
    // The end section comes last and counts the values: a file cut short lacks it.
    entries.push_back({std::string(kSnapshotEnd), std::string(kCountKey), std::to_string(written)});
    // A folder or a device where the file should go is not replaced, and the system has no word of
    // its own for that: the reason says what stands there.
    std::error_code ec;
    // If the lookup itself reports an error, both tests below are passed over and the write has to
    // give the reason.
    const std::filesystem::file_type there = std::filesystem::status(pathFromSettingsText(path), ec).type();
    if (!ec && there == std::filesystem::file_type::directory) return "Dort steht ein Ordner.";
    if (!ec && there != std::filesystem::file_type::regular && there != std::filesystem::file_type::not_found)
        return "Dort steht keine gew\xF6hnliche Datei.";
    // Cleared so that a value left by an earlier call is not reported as the cause of this
    // failure.
    errno = 0;
    if (writeProfileFile(path, entries)) return {};
    // With errno still 0 the system named no cause, and the failure is reported as write
    // protection.
    return errno != 0 ? systemReason(errno) : std::string("schreibgesch\xFCtzt");
}

// The checks go from the file as a whole to its single entries: readable, well formed, header
// first, end last, header entries, value count, unknown names. The first one that fails sets
// `refusal` and returns without a snapshot, so each later step may rely on those before it.
SnapshotLoad loadSnapshot(const std::string& path) {
    SnapshotLoad result;
    std::vector<ProfileLine> lines;
    if (!readProfileLines(path, kSnapshotMaxBytes, lines)) {
        result.refusal = "Die Datei kann nicht gelesen werden (sie fehlt, ist keine Datei oder ist zu gro\xDF).";
        return result;
    }
    ParsedFile f;
    if (std::string damage = parse(lines, f); !damage.empty()) {
        // The literal is split because a hex escape takes in every hex digit that follows: joined,
        // the 'd' would become part of \xE4. The other split literals here have the same reason.
        result.refusal = "Die Datei ist besch\xE4"
                         "digt: " +
                         damage;
        return result;
    }
    if (f.sectionOrder.empty() || f.sectionOrder.front() != folded(kSnapshotHeader)) {
        result.refusal = "Die Datei ist keine Sicherung von Moduleinstellungen.";
        return result;
    }
    if (f.sectionOrder.back() != folded(kSnapshotEnd)) {
        result.refusal = "Die Datei ist unvollst\xE4ndig: ihr Ende fehlt.";
        return result;
    }
    const auto missing = [&](std::string_view key) {
        return "Die Datei ist besch\xE4"
               "digt: die Angabe " +
               quotedName(key) + " fehlt oder ist ung\xFCltig.";
    };
    const std::string* module = find(f, kSnapshotHeader, kModuleKey);
    const DialogTable* table = module ? tableOfModule(*module) : nullptr;
    const std::string* version = find(f, kSnapshotHeader, kVersionKey);
    const auto versionNumbers = version ? parseVersion(*version) : std::nullopt;
    // Only a missing address entry is refused; an empty address is accepted.
    const std::string* address = find(f, kSnapshotHeader, kAddressKey);
    const std::string* time = find(f, kSnapshotHeader, kTimeKey);
    const auto when = time ? parseTime(*time) : std::nullopt;
    // The first of the header's entries that is missing or bad is named.
    const std::pair<bool, std::string_view> header[] = {{table != nullptr, kModuleKey},
                                                        {versionNumbers.has_value(), kVersionKey},
                                                        {address != nullptr, kAddressKey},
                                                        {when.has_value(), kTimeKey}};
    // Past this loop the table, address, version and time are all present, which the dereferences
    // below depend on.
    for (const auto& [good, key] : header) {
        if (!good) {
            result.refusal = missing(key);
            return result;
        }
    }

    ParameterSnapshot s;
    s.table = table;
    s.address = *address;
    s.version = *version;
    s.time = *when;
    // One slot per tag, so indices match the dialog's members; a slot left at nullopt means the
    // file has no value for it.
    s.values.assign(table->tags.size(), std::nullopt);
    // Collects each section and key pair this version understands, folded; the loop below adds
    // those of the module's tags.
    std::set<std::pair<std::string, std::string>> known{{folded(kSnapshotHeader), folded(kModuleKey)},
                                                        {folded(kSnapshotHeader), folded(kAddressKey)},
                                                        {folded(kSnapshotHeader), folded(kVersionKey)},
                                                        {folded(kSnapshotHeader), folded(kTimeKey)},
                                                        {folded(kSnapshotEnd), folded(kCountKey)}};
    int counted = 0;
    for (std::size_t i = 0; i < table->tags.size(); ++i) {
        const bool type = isControllerType(*table, static_cast<int>(i));
        const std::string_view section = type ? kSnapshotHeader : kSnapshotValues;
        const std::string_view key = type ? kControllerTypeKey : table->tags[i];
        known.insert({folded(section), folded(key)});
        if (const std::string* value = find(f, section, key)) {
            s.values[i] = *value;
            if (!type) ++counted;
        }
    }
    const std::string* count = find(f, kSnapshotEnd, kCountKey);
    // A count that is no number gives nullopt, which equals no int, so it is refused like a wrong
    // one. With a count of 12 and 11 values found, the file is refused too.
    if (!count || number(*count) != counted) {
        result.refusal = "Die Datei ist unvollst\xE4ndig: sie z\xE4hlt " + (count ? *count : std::string("keine")) +
                         " Werte und enth\xE4lt " + std::to_string(counted) + ".";
        return result;
    }

    std::vector<std::string> unknown;
    for (const std::string& section : f.sectionOrder) {
        const bool knownSection =
            section == folded(kSnapshotHeader) || section == folded(kSnapshotValues) || section == folded(kSnapshotEnd);
        if (!knownSection) {
            // An unknown section is named once as a whole; its keys are not listed.
            unknown.push_back("[" + f.sectionSpelling[section] + "]");
            continue;
        }
        for (const std::string& key : f.keyOrder[section]) {
            if (!known.contains({section, folded(key)})) unknown.push_back(f.sectionSpelling[section] + "/" + key);
        }
    }
    const std::array<int, 3> ours{kVersionMajor, kVersionMinor, kVersionRevision};
    // Arrays compare number by number from the left, so 1.10.0 is newer than 1.9.5, which
    // comparing the texts would get wrong. An equal version is not newer, so its unknown entries
    // are damage.
    if (!unknown.empty() && *versionNumbers <= ours) {
        result.refusal = "Die Datei ist besch\xE4"
                         "digt: unbekannter Eintrag " +
                         unknown.front() + ".";
        return result;
    }
    result.ignored = std::move(unknown);
    result.snapshot = std::move(s);
    return result;
}

std::vector<int> differingFields(const FieldValues& a, const FieldValues& b) {
    std::vector<int> out;
    // The shorter list counts as having no value past its end: {"1"} against {"1", "2"} gives
    // index 1, while a surplus nullopt gives nothing.
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::optional<std::string> none;
        const auto& x = i < a.size() ? a[i] : none;
        const auto& y = i < b.size() ? b[i] : none;
        // Compares texts, not numbers: "5" and "5.0" differ, and so do an empty text and no value.
        if (x != y) out.push_back(static_cast<int>(i));
    }
    return out;
}

RestorePlan planRestore(const ParameterSnapshot& snapshot, const DialogTable& dialog, const FieldValues& read,
                        bool advancedShown) {
    RestorePlan plan;
    // Compares addresses, so `dialog` must be the shared table object itself; a copy with the same
    // content would be refused.
    if (snapshot.table != &dialog) {
        plan.refusal = "Sie ist eine Sicherung des Moduls " + std::string(snapshot.table->module) + ", nicht " +
                       std::string(dialog.module) + ".";
        return plan;
    }
    const auto value = [](const FieldValues& v, std::size_t i) {
        return i < v.size() ? v[i] : std::optional<std::string>();
    };
    if (&dialog == &kControllerTable) {
        const auto theirs = value(snapshot.values, kControllerTypeField);
        const auto ours = value(read, kControllerTypeField);
        // Two missing values are equal, so the check passes when neither the snapshot nor the
        // module gave a type. If just one is missing, the restore is refused.
        if (theirs != ours) {
            plan.refusal = "Ihr Reglertyp " + (theirs ? *theirs : std::string("(keiner)")) +
                           " ist nicht der des Moduls: " + (ours ? *ours : std::string("(nicht gelesen)")) + ".";
            return plan;
        }
    }
    // The texts the fields would hold: the snapshot's where it has one, what was read elsewhere.
    FieldValues result(dialog.tags.size());
    for (std::size_t i = 0; i < result.size(); ++i) {
        // With the advanced section hidden, its member keeps the value read, even if the snapshot
        // has another.
        const bool applies = static_cast<int>(i) != dialog.advancedField || advancedShown;
        const auto theirs = value(snapshot.values, i);
        result[i] = theirs && applies ? theirs : value(read, i);
    }
    // The band is tested on the mixed result, as a snapshot may hold only one limit: its "20" for
    // the first field is checked with a "60" that was read for the second. A limit missing from
    // both goes in as an empty text.
    if (dialog.check == DialogCheck::StorageBand &&
        !bandAccepted(result[0].value_or(std::string()), result[1].value_or(std::string()))) {
        plan.refusal = "Minimal " + result[0].value_or("(leer)") + " und Maximal " + result[1].value_or("(leer)") +
                       ": " + std::string(dialog.checkMessage);
        return plan;
    }
    for (int i = 0; i < dialog.sendableFields; ++i) {
        const auto theirs = value(snapshot.values, static_cast<std::size_t>(i));
        // A field whose read failed but which the snapshot has counts as different, so it is
        // planned for sending.
        if (!theirs || theirs == value(read, static_cast<std::size_t>(i))) continue;
        (i != dialog.advancedField || advancedShown ? plan.fields : plan.leftOut).push_back(i);
    }
    return plan;
}

std::string snapshotRefusedMessage(const std::string& shownPath, std::string_view reason) {
    return "Die Sicherung " + shownPath +
           " wird nicht \xFC"
           "bernommen:\r" +
           std::string(reason);
}

std::string snapshotSaveFailedMessage(const std::string& shownPath, std::string_view reason) {
    return "Die Sicherung " + shownPath + " konnte nicht geschrieben werden:\r" + std::string(reason);
}

std::string snapshotUnchangedMessage(const std::string& shownPath) {
    return "Die Sicherung " + shownPath + " enth\xE4lt die gelesenen Werte: es gibt nichts zu senden.";
}

// The caller passes captions, not indices. The separator goes before each name but the first, as
// in "A, B"; an empty list would leave the heading with nothing under it.
std::string snapshotLeftOutMessage(const std::vector<std::string>& captions) {
    std::string names;
    for (const std::string& name : captions) names += (names.empty() ? "" : ", ") + name;
    return "Nicht \xFC"
           "bernommen, da die erweiterten Einstellungen ausgeblendet sind:\r" +
           names;
}

// Expects the names from SnapshotLoad::ignored, which loadSnapshot fills only for a file of a
// newer version.
std::string snapshotIgnoredMessage(const std::string& shownPath, const std::vector<std::string>& ignored) {
    std::string names;
    for (const std::string& name : ignored) names += (names.empty() ? "" : ", ") + name;
    return "Die Sicherung " + shownPath +
           " stammt von einer neueren Version. Diese Eintr\xE4ge kennt das Programm "
           "nicht und \xFC"
           "bergeht sie:\r" +
           names;
}

}  // namespace vemro
