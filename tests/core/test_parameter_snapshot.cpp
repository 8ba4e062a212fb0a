// Parameter snapshots on disk: what is saved comes back, what is damaged or foreign is refused with its
// reason, and a restore sends exactly the members that differ from what was read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "core/base/Application.h"
#include "core/modules/ParameterSnapshot.h"
#include "support/TempDir.h"

namespace vemro {
namespace {

using test::TempDir;

// One set of field values to be saved and loaded again. The entry at index i of values belongs to
// the tag at index i of the table, and nullopt stands for a field that was not read.
struct RoundTripCase {
    const char* name;
    const DialogTable* table;
    FieldValues values;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of dumping the bytes of the struct.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

// Built from the program's own version constants, because the loader judges unknown entries by the
// file's version: a fixed text here would turn into another version's file at the next version
// change.
const std::string kVersion =
    std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." + std::to_string(kVersionRevision);

// The fixed time has one-digit hours, minutes and seconds, so that padding shows: 5, 7, 9 is
// written as 05:07:09 in the file. The module address is "1" unless a test passes another.
ParameterSnapshot snapshotOf(const DialogTable& table, FieldValues values, std::string address = "1") {
    return {&table, std::move(address), kVersion, {2026, 12, 25, 5, 7, 9}, std::move(values)};
}

// Binary mode keeps each \r\n as it is on disk, which the comparisons of line ends below rely on.
// A file that can't be opened yields an empty string.
std::string bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces any earlier content. The temporary stream is closed at the end of the statement, so the
// bytes are on file before the caller loads them. Bytes are written by the string's length, so a
// NUL inside goes out too.
void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class RoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

// The heater values include texts that a trimming or converting reader would alter: a leading
// blank in " 10", a unit in "120 s", the single byte B0 and a pair of quotation marks. "0,5" must
// likewise keep its comma. Missing values stand in the middle as well as at the end, so a loader
// that merely filled fields in file order would shift the ones after the gap.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, RoundTripTest,
    ::testing::Values(RoundTripCase{"Heater",
                                    &kHeaterTable,
                                    {"30", "60", "3", "50", std::nullopt, "85", " 10", "120 s", "45\xB0", "\"2.50\""}},
                      RoundTripCase{"Controller", &kControllerTable, {"0,5", "1", std::nullopt, "2"}},
                      RoundTripCase{"ControllerWithoutType", &kControllerTable, {"0.5", "1", "2.50", std::nullopt}},
                      RoundTripCase{"Storage", &kStorageTable, {"35", "65"}},
                      RoundTripCase{"StorageHalfRead", &kStorageTable, {"35", std::nullopt}}),
    [](const auto& info) { return std::string(info.param.name); });

// Saves with address 7 rather than the helper's default of 1, so that the address checked below
// can only come from this snapshot.
TEST_P(RoundTripTest, SavedSnapshotLoadsBackAsItWasAndMissingFieldsHaveNoKey) {
    TempDir dir;
    const auto path = dir.path() / "snapshot.ini";
    const ParameterSnapshot saved = snapshotOf(*GetParam().table, GetParam().values, "7");

    // An empty text means success; otherwise saveSnapshot returns the reason for the failure.
    ASSERT_EQ(saveSnapshot(test::folderText(path), saved), "");
    const SnapshotLoad loaded = loadSnapshot(test::folderText(path));

    // Has to be an ASSERT: the lines below dereference the optional, which is empty after a
    // refusal.
    ASSERT_TRUE(loaded.snapshot) << loaded.refusal;
    EXPECT_TRUE(loaded.ignored.empty());
    // Compares pointers: the module name in the file must lead back to the very same table object,
    // not to an equal copy.
    EXPECT_EQ(loaded.snapshot->table, GetParam().table);
    EXPECT_EQ(loaded.snapshot->address, "7");
    EXPECT_EQ(loaded.snapshot->version, kVersion);
    const LocalDateTime t = loaded.snapshot->time;
    // Put into vectors so that a mismatch prints all six numbers at once.
    EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second}),
              (std::vector<int>{2026, 12, 25, 5, 7, 9}));
    EXPECT_EQ(loaded.snapshot->values, GetParam().values);

    const std::string bytes = bytesOf(path);
    // Checks the bytes as well as the loaded result, since a writer and a reader sharing the same
    // mistake would still agree with each other. The module has to be the first entry of its
    // section.
    EXPECT_NE(bytes.find("[Sicherung]\r\nModul=" + std::string(GetParam().table->module) + "\r\n"), std::string::npos)
        << bytes;
    EXPECT_TRUE(bytes.ends_with("\r\n"));
    for (std::size_t i = 0; i < GetParam().values.size(); ++i) {
        if (GetParam().values[i]) continue;
        // The leading line feed and the closing equals sign pin the tag to a whole key; without
        // them a tag that is part of a longer key would match there.
        EXPECT_EQ(bytes.find("\n" + std::string(GetParam().table->tags[i]) + "="), std::string::npos)
            << "a field that was not read is written as missing";
    }
}

