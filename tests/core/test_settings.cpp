// Program settings: what LoadSettings takes from the settings file and what SaveSettings puts back.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/config/Settings.h"
#include "support/Fakes.h"
#include "support/TempDir.h"
#include "support/Utf16.h"

namespace vemro {
namespace {

namespace fs = std::filesystem;
using Queries = std::vector<std::string>;
using namespace std::string_literals;

// Writes settings files into a temporary folder, loads them into a Settings object and compares
// its fields, then in some tests changes fields, saves and compares the file byte for byte.
// LoadSettings also hands the line parameters to the scripted port, which stays closed.
// SettingsDir has to be set before a load or save, since it says where the file lies; the
// fixture's load() does this. Loading replaces what the object held, while saving writes back just
// three values and leaves the rest of the file alone. The parameterised suites reuse the same
// fixture for their tables of texts.
constexpr const char* kFile = "Einstellungen.ini";

class SettingsFile : public ::testing::Test {
protected:
    // Loads the settings from a file holding `content`; no file when `content` is null.
    void load(const char* content) {
        // Null writes nothing, so a file the test wrote itself beforehand is what gets loaded.
        // Content with NUL bytes, UTF-16 included, has to come in that way because a C string ends
        // at the first one.
        if (content) dir.write(kFile, content);
        s.SettingsDir = dir.str();
        LoadSettings(s, port);
    }

