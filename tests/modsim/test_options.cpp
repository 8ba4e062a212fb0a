// The command line, the addresses from the settings file, the control commands and the help text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Faults.h"
#include "Options.h"

namespace vemro::modsim {
namespace {

TEST(Options, DefaultsAreAQuietHealthyPlant) {
    const ParsedOptions p = parseOptions({});
    ASSERT_EQ(p.error, "");
    const Options& o = p.options;
    EXPECT_EQ(o.speed, 1);
    EXPECT_EQ(o.setpoint, 21);
    EXPECT_EQ(o.outside, 5);
    EXPECT_FALSE(o.running);
    EXPECT_FALSE(o.help);
    EXPECT_EQ(o.faults.silent, SilentModules::None);
    // The two "after" counters use -1 for not set, while the delay and the flood use 0.
    EXPECT_EQ(o.faults.silentAfter, -1);
    EXPECT_EQ(o.faults.hangupAfter, -1);
    EXPECT_EQ(o.faults.lateMillis, 0);
    EXPECT_EQ(o.faults.floodBytes, 0u);
    EXPECT_FALSE(o.faults.garbage);
    EXPECT_FALSE(o.faults.noCarriageReturn);
}

TEST(Options, EveryOptionLandsInItsField) {
    // Mixes both spellings, "--option=value" and "--option value". An empty argument counts as a
    // value, as for the controller address, and so does one that begins with a dash: -10 belongs
    // to --outside.
    const ParsedOptions p = parseOptions({"--settings",
                                          "/x/E.ini",
                                          "--heater-address=7",
                                          "--controller-address",
                                          "",
                                          "--link",
                                          "/tmp/l",
                                          "--transcript",
                                          "/tmp/t",
                                          "--control",
                                          "/tmp/c",
                                          "--speed",
                                          "60",
                                          "--setpoint=19.5",
                                          "--outside",
                                          "-10",
                                          "--running",
                                          "--silent",
                                          "controller",
                                          "--silent-after",
                                          "3",
                                          "--late",
                                          "1500",
                                          "--garbage",
                                          "--no-cr",
                                          "--flood",
                                          "100",
                                          "--drop-gap-us",
                                          "200",
                                          "--hangup-after",
                                          "4",
                                          "--trickle",
                                          "0.4",
                                          "--help"});
    // Stops here on a refusal, since the field checks below would then only repeat the failure.
    ASSERT_EQ(p.error, "");
    const Options& o = p.options;
    EXPECT_EQ(o.settingsFile, "/x/E.ini");
    EXPECT_EQ(o.heaterAddress, "7");
    EXPECT_EQ(o.controllerAddress, "");
    EXPECT_EQ(o.linkPath, "/tmp/l");
    EXPECT_EQ(o.transcriptPath, "/tmp/t");
    EXPECT_EQ(o.controlPath, "/tmp/c");
    EXPECT_EQ(o.speed, 60);
    EXPECT_EQ(o.setpoint, 19.5);
    EXPECT_EQ(o.outside, -10);
    EXPECT_TRUE(o.running);
    EXPECT_EQ(o.faults.silent, SilentModules::Controller);
    EXPECT_EQ(o.faults.silentAfter, 3);
    EXPECT_EQ(o.faults.lateMillis, 1500);
    EXPECT_TRUE(o.faults.garbage);
    EXPECT_TRUE(o.faults.noCarriageReturn);
    EXPECT_EQ(o.faults.floodBytes, 100u);
    EXPECT_EQ(o.faults.dropGapMicros, 200);
    EXPECT_EQ(o.faults.hangupAfter, 4);
    // Given in seconds and kept in microseconds: 0.4 becomes 400000.
    EXPECT_EQ(o.faults.trickleMicros, 400000);
    EXPECT_TRUE(o.help);
}

class BadCommandLine : public ::testing::TestWithParam<std::vector<std::string>> {};

// Asks only that there is a reason, not for its wording, so messages can be reworded freely.
TEST_P(BadCommandLine, IsRefusedWithAReason) { EXPECT_NE(parseOptions(GetParam()).error, ""); }

// Covers unknown options, stray words, missing values and values out of range. "nan" needs a row
// because number parsers usually accept it, "1.5" because --late takes whole milliseconds, and
// "20x" because trailing characters must not be ignored. --garbage is a plain switch and takes no
// value, and "off" is a word for the control command, not for --silent.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadCommandLine,
    ::testing::Values(std::vector<std::string>{"--bogus"}, std::vector<std::string>{"extra"},
                      std::vector<std::string>{"--link"}, std::vector<std::string>{"--speed", "fast"},
                      std::vector<std::string>{"--speed", "0"}, std::vector<std::string>{"--speed", "nan"},
                      std::vector<std::string>{"--late", "-1"}, std::vector<std::string>{"--late", "1.5"},
                      std::vector<std::string>{"--silent", "off"}, std::vector<std::string>{"--silent", "everyone"},
                      std::vector<std::string>{"--garbage=1"}, std::vector<std::string>{"--hangup-after", "0"},
                      std::vector<std::string>{"--flood", "0"}, std::vector<std::string>{"--flood", "99999999999"},
                      std::vector<std::string>{"--outside", "20x"}, std::vector<std::string>{"--trickle", "-0.1"},
                      std::vector<std::string>{"--trickle", "61"}, std::vector<std::string>{"--trickle", "slow"}));

// Gives each test a new directory under /tmp, stores its path in dir_ and removes it with its
// contents afterwards.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/modsim-options-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Writes a file into the test's directory and returns its full path for settingsFile.
    std::string write(const std::string& name, const std::string& content) {
        const std::string path = dir_ + "/" + name;
        // Binary mode keeps the \r\n line ends as given. The temporary stream is closed at the end
        // of the statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::string dir_;
};

TEST_F(SettingsFile, AddressesComeFromTheModuleSections) {
    Options o;
    // The comment line, the [Programm] section and the Abfrage1 key surround the two addresses to
    // show that only Adresse in each module's section counts. An address need not be a number, as
    // R9 shows.
    o.settingsFile = write("Einstellungen.ini",
                           "; Einstellungen f\xFCr die Anlage\r\n[Programm]\r\nCOMPort=1\r\n[Heizung]\r\nAdresse=7\r\n"
                           "Abfrage1=tempbrenner\r\n[Regler]\r\nAdresse=R9\r\n");
    const Addresses a = resolveAddresses(o);
    EXPECT_EQ(a.error, "");
    EXPECT_EQ(a.heater, "7");
    EXPECT_EQ(a.controller, "R9");

    // An address given as an option wins over the file, but only for its own module: the heater
    // still gets 7.
    o.controllerAddress = "4";
    EXPECT_EQ(resolveAddresses(o).controller, "4");
    EXPECT_EQ(resolveAddresses(o).heater, "7");
}

// Once a settings file is named, keys it lacks give empty addresses and no error; the defaults 1
// and 2 do not step in.
TEST_F(SettingsFile, MissingKeysGiveEmptyAddressesAsInTheProgram) {
    Options o;
    o.settingsFile = write("Leer.ini", "[Programm]\r\nCOMPort=1\r\n");
    const Addresses a = resolveAddresses(o);
    EXPECT_EQ(a.error, "");
    EXPECT_EQ(a.heater, "");
    EXPECT_EQ(a.controller, "");
}

TEST_F(SettingsFile, MissingOrMisnamedFileIsAnError) {
    Options o;
    o.settingsFile = dir_ + "/Fehlt.ini";
    EXPECT_NE(resolveAddresses(o).error, "");
    // The content is valid, so the file name is all that can cause the refusal.
    o.settingsFile = write("Einstellungen.txt", "[Heizung]\r\nAdresse=7\r\n");
    EXPECT_NE(resolveAddresses(o).error, "");
}

// The defaults hold when neither an address option nor a settings file is given.
TEST(Addresses, DefaultToOneAndTwo) {
    const Addresses a = resolveAddresses(Options{});
    EXPECT_EQ(a.heater, "1");
    EXPECT_EQ(a.controller, "2");
}

using Kind = ControlCommand::Kind;

TEST(ControlCommand, FaultSwitches) {
    // Commands that carry no number or switch are expected to leave number at 0 and on at false,
    // so each row checks all three fields.
    struct Case {
        const char* line;
        Kind kind;
        std::int64_t number;
        bool on;
    };
    // Leading spaces, trailing spaces and a carriage return around a command are ignored, as the
    // second nocr row shows. Zero is valid for late and trickle. trickle converts seconds to
    // microseconds as the option does, so 0.4 gives 400000.
    const Case cases[] = {
        {"late 250", Kind::Late, 250, false},     {"late 0", Kind::Late, 0, false},
        {"flood 4096", Kind::Flood, 4096, false}, {"dropgap 800", Kind::DropGap, 800, false},
        {"garbage on", Kind::Garbage, 0, true},   {"garbage off", Kind::Garbage, 0, false},
        {"nocr on", Kind::NoCr, 0, true},         {"  nocr off \r", Kind::NoCr, 0, false},
        {"hangup", Kind::Hangup, 0, false},       {"reopen", Kind::Reopen, 0, false},
        {"quit", Kind::Quit, 0, false},           {"trickle 0.4", Kind::Trickle, 400000, false},
        {"trickle 0", Kind::Trickle, 0, false},
    };
    for (const Case& c : cases) {
        const ControlCommand got = parseControlCommand(c.line);
        EXPECT_EQ(got.kind, c.kind) << c.line << ": " << got.error;
        EXPECT_EQ(got.number, c.number) << c.line;
        EXPECT_EQ(got.on, c.on) << c.line;
    }
}

// "silent off" is the way back to None; on the command line the same word is refused.
TEST(ControlCommand, SilentNamesTheModules) {
    const std::pair<const char*, SilentModules> cases[] = {{"silent all", SilentModules::All},
                                                           {"silent heater", SilentModules::Heater},
                                                           {"silent controller", SilentModules::Controller},
                                                           {"silent off", SilentModules::None}};
    for (const auto& [line, modules] : cases) {
        const ControlCommand got = parseControlCommand(line);
        EXPECT_EQ(got.kind, Kind::Silent) << line;
        EXPECT_EQ(got.silent, modules) << line;
    }
}

TEST(ControlCommand, SetTakesAnOptionalModuleATagAndTheRestAsValue) {
    // The first word is taken as a module only if it names one. gluehzeit does not, so it becomes
    // the tag and module stays empty, leaving the choice open.
    ControlCommand c = parseControlCommand("set gluehzeit 45");
    EXPECT_EQ(c.kind, Kind::Set);
    EXPECT_EQ(c.module, "");
    EXPECT_EQ(c.tag, "gluehzeit");
    EXPECT_EQ(c.value, "45");

    // The value is the whole rest of the line, so "2 V" keeps its space.
    c = parseControlCommand("set controller vref 2 V");
    EXPECT_EQ(c.module, "controller");
    EXPECT_EQ(c.tag, "vref");
    EXPECT_EQ(c.value, "2 V");

    // A tag without a value is valid and sets an empty text. "set heater" in the next test is
    // refused instead, because heater is taken as the module and no tag is left.
    c = parseControlCommand("set pellets");
    EXPECT_EQ(c.kind, Kind::Set);
    EXPECT_EQ(c.value, "");
}

// Commands are strict in both directions: a missing argument is refused, and so is an extra one,
// as in "hangup now". Numbers must be plain digits where a whole number is expected, so 1e3 does
// not pass for 1000.
TEST(ControlCommand, NonsenseIsRefusedWithAReason) {
    for (const char* line :
         {"", "bogus", "late", "late soon", "late -5", "flood 1e3", "garbage yes", "silent", "silent everybody",
          "hangup now", "quit please", "set", "set heater", "trickle", "trickle 99"}) {
        const ControlCommand got = parseControlCommand(line);
        EXPECT_EQ(got.kind, Kind::Invalid) << line;
        EXPECT_NE(got.error, "") << line;
    }
}

TEST(HelpText, NamesEveryOptionAndControlCommand) {
    const std::string help = helpText();
    // The words are listed by hand, so a new option or command needs an entry here as well as in
    // the help text. The last three are samples of a poll, a parameter and a module command.
    for (const char* word : {"--settings",
                             "--heater-address",
                             "--controller-address",
                             "--link",
                             "--transcript",
                             "--control",
                             "--speed",
                             "--setpoint",
                             "--outside",
                             "--running",
                             "--silent",
                             "--silent-after",
                             "--late",
                             "--garbage",
                             "--no-cr",
                             "--flood",
                             "--drop-gap-us",
                             "--hangup-after",
                             "--help",
                             "silent all|heater|controller|off",
                             "late MS",
                             "garbage on|off",
                             "nocr on|off",
                             "flood BYTES",
                             "dropgap US",
                             "hangup",
                             "reopen",
                             "set [heater|controller]",
                             "--trickle",
                             "trickle SECONDS",
                             "quit",
                             "tempbrenner",
                             "reglertyp",
                             "anlauf"}) {
        // The streamed word tells which entry the help text lacks; the loop goes on, so one run
        // reports them all.
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
}

}  // namespace
}  // namespace vemro::modsim