// The older file holds a section [Alt] that the new one lacks. Comparing all bytes afterwards
// shows that nothing of it is merged in, and that the degree sign is the single byte B0 and not
// the two bytes of UTF-8.
TEST(SnapshotFile, IsWindows1252AndReplacesAnOlderFileWhole) {
    TempDir dir;
    const auto path = dir.path() / "snapshot.ini";
    writeBytes(path, "[Sicherung]\r\nModul=Heizung\r\n[Alt]\r\nfremd=1\r\n");
    ASSERT_EQ(saveSnapshot(test::folderText(path), snapshotOf(kStorageTable, {"35\xB0", "65"})), "");
    const std::string bytes = bytesOf(path);
    // Fixes the whole layout: head, values, then the section [Ende] with the number of values
    // written, here 2. The loader needs that last section to recognise a file that was cut short.
    EXPECT_EQ(bytes,
              "[Sicherung]\r\nModul=Speicher\r\nAdresse=1\r\nVersion=" + kVersion +
                  "\r\nZeit=25.12.2026 05:07:09\r\n[Werte]\r\nminkesseltemp=35\xB0\r\nmaxkesseltemp=65\r\n[Ende]\r\n"
                  "Werte=2\r\n");
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "snapshot.ini") << "no temporary file is left";
}

// An empty address is a legitimate value and must come back as empty, whereas an entry under
// [Werte] with nothing after its equals sign is refused in the EmptyValue case below.
TEST(SnapshotFile, AModuleWithoutAddressLoadsBack) {
    TempDir dir;
    const auto path = dir.path() / "snapshot.ini";
    ASSERT_EQ(saveSnapshot(test::folderText(path), snapshotOf(kStorageTable, {"35", "65"}, "")), "");
    const SnapshotLoad loaded = loadSnapshot(test::folderText(path));
    ASSERT_TRUE(loaded.snapshot) << loaded.refusal;
    EXPECT_EQ(loaded.snapshot->address, "");
}

// File names carry day, month and time without padding, 4 March 2026 becoming 4.3.2026, unlike the
// padded time inside the file. The factory file has no time in its name, so each module has one
// fixed name for it.
TEST(SnapshotFile, NamesFollowTheLogsPattern) {
    EXPECT_EQ(snapshotFileName(kHeaterTable, {2026, 3, 4, 5, 6, 7}), "Heizung_4.3.2026_5_6_7.ini");
    EXPECT_EQ(factorySnapshotFileName(kStorageTable), "Werkseinstellungen_Speicher.ini");
    EXPECT_EQ(addressOfPrefix("12: "), "12");
}

// Refusals ----------------------------------------------------------------------------------------