    test::TempDir dir;
    // Declared before the port, which is constructed with a reference to it.
    test::CountingPump pump;
    test::ScriptedPort port{pump};
    Settings s;
};

TEST_F(SettingsFile, AppliesTheLineParametersAndZeroValuesWithoutAFile) {
    // Values left from earlier use: without a file each must fall back to its zero value or
    // default instead of surviving the load.
    s.ComPortNumber = 7;
    s.RefreshSeconds = 3;
    s.LoggingEnabled = true;
    s.HeaterQueries = {"alt"};
    s.PumpQuantumUs = 50;
    s.SerialDevices = {{1, "/dev/alt"}};
    load(nullptr);
    EXPECT_EQ(port.settings, "19200,N,8,1");
    EXPECT_EQ(port.handshaking, 0);
    EXPECT_EQ(port.inputMode, 0);
    // Loading only sets the line parameters; opening the port is left to others.
    EXPECT_EQ(port.opens, 0);
    EXPECT_EQ(s.PortSettings, "19200,N,8,1");
    EXPECT_EQ(s.SettingsBaseName, "Einstellungen");
    EXPECT_EQ(s.ComPortNumber, 0);
    EXPECT_EQ(s.RefreshSeconds, 0);
    EXPECT_FALSE(s.LoggingEnabled);
    // A prefix is the address followed by ": ", so a missing address leaves the separator alone,
    // while address 1 gives "1: ".
    EXPECT_EQ(s.HeaterPrefix, ": ");
    EXPECT_EQ(s.ControllerPrefix, ": ");
    EXPECT_TRUE(s.HeaterQueries.empty());
    EXPECT_TRUE(s.ControllerQueries.empty());
    EXPECT_EQ(s.PumpQuantumUs, kDefaultPumpQuantumUs);
    EXPECT_TRUE(s.LogDirectory.empty());
    EXPECT_TRUE(s.SchoolWebAddress.empty());
    EXPECT_TRUE(s.SerialDevices.empty());
    EXPECT_FALSE(s.LogTimeColumn);
    EXPECT_EQ(settingsFilePath(s), test::folderText(dir.path() / kFile));
}

TEST_F(SettingsFile, ReadsEveryKey) {
    // COM17 is beyond the last number the table takes, COM16, so its entry must not show up in
    // SerialDevices.
    load("[Programm]\r\nCOMPort=3\r\nAkInterval=5\r\nLogging=True\r\nPumpQuantum=25\r\n"
         "LogVerzeichnis=/var/log/vemro\r\nWebadresse=http://schule.example\r\n"
         "[Heizung]\r\nAdresse=1\r\nAbfrage1=tempbrenner\r\nAbfrage2=tempkessel\r\nAbfrage3=leistung\r\n"
         "[Regler]\r\nAdresse=2\r\nAbfrage1=tempraum\r\nAbfrage2=sollwert\r\n"
         "[Schnittstellen]\r\nCOM1=ttyVEMRO\r\nCOM2=\r\nCOM16=/dev/ttyACM9\r\nCOM17=/dev/zu-hoch\r\n");
    EXPECT_EQ(s.ComPortNumber, 3);
    EXPECT_EQ(s.RefreshSeconds, 5);
    EXPECT_TRUE(s.LoggingEnabled);
    EXPECT_EQ(s.HeaterPrefix, "1: ");
    EXPECT_EQ(s.ControllerPrefix, "2: ");
    EXPECT_EQ(s.HeaterQueries, (Queries{"tempbrenner", "tempkessel", "leistung"}));
    EXPECT_EQ(s.ControllerQueries, (Queries{"tempraum", "sollwert"}));
    EXPECT_EQ(s.PumpQuantumUs, 25);
    EXPECT_EQ(s.LogDirectory, "/var/log/vemro");
    EXPECT_EQ(s.SchoolWebAddress, "http://schule.example");
    // The empty entry stays: it names no device, instead of the default one.
    EXPECT_EQ(s.SerialDevices, (DeviceMap{{1, "ttyVEMRO"}, {2, ""}, {16, "/dev/ttyACM9"}}));
}

struct QueryCase {
    const char* name;
    // The lines placed below "[Heizung]", each with its own line end, because the next section
    // header follows directly.
    std::string heater;
    Queries expected;
};

void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter alone; SettingsFile already derives from ::testing::Test,
// and TestWithParam would bring in a second such base.
class QueryList : public SettingsFile, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(QueryList, EndsAtTheFirstMissingOrEmptyKey) {
    load(("[Heizung]\r\n" + GetParam().heater + "[Regler]\r\nAbfrage1=tempraum\r\n").c_str());
    EXPECT_EQ(s.HeaterQueries, GetParam().expected);
    // The other section's list is read on its own, so a gap among the heater's keys must not
    // shorten it.
    EXPECT_EQ(s.ControllerQueries, Queries{"tempraum"});
}

// Keys are looked up by number from 1, whatever their order in the file. In "Gap" Abfrage3 is
// missing, so the list stops at a and b and d is never reached. "Abfrage02" does not count as
// Abfrage2, and a text of 300 characters is cut to 254.
INSTANTIATE_TEST_SUITE_P(
    Keys, QueryList,
    ::testing::Values(QueryCase{"Gap", "Abfrage1=a\r\nAbfrage2=b\r\nAbfrage4=d\r\n", {"a", "b"}},
                      QueryCase{"EmptyFirst", "Abfrage1=\r\nAbfrage2=b\r\n", {}},
                      QueryCase{"FileOrderIrrelevant", "Abfrage2=b\r\nAbfrage1=a\r\n", {"a", "b"}},
                      QueryCase{"LeadingZeroIsAnotherKey", "Abfrage1=a\r\nAbfrage02=b\r\n", {"a"}},
                      QueryCase{"LongNameCut", "Abfrage1=" + std::string(300, 'x') + "\r\n", {std::string(254, 'x')}}),
    [](const auto& info) { return std::string(info.param.name); });

// Four texts as they stand in the file and what each is read as; an unusable one falls back
// without touching the other three.
struct ProgramCase {
    const char* name;
    const char* comPort;
    const char* interval;
    const char* logging;
    const char* quantum;
    int expectedComPort;
    int expectedInterval;
    bool expectedLogging;
    int expectedQuantum;
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

class ProgramValues : public SettingsFile, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(ProgramValues, UnusableTextGivesTheZeroValueOrDefault) {
    const ProgramCase& c = GetParam();
    load((std::string("[Programm]\r\nCOMPort=") + c.comPort + "\r\nAkInterval=" + c.interval +
          "\r\nLogging=" + c.logging + "\r\nPumpQuantum=" + c.quantum + "\r\n")
             .c_str());
    EXPECT_EQ(s.ComPortNumber, c.expectedComPort);
    EXPECT_EQ(s.RefreshSeconds, c.expectedInterval);
    EXPECT_EQ(s.LoggingEnabled, c.expectedLogging);
    EXPECT_EQ(s.PumpQuantumUs, c.expectedQuantum);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ProgramValues,
    ::testing::Values(ProgramCase{"Empty", "", "", "", "", 0, 0, false, kDefaultPumpQuantumUs},
                      ProgramCase{"Words", "abc", "x5", "ja", "schnell", 0, 0, false, kDefaultPumpQuantumUs},
                      ProgramCase{"Blanks", " 5 ", "\t7", " true ", " 20 ", 5, 7, true, 20},
                      ProgramCase{"HalvesToEven", "2.5", "3.5", "Wahr", "1", 2, 4, true, 1},
                      ProgramCase{"Numbers", "&H10", "-3", "-1", "100000", 16, -3, true, 100000},
                      ProgramCase{"OutOfRange", "99999", "-32769", "0", "100001", 0, 0, false, kDefaultPumpQuantumUs},
                      ProgramCase{"QuantumNotWhole", "1", "1", "Falsch", "2.5", 1, 1, false, kDefaultPumpQuantumUs},
                      ProgramCase{"QuantumZero", "1", "1", "False", "0", 1, 1, false, kDefaultPumpQuantumUs},
                      ProgramCase{"QuantumNegative", "1", "1", "False", "-5", 1, 1, false, kDefaultPumpQuantumUs}),
    [](const auto& info) { return std::string(info.param.name); });

// Only "1" adds the column: every other value leaves the log's columns as they are.
TEST_F(SettingsFile, LogZeitIsOnOnlyForOne) {
    // "True" is off here although Logging accepts it. Each round loads into the same object, so
    // the "0" after " 1 " also shows that a reload turns the column off again.
    for (const auto& [text, on] : {std::pair{"1", true}, std::pair{" 1 ", true}, std::pair{"0", false},
                                   std::pair{"True", false}, std::pair{"ja", false}, std::pair{"", false}}) {
        load((std::string("[Programm]\r\nLogZeit=") + text + "\r\n").c_str());
        EXPECT_EQ(s.LogTimeColumn, on) << '"' << text << '"';
    }
}

TEST_F(SettingsFile, ValuesEndAtANulByteWhenLoadedAndAreSavedSo) {
    // The s suffix makes a std::string that keeps the embedded NULs; a plain literal would end at
    // the first one. All three values are rewritten by the save, which is why the bytes behind the
    // NULs are gone from the file afterwards.
    dir.write(kFile, "[Programm]\r\nCOMPort=1\0junk\r\nAkInterval=5\0\r\nLogging=True\0x\r\n"s);
    load(nullptr);
    EXPECT_EQ(s.ComPortNumber, 1);
    EXPECT_EQ(s.RefreshSeconds, 5);
    EXPECT_TRUE(s.LoggingEnabled);
    ASSERT_TRUE(SaveSettings(s));
    EXPECT_EQ(dir.read(kFile), "[Programm]\r\nCOMPort=1\r\nAkInterval=5\r\nLogging=True\r\n");
}

// Saved as "Unicode" by a Windows editor: read, and saved back in UTF-16 with every other line as it was.
TEST_F(SettingsFile, AFileInUtf16IsLoadedAndSavedInUtf16) {
    // U+4E2D has no Windows-1252 byte, so the comment line survives only if the save keeps
    // untouched lines out of that conversion. Loaded values do go through it: U+00E4 becomes \xE4
    // and the euro sign \x80.
    const std::u16string head = u"; Vemro \u4E2D\r\n[Programm]\r\n";
    const std::u16string rest = u"LogVerzeichnis=Verl\u00E4ufe\r\n[Heizung]\r\nAdresse=1\r\nAbfrage1=tempbrenner\r\n"
                                u"[Schnittstellen]\r\nCOM5=/dev/ttyUSB\u20AC\r\n";
    dir.write(kFile, test::utf16File(head + u"COMPort=3\r\nAkInterval=2\r\nLogging=False\r\n" + rest));
    load(nullptr);
    EXPECT_EQ(s.ComPortNumber, 3);
    EXPECT_EQ(s.RefreshSeconds, 2);
    EXPECT_EQ(s.LogDirectory, "Verl\xE4ufe");
    EXPECT_EQ(s.HeaterPrefix, "1: ");
    EXPECT_EQ(s.HeaterQueries, Queries{"tempbrenner"});
    EXPECT_EQ(s.SerialDevices, (DeviceMap{{5, "/dev/ttyUSB\x80"}}));
    s.ComPortNumber = 12;
    s.RefreshSeconds = 5;
    s.LoggingEnabled = true;
    ASSERT_TRUE(SaveSettings(s));
    EXPECT_EQ(dir.read(kFile), test::utf16File(head + u"COMPort=12\r\nAkInterval=5\r\nLogging=True\r\n" + rest));
}

TEST_F(SettingsFile, LoadingTwiceDoesNotGrowTheLists) {
    load("[Heizung]\r\nAbfrage1=a\r\n[Schnittstellen]\r\nCOM1=x\r\n");
    // The second load goes into the same object and must replace both lists, not append to them.
    LoadSettings(s, port);
    EXPECT_EQ(s.HeaterQueries, Queries{"a"});
    EXPECT_EQ(s.SerialDevices.size(), 1u);
}

// The settings dialog's reading of "Schnittstellen" while the program runs: the section as the file
// holds it now, and nothing else of the run's settings changed.
TEST_F(SettingsFile, SerialDevicesAreReadAfreshAlone) {
    load("[Programm]\r\nAkInterval=4\r\n[Schnittstellen]\r\nCOM1=x\r\nCOM7=\r\n");
    // Differs from the 4 in the file, so a reload of more than the one section would show.
    s.RefreshSeconds = 9;
    dir.write(kFile, "[Programm]\r\nAkInterval=4\r\n[Schnittstellen]\r\nCOM7=ttyVEMRO\r\nCOM9=\r\n");
    LoadSerialDevices(s);
    // COM1 is gone from the file and so from the map: the section replaces the old entries and is
    // not merged into them.
    EXPECT_EQ(s.SerialDevices, (DeviceMap{{7, "ttyVEMRO"}, {9, ""}}));
    EXPECT_EQ(s.RefreshSeconds, 9);
}

TEST_F(SettingsFile, SaveChangesOnlyTheThreeValues) {
    // Mixed line ends, bytes outside ASCII, a blank line and an unknown section all have to come
    // back unchanged around the three new values.
    const std::string before = "; Vemro \xE4\x80\r\n[Heizung]\r\nAdresse=1\r\nAbfrage1=tempbrenner\r\n"
                               "[Programm]\r\nCOMPort=1\r\nAkInterval=2\r\nLogging=False\r\nPumpQuantum=10\r\n\r\n"
                               "[Regler]\nAdresse=2\nAbfrage1=tempraum\n[Fremd]\r\nx=\xFC\r\n";
    load(before.c_str());
    s.ComPortNumber = 12;
    s.RefreshSeconds = 5;
    s.LoggingEnabled = true;
    // Neither this nor the added query is saved; the file keeps PumpQuantum=10 and its single
    // heater query.
    s.PumpQuantumUs = 99;
    s.HeaterQueries.push_back("neu");
    ASSERT_TRUE(SaveSettings(s));
    EXPECT_EQ(dir.read(kFile), "; Vemro \xE4\x80\r\n[Heizung]\r\nAdresse=1\r\nAbfrage1=tempbrenner\r\n"
                               "[Programm]\r\nCOMPort=12\r\nAkInterval=5\r\nLogging=True\r\nPumpQuantum=10\r\n\r\n"
                               "[Regler]\nAdresse=2\nAbfrage1=tempraum\n[Fremd]\r\nx=\xFC\r\n");

    // A fresh object, so what it holds after the load can only come from the saved file.
    Settings again;
    again.SettingsDir = dir.str();
    LoadSettings(again, port);
    EXPECT_EQ(again.ComPortNumber, 12);
    EXPECT_EQ(again.RefreshSeconds, 5);
    EXPECT_TRUE(again.LoggingEnabled);
    EXPECT_EQ(again.HeaterQueries, Queries{"tempbrenner"});
}

TEST_F(SettingsFile, SaveCreatesAMissingFileWithNegativeNumbers) {
    load(nullptr);
    // Saving does not check the range: the sign is written as it stands.
    s.ComPortNumber = -3;
    s.RefreshSeconds = 32;
    ASSERT_TRUE(SaveSettings(s));
    EXPECT_EQ(dir.read(kFile), "[Programm]\r\nCOMPort=-3\r\nAkInterval=32\r\nLogging=False\r\n");
}

TEST_F(SettingsFile, SaveFailsWhenTheFolderIsMissing) {
    load(nullptr);
    s.SettingsDir = test::folderText(dir.path() / "missing" / "deeper");
    EXPECT_FALSE(SaveSettings(s));
    // The save must not create the folders on its way to failing.
    EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

TEST_F(SettingsFile, SaveFailsOnAReadOnlyFileAndLeavesItAlone) {
    const char* before = "[Programm]\r\nCOMPort=1\r\n";
    load(before);
    // The folder stays writable, so on Linux a new file could still be renamed over this one; the
    // save has to refuse because of the file's own mode.
    fs::permissions(dir.path() / kFile, fs::perms(0444));
    s.ComPortNumber = 12;
    EXPECT_FALSE(SaveSettings(s));
    EXPECT_EQ(dir.read(kFile), before);
}

TEST_F(SettingsFile, SaveFailsInAReadOnlyFolderAndLeavesTheFileAlone) {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows folder's read-only attribute does not keep files from being written";
#else
    // Root may write despite the mode, so the save would not fail there.
    if (::geteuid() == 0) GTEST_SKIP() << "folder permissions are not enforced for root";
    const char* before = "[Programm]\r\nCOMPort=1\r\n";
    load(before);
    // Mode 0555 still lets the file be found and read, but no entry can be created, renamed or
    // removed in the folder.
    fs::permissions(dir.path(), fs::perms(0555));
    s.ComPortNumber = 12;
    // The result is kept and the permissions restored before anything is checked, so a failed
    // expectation cannot leave the folder locked against removing its files.
    const bool saved = SaveSettings(s);
    fs::permissions(dir.path(), fs::perms(0755));
    EXPECT_FALSE(saved);
    EXPECT_EQ(dir.read(kFile), before);
#endif
}

}  // namespace
}  // namespace vemro