const std::string kStorageFile = "[Sicherung]\r\nModul=Speicher\r\nAdresse=1\r\nVersion=" + kVersion +
                                 "\r\nZeit=25.12.2026 05:07:09\r\n[Werte]\r\nminkesseltemp=35\r\nmaxkesseltemp=65\r\n"
                                 "[Ende]\r\nWerte=2\r\n";

// A file's content and the reason expected for refusing it. The content is a std::string because
// one case contains a NUL; the reasons are in Windows-1252 like the messages.
struct DamageCase {
    const char* name;
    std::string bytes;
    std::string reason;  // a part of the refusal
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// Changes the first occurrence only and returns the text unchanged if there is none. A case whose
// search text no longer matches would therefore offer an intact file, and its test would fail
// because that file loads.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class DamagedFileTest : public ::testing::TestWithParam<DamageCase> {};

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFileTest,
    ::testing::Values(DamageCase{"Empty", "", "keine Sicherung"},
                      DamageCase{"SettingsFile", "[Programm]\r\nCOMPort=1\r\n", "keine Sicherung"},
                      DamageCase{"Garbage", replaced(kStorageFile, "Adresse=1\r\n", "Adresse=1\r\n\x01\x02garbage\r\n"),
                                 "Zeile 4 enth\xE4lt Steuerzeichen"},
                      DamageCase{"NulInValue",
                                 replaced(kStorageFile, "=35",
                                          std::string("=3\0"
                                                      "5",
                                                      4)),
                                 "Steuerzeichen"},
                      DamageCase{"LineWithoutEquals", replaced(kStorageFile, "maxkesseltemp=65", "maxkesseltemp 65"),
                                 "Zeile 8 ist weder Abschnitt noch Eintrag"},
                      DamageCase{"RepeatedKey", replaced(kStorageFile, "maxkesseltemp=65", "minkesseltemp=65"),
                                 "wiederholt den Eintrag"},
                      DamageCase{"EmptyValue", replaced(kStorageFile, "=65", "="), "hat keinen Wert"},
                      DamageCase{"KeyBeforeSection", "x=1\r\n" + kStorageFile, "vor dem ersten Abschnitt"},
                      DamageCase{"UnknownModule", replaced(kStorageFile, "=Speicher", "=Pumpe"), "\x84Modul\x93 fehlt"},
                      DamageCase{"NoVersion", replaced(kStorageFile, "Version=", "Fassung="), "\x84Version\x93 fehlt"},
                      DamageCase{"BadTime", replaced(kStorageFile, "05:07:09", "25:07:09"), "\x84Zeit\x93"},
                      DamageCase{"NoEnd", replaced(kStorageFile, "[Ende]\r\nWerte=2\r\n", ""), "unvollst\xE4ndig"},
                      DamageCase{"CountWrong", replaced(kStorageFile, "Werte=2", "Werte=3"),
                                 "z\xE4hlt 3 Werte und enth\xE4lt 2"},
                      DamageCase{"UnknownKeyOfThisVersion", replaced(kStorageFile, "[Ende]", "tippfehler=3\r\n[Ende]"),
                                 "unbekannter Eintrag Werte/tippfehler"}),
    [](const auto& info) { return std::string(info.param.name); });

// Looks for a part of the refusal, so the wording around the reason may change without touching
// the cases.
TEST_P(DamagedFileTest, IsRefusedWithItsReason) {
    TempDir dir;
    const auto path = dir.path() / "s.ini";
    writeBytes(path, GetParam().bytes);
    const SnapshotLoad loaded = loadSnapshot(test::folderText(path));
    EXPECT_FALSE(loaded.snapshot);
    EXPECT_NE(loaded.refusal.find(GetParam().reason), std::string::npos) << loaded.refusal;
}

// However a file is cut short, it is refused: only the last line end may go.
TEST(SnapshotFile, EveryTruncationIsRefused) {
    TempDir dir;
    const auto path = dir.path() / "s.ini";
    const std::string whole = kStorageFile;
    // The longest cut tried drops "2\r\n" and leaves "Werte=" at the end; losing only the final
    // \r\n or its \n is not tested. Cuts inside a value matter most: "maxkesseltemp=6" looks like
    // a sound entry, and only the absent end section gives it away. Adding 2 on the left avoids an
    // unsigned subtraction.
    for (std::size_t n = 0; n + 2 < whole.size(); ++n) {
        writeBytes(path, whole.substr(0, n));
        const SnapshotLoad loaded = loadSnapshot(test::folderText(path));
        EXPECT_FALSE(loaded.snapshot) << "cut after " << n << " bytes: " << whole.substr(0, n);
        EXPECT_FALSE(loaded.refusal.empty());
    }
}

TEST(SnapshotFile, MissingFileAndFolderAreRefused) {
    TempDir dir;
    // The second path is the folder itself. It must be reported as unreadable, just like the
    // missing file, and not pass for an empty file, whose reason would be "keine Sicherung".
    for (const auto& path : {dir.path() / "none.ini", dir.path()}) {
        const SnapshotLoad loaded = loadSnapshot(test::folderText(path));
        EXPECT_FALSE(loaded.snapshot);
        EXPECT_NE(loaded.refusal.find("kann nicht gelesen werden"), std::string::npos);
    }
}

// Where no file can be made, saving says why in the system's words and leaves what stands there as it was.
TEST(SnapshotFile, SavingWhereNoFileCanBeMadeSaysWhy) {
    TempDir dir;
    // An ordinary file that one case below uses as if it were a folder.
    writeBytes(dir.path() / "datei", "kein Ordner");
    std::filesystem::create_directory(dir.path() / "ordner.ini");
    const struct {
        const char* name;
        std::filesystem::path path;
        const char* reason;  // empty: the system's own words, whatever they are here
    } cases[] = {
        {"missing folder", dir.path() / "fehlt" / "snapshot.ini", ""},
        {"a file as its folder", dir.path() / "datei" / "snapshot.ini", ""},
        {"a folder in its place", dir.path() / "ordner.ini", "Dort steht ein Ordner."},
        {"a device in its place", "/dev/null", "Dort steht keine gew\xF6hnliche Datei."},
    };
    // Each path rules out a new file in a different way. What already stands there, be it a folder
    // or a device, must lead to a reason and must not be replaced.
    for (const auto& c : cases) {
        // Only where the system has such a device (not on Windows).
        if (c.path == "/dev/null" && !std::filesystem::is_character_file(c.path)) continue;
        const std::string reason = saveSnapshot(test::folderText(c.path), snapshotOf(kStorageTable, {"35", "65"}));
        EXPECT_NE(reason, "") << c.name;
        // Nothing here is write-protected: the fallback for a failure without a reason must not show.
        EXPECT_EQ(reason.find("schreibgesch"), std::string::npos) << c.name << ": " << reason;
        // Where the text comes from the system it differs by platform and language, so those cases
        // only require that there is one.
        if (*c.reason != '\0') {
            EXPECT_EQ(reason, c.reason) << c.name;
        }
    }
    // A failed save must leave no trace: the file keeps its text, the folder stays empty without a
    // leftover temporary file, and the missing folder is not created on the way.
    EXPECT_EQ(bytesOf(dir.path() / "datei"), "kein Ordner");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "ordner.ini"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "ordner.ini"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "fehlt"));
}

// A higher version turns unknown entries from a reason for refusal into a list of ignored ones.
// The end section still says 2 although [Werte] now holds three entries, so the ignored one must
// not upset the count.
TEST(SnapshotFile, NewerVersionsUnknownEntriesAreNamedAndIgnored) {
    TempDir dir;
    const auto path = dir.path() / "s.ini";
    const std::string newer = std::to_string(kVersionMajor + 1) + ".0.0";
    writeBytes(path, replaced(replaced(replaced(kStorageFile, kVersion, newer), "[Ende]",
                                       "mittelwert=50\r\n[Kommentar]\r\ntext=neu\r\n[Ende]"),
                              "Adresse=1", "Adresse=1\r\nStandort=Labor"));
    const SnapshotLoad loaded = loadSnapshot(test::folderText(path));
    ASSERT_TRUE(loaded.snapshot) << loaded.refusal;
    // Listed in file order, entries as section/key. An unknown section appears once in brackets,
    // without its own entries.
    EXPECT_EQ(loaded.ignored, (std::vector<std::string>{"Sicherung/Standort", "Werte/mittelwert", "[Kommentar]"}));
    EXPECT_EQ(loaded.snapshot->values, (FieldValues{"35", "65"}));
    const std::string note = snapshotIgnoredMessage("/x/s.ini", loaded.ignored);
    EXPECT_NE(note.find("/x/s.ini"), std::string::npos);
    EXPECT_NE(note.find("Werte/mittelwert"), std::string::npos);
}

// One restore decision: the snapshot, the dialog it is to go into, and the values last read from
// the module. fields and leftOut hold indices into the dialog's fields: those to send, and those
// that differ but are held back.
struct PlanCase {
    const char* name;
    ParameterSnapshot snapshot;
    const DialogTable* dialog;
    FieldValues read;
    bool advancedShown;
    std::string refusal;  // a part of it; empty: accepted
    std::vector<int> fields;
    std::vector<int> leftOut;
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

// The module's state in all heater cases; each snapshot there differs from it in one or two
// positions, whose indices are the expected result.
const FieldValues kHeaterRead{"30", "60", "3", "50", "5", "85", "10", "120", "45", "2.50"};

class RestorePlanTest : public ::testing::TestWithParam<PlanCase> {};

// The band is checked on what would result: with no maximum in the snapshot, 70 is held against
// the read 65 and refused. A minimum of 0 is refused even below 40. A failed read counts as
// differing and is sent, except for the controller type, index 3, which must be known and equal
// before anything is accepted. Heater field 9, 2.40 against 2.50, moves from fields to leftOut
// when the advanced fields are hidden, and controller field 2 does the same.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestorePlanTest,
    ::testing::Values(
        PlanCase{"OtherModule",
                 snapshotOf(kStorageTable, {"35", "65"}),
                 &kHeaterTable,
                 kHeaterRead,
                 true,
                 "Sicherung des Moduls Speicher, nicht Heizung",
                 {},
                 {}},
        PlanCase{"OtherControllerType",
                 snapshotOf(kControllerTable, {"0.5", "1", "2.50", "1"}),
                 &kControllerTable,
                 {"0.5", "1", "2.50", "2"},
                 true,
                 "Reglertyp 1 ist nicht der des Moduls: 2",
                 {},
                 {}},
        PlanCase{"ControllerTypeNotRead",
                 snapshotOf(kControllerTable, {"0.5", "1", "2.50", "2"}),
                 &kControllerTable,
                 {"0.5", "1", "2.50", std::nullopt},
                 true,
                 "(nicht gelesen)",
                 {},
                 {}},
        PlanCase{"BandInverted",
                 snapshotOf(kStorageTable, {"60", "40"}),
                 &kStorageTable,
                 {"35", "65"},
                 true,
                 "Minimal 60 und Maximal 40: Der Minimalwert",
                 {},
                 {}},
        PlanCase{"BandWithTheReadMaximum",
                 snapshotOf(kStorageTable, {"70", std::nullopt}),
                 &kStorageTable,
                 {"35", "65"},
                 true,
                 "Minimal 70 und Maximal 65",
                 {},
                 {}},
        PlanCase{"BandZero",
                 snapshotOf(kStorageTable, {"0", "40"}),
                 &kStorageTable,
                 {"35", "65"},
                 true,
                 "Minimalwert",
                 {},
                 {}},
        PlanCase{"OnlyTheDifferingMember",
                 snapshotOf(kStorageTable, {"35", "70"}),
                 &kStorageTable,
                 {"35", "65"},
                 true,
                 "",
                 {1},
                 {}},
        PlanCase{
            "NothingDiffers", snapshotOf(kStorageTable, {"35", "65"}), &kStorageTable, {"35", "65"}, true, "", {}, {}},
        PlanCase{"FailedReadCountsAsDiffering",
                 snapshotOf(kStorageTable, {"35", "65"}),
                 &kStorageTable,
                 {std::nullopt, "65"},
                 true,
                 "",
                 {0},
                 {}},
        PlanCase{"MissingInTheSnapshotIsLeftAlone",
                 snapshotOf(kStorageTable, {std::nullopt, "70"}),
                 &kStorageTable,
                 {"35", "65"},
                 true,
                 "",
                 {1},
                 {}},
        PlanCase{"HeaterInOrder",
                 snapshotOf(kHeaterTable, {"31", "60", "3", "50", "5", "85", "11", "120", "45", "2.50"}),
                 &kHeaterTable,
                 kHeaterRead,
                 false,
                 "",
                 {0, 6},
                 {}},
        PlanCase{"AdvancedShown",
                 snapshotOf(kHeaterTable, {"30", "60", "3", "50", "5", "85", "10", "120", "45", "2.40"}),
                 &kHeaterTable,
                 kHeaterRead,
                 true,
                 "",
                 {9},
                 {}},
        PlanCase{"AdvancedHidden",
                 snapshotOf(kHeaterTable, {"30", "60", "3", "50", "5", "85", "10", "120", "45", "2.40"}),
                 &kHeaterTable,
                 kHeaterRead,
                 false,
                 "",
                 {},
                 {9}},
        PlanCase{"ControllerTypeIsNeverSent",
                 snapshotOf(kControllerTable, {"0.7", "1", "2.40", "2"}),
                 &kControllerTable,
                 {"0.5", "1", "2.50", "2"},
                 false,
                 "",
                 {0},
                 {2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(RestorePlanTest, RefusesOrListsTheMembersToSend) {
    const PlanCase& c = GetParam();
    const RestorePlan plan = planRestore(c.snapshot, *c.dialog, c.read, c.advancedShown);
    // Acceptance needs its own exact comparison, because searching for an empty text succeeds in
    // any refusal.
    if (c.refusal.empty()) {
        EXPECT_EQ(plan.refusal, "");
    } else {
        EXPECT_NE(plan.refusal.find(c.refusal), std::string::npos) << plan.refusal;
    }
    // Checked for refused plans too: their lists must be empty, so nothing is left to send by
    // mistake.
    EXPECT_EQ(plan.fields, c.fields);
    EXPECT_EQ(plan.leftOut, c.leftOut);
}

TEST(DifferingFields, MissingOnOneSideAndDifferentTextsDiffer) {
    // Index 0 is equal and index 2 is missing on both sides, so neither is listed. Index 3 is
    // missing on one side only, and index 4 differs by a trailing blank, since texts are compared
    // and not numbers.
    EXPECT_EQ(differingFields({"1", "2", std::nullopt, std::nullopt, "5"}, {"1", "3", std::nullopt, "4", "5 "}),
              (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(differingFields({"1"}, {"1"}), std::vector<int>{});
}

TEST(SnapshotMessages, RefusalNamesTheFileAndTheReason) {
    // The literal is split after \xFC because the following b is a hex digit and would be taken
    // into the escape. A lone \r separates the lines of the message.
    EXPECT_EQ(snapshotRefusedMessage("/a/b.ini", "Grund."), "Die Sicherung /a/b.ini wird nicht \xFC"
                                                            "bernommen:\rGrund.");
}

}  // namespace
}  // namespace vemro
