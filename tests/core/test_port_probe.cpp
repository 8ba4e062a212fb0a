// The port probe of the settings dialog over scripted ports: what it lists, what it leaves alone, what it notes.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/bus/SerialDevices.h"
#include "core/config/PortProbe.h"
#include "support/Fakes.h"

namespace vemro {
namespace {

// Facts as the test gives them; any other number is the default table's device, unknown to the system.
class FakeCatalogue : public DeviceCatalogue {
public:
    // Keeps a reference, not a copy, so a mapping that a test puts into the settings later still
    // shows in describe(). The settings must outlive the catalogue.
    explicit FakeCatalogue(const Settings& settings) : settings_(settings) {}
    std::map<std::int16_t, DeviceFacts> facts;

    // Facts set by a test replace the default as a whole; nothing is merged, so a test that sets
    // them must also give the device name.
    DeviceFacts describe(std::int16_t n) const override {
        if (auto it = facts.find(n); it != facts.end()) return it->second;
        return {.device = deviceForComPort(n, settings_.SerialDevices, settings_.SettingsDir)};
    }

private:
    const Settings& settings_;
};

// Reduces a result to its port numbers in list order, so one vector comparison checks both which
// ports are listed and how they are sorted.
std::vector<int> numbers(const ProbeResult& r) {
    std::vector<int> n;
    for (const ProbedPort& p : r.ports) n.push_back(p.number);
    return n;
}

class PortProbe : public ::testing::Test {
protected:
    // Every number starts out absent on both ports, so a test lists just what it passes to
    // present().
    PortProbe() {
        settings.PortSettings = "19200,N,8,1";
        settings.SettingsBaseName = "Einstellungen";
        // A folder with a non-ASCII name, UTF-8 as Linux names it: the note shows it in Windows-1252.
        settings.SettingsDir = "/home/anna/Vemr\xC3\xB6";
        // Only the numbers a test makes present open.
        for (std::int16_t n = kFirstComPort; n <= kLastComPort; ++n) {
            com.openErrorByPort[n] = PortError::NoDevice;
            spare.openErrorByPort[n] = PortError::NoDevice;
        }
    }
    // Clears the error on both ports, because the probe uses com when it is free and the spare
    // while a session holds com.
    void present(std::initializer_list<std::int16_t> ports) {
        for (std::int16_t n : ports) {
            com.openErrorByPort.erase(n);
            spare.openErrorByPort.erase(n);
        }
    }
    // Sets the error on com alone, so it fits tests in which no session holds com. The device name
    // is computed here from settings.SerialDevices; a mapping has to be in place before the call.
    void refuse(std::int16_t n, PortError error, bool serialPort, std::string group = {}) {
        com.openErrorByPort[n] = error;
        catalogue.facts[n] = {.device = deviceForComPort(n, settings.SerialDevices),
                              .serialPort = serialPort,
                              .accessGroup = std::move(group)};
    }
    ProbeResult probe() { return FillComPortList(shared, spare, settings, catalogue); }

    // Members are built in this order and destroyed in reverse: the pump before the two ports that
    // use it, com before the SharedPort around it, and the settings before the catalogue that
    // refers to them.
    test::CountingPump pump;
    test::ScriptedPort com{pump};
    test::ScriptedPort spare{pump};
    SharedPort shared{com};
    Settings settings;
    FakeCatalogue catalogue{settings};
};

TEST_F(PortProbe, ListsThePortsThatOpenInOrderAndLeavesComClosed) {
    present({3, 1});
    const ProbeResult r = probe();
    // The ports were made present as 3, 1; the ascending result comes from the order of the probe.
    EXPECT_EQ(numbers(r), (std::vector<int>{1, 3}));
    EXPECT_EQ(r.ports[0].facts.device, deviceForComPort(1, {}));
    EXPECT_EQ(r.note, "");
    EXPECT_FALSE(com.isOpen());
    // The last number tried stays selected. The probe went on to 16 although nothing after 3
    // opened, and opens counts successes only, hence 2.
    EXPECT_EQ(com.commPort(), 16);
    EXPECT_EQ(com.opens, 2);
    EXPECT_EQ(com.closes, 2);
    EXPECT_EQ(com.settings, "19200,N,8,1");
    EXPECT_EQ(com.handshaking, 0);
    EXPECT_EQ(com.inputMode, 0);
    // With com free the spare is not needed.
    EXPECT_EQ(spare.opens, 0);
}

TEST_F(PortProbe, ClosesAPortThatNobodyHolds) {
    present({2});
    // Opens com directly and not through the SharedPort, so no session holds it and the probe may
    // take it over and close it.
    ASSERT_EQ(com.setCommPort(2), PortError::None);
    ASSERT_EQ(com.open(), PortError::None);
    EXPECT_EQ(numbers(probe()), std::vector<int>{2});
    EXPECT_FALSE(com.isOpen());
}

// PortProbe already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class HeldPortProbe : public PortProbe, public ::testing::WithParamInterface<std::int16_t> {};

TEST_P(HeldPortProbe, ListsTheHeldPortUntouchedAndTriesTheOthersOnTheSpare) {
    const std::int16_t held = GetParam();
    present({1, 3});
    // The session lives until the end of the test, so com is held during the whole probe.
    PortSession session = shared.open(held);
    ASSERT_TRUE(session);
    const ProbeResult r = probe();

    EXPECT_EQ(numbers(r), (std::vector<int>{1, 3}));
    EXPECT_TRUE(shared.held());
    EXPECT_TRUE(com.isOpen());
    EXPECT_EQ(com.commPort(), held);
    // The one open is the session's own. The held port is listed without being opened again.
    EXPECT_EQ(com.opens, 1);
    EXPECT_EQ(com.closes, 0);
    // The other present port opened on the spare, which the probe left closed.
    EXPECT_EQ(spare.opens, 1);
    EXPECT_EQ(spare.closes, 1);
    EXPECT_FALSE(spare.isOpen());
    EXPECT_EQ(spare.settings, "19200,N,8,1");
}

// The held port once comes before the other and once after it. With 3 held, port 1 is found on the
// spare and must still be listed first.
INSTANTIATE_TEST_SUITE_P(Ports, HeldPortProbe, ::testing::Values(std::int16_t{1}, std::int16_t{3}));

struct NoteCase {
    const char* name;
    std::vector<std::int16_t> present;
    // Refusals: number, error, listed by the system as a serial port, group that may open it.
    struct Refusal {
        std::int16_t n;
        PortError error;
        bool serialPort;
        const char* group;
    };
    std::vector<Refusal> refused;
    // Becomes settings.SerialDevices for the case; an empty map leaves the default device names.
    DeviceMap mapped;
    std::string note;
};

// The folder's UTF-8 bytes C3 B6 appear as the single Windows-1252 byte F6. The literal is split
// after \xDF and \xF6 because the next letters, e and f, are hex digits and would be read as part
// of the escape.
const std::string kNothingFound =
    "Keine serielle Schnittstelle gefunden. Bitte den RS485-Adapter anschlie\xDF"
    "en oder in "
    "/home/anna/Vemr\xF6/Einstellungen.ini unter \x84Schnittstellen\x93 ein Ger\xE4t eintragen (etwa "
    "COM5=/dev/ttyUSB0) und danach die Einstellungen neu \xF6"
    "ffnen.";
// The remedies begin with a colon because they are appended to a list of ports sharing one cause.
// This one applies when the facts name a group, the next when the group is empty.
const std::string kGroupRemedy = ": Keine Berechtigung. Benutzer zur Gruppe dialout hinzuf\xFCgen und neu anmelden.";
const std::string kRightsRemedy = ": Keine Berechtigung. Zugriffsrechte des Ger\xE4ts pr\xFC"
                                  "fen.";
const std::string kBusy = ": Von einem anderen Programm belegt.";

// Causes appear in the order of their first port, and later ports join the line of their cause:
// COM7 stands beside COM5, ahead of COM6. The array must follow the strings above, since
// initialisation within a source file runs from top to bottom.
const NoteCase kNoteCases[] = {
    {"NothingPresent", {}, {}, {}, kNothingFound},
    {"SomethingListed", {5}, {}, {}, ""},
    // A desktop without an adapter: its phantom built-in ports refuse it, and it hears nothing of them.
    {"PhantomPortsAreNoCause",
     {},
     {{1, PortError::NoPermission, false, "dialout"}, {2, PortError::NoPermission, false, ""}},
     {},
     kNothingFound},
    {"OtherFailuresAreNoCause",
     {},
     {{5, PortError::NoDevice, true, ""}, {6, PortError::Io, true, ""}, {7, PortError::InvalidArgument, true, ""}},
     {},
     kNothingFound},
    {"GroupedByCauseInProbeOrder",
     {},
     {{1, PortError::NoPermission, true, ""},
      {5, PortError::NoPermission, true, "dialout"},
      {6, PortError::Busy, true, ""},
      {7, PortError::NoPermission, true, "dialout"}},
     {},
     "COM1 (/dev/ttyS0)" + kRightsRemedy + "\nCOM5 (/dev/ttyUSB0), COM7 (/dev/ttyUSB2)" + kGroupRemedy +
         "\nCOM6 (/dev/ttyUSB1)" + kBusy},
    {"AMappedDeviceCountsThoughTheSystemDoesNotListIt",
     {2},
     {{3, PortError::NoPermission, false, "dialout"}},
     {{3, "/dev/pts/7"}},
     "COM3 (/dev/pts/7)" + kGroupRemedy},
    // A refusal the user can mend is said instead of "nothing found": the adapter is there.
    {"ARefusalToMendReplacesNothingFound", {}, {{5, PortError::Busy, true, ""}}, {}, "COM5 (/dev/ttyUSB0)" + kBusy},
};

void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.name; }

class ProbeNote : public PortProbe, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(ProbeNote, NamesTheMendableRefusals) {
#ifdef _WIN32
    GTEST_SKIP() << "the notes name Linux device paths, groups and the section Schnittstellen; on Windows a "
                    "port is its COM number";
#endif
    const NoteCase& c = GetParam();
    // Must come before refuse(), which takes the device name from this map; otherwise COM3 would
    // carry its default name instead of /dev/pts/7.
    settings.SerialDevices = c.mapped;
    for (std::int16_t n : c.present) present({n});
    for (const auto& r : c.refused) refuse(r.n, r.error, r.serialPort, r.group);
    const ProbeResult result = probe();
    EXPECT_EQ(numbers(result), std::vector<int>(c.present.begin(), c.present.end()));
    EXPECT_EQ(result.note, c.note);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProbeNote, ::testing::ValuesIn(kNoteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The simulation is tried as any port; a gateway is listed untried, as opening it would connect to it;
// a bad entry is never tried and the note names it with what is wrong, on every system.
TEST_F(PortProbe, MappedEntriesAreListedAndBadOnesNamed) {
    settings.SerialDevices = {{2, "simulation:30"}, {4, "tcp:127.0.0.1:4001"}, {6, "tcp:"}, {7, "simulation:x"}};
    present({2});
    // Without these facts the catalogue would supply the device name alone, and portLine below
    // would have no description to show.
    catalogue.facts[2] = {.kind = PortKind::Simulation, .device = "simulation:30", .description = "Simulierte Anlage"};
    const ProbeResult r = probe();
    // Port 4 is listed although com would answer NoDevice for it, which shows that the gateway was
    // not tried. The single open below is the simulation's.
    EXPECT_EQ(numbers(r), (std::vector<int>{2, 4}));
    EXPECT_EQ(com.opens, 1);
    EXPECT_EQ(r.note, "COM6 (tcp:): Portnummer fehlt (tcp:RECHNER:PORT, etwa tcp:127.0.0.1:4001).\n"
                      "COM7 (simulation:x): Geschwindigkeit \x84x\x93 ist nicht eine Zahl von 0,001 bis 100000 (etwa "
                      "simulation:30).");
    EXPECT_EQ(portLine(r.ports[0]), "COM2 \x96 Simulierte Anlage");
}

TEST_F(PortProbe, FindsTheListedEntryAPortTextNames) {
    present({3, 12});
    const ProbeResult r = probe();
    // Stops the test on a null result, because the next line dereferences it.
    ASSERT_NE(r.find("com3"), nullptr);
    EXPECT_EQ(r.find("com3")->number, 3);
    EXPECT_EQ(r.find(" COM12 ")->facts.device, deviceForComPort(12, {}));
    // COM5 is a valid port text, but the probe did not list that port; find() then gives null just
    // as it does for unreadable text.
    EXPECT_EQ(r.find("COM5"), nullptr);
    EXPECT_EQ(r.find(""), nullptr);
    EXPECT_EQ(r.find("COM3x"), nullptr);
}

struct PortTextCase {
    const char* text;
    int number;  // 0: no port text
};

class PortText : public ::testing::TestWithParam<PortTextCase> {};

TEST_P(PortText, ReadsComAndANumber) {
    const auto n = comPortNumberFrom(GetParam().text);
    if (GetParam().number == 0) {
        EXPECT_FALSE(n) << GetParam().text;
    } else {
        // The cast fits every row, as the largest expected number is 32767, the top of int16_t.
        // The text may name ports beyond COM16: "COM017" reads as decimal 17.
        EXPECT_EQ(n, std::optional<std::int16_t>(GetParam().number)) << GetParam().text;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, PortText,
                         ::testing::Values(PortTextCase{"COM1", 1}, PortTextCase{"com7", 7}, PortTextCase{"cOm12", 12},
                                           PortTextCase{" \tCOM5 ", 5}, PortTextCase{"COM017", 17},
                                           PortTextCase{"COM32767", 32767}, PortTextCase{"COM32768", 0},
                                           PortTextCase{"COM0", 0}, PortTextCase{"COM", 0}, PortTextCase{"COM-1", 0},
                                           PortTextCase{"COM 1", 0}, PortTextCase{"COM1x", 0}, PortTextCase{"abc", 0},
                                           PortTextCase{"", 0}, PortTextCase{"\xC3OM1", 0}));

TEST(PortProbeTexts, EntryAndDeviceLine) {
    EXPECT_EQ(comPortEntry(7), "COM7");
    EXPECT_EQ(deviceLine({.device = "/dev/ttyS0"}), "Ger\xE4t: /dev/ttyS0");
    // The description follows a dash and the manufacturer stands in brackets; the next two checks
    // show that either is left out with its punctuation when empty.
    EXPECT_EQ(deviceLine({.device = "/dev/ttyUSB0", .description = "FT232R USB UART", .manufacturer = "FTDI"}),
              "Ger\xE4t: /dev/ttyUSB0 \x96 FT232R USB UART (FTDI)");
    EXPECT_EQ(deviceLine({.device = "/dev/ttyACM0", .manufacturer = "Arduino"}), "Ger\xE4t: /dev/ttyACM0 (Arduino)");
    EXPECT_EQ(deviceLine({.device = "/dev/ttyUSB1", .description = "CP2102"}), "Ger\xE4t: /dev/ttyUSB1 \x96 CP2102");
    // A device's line is its device line; the simulation's and a gateway's say what they are.
    EXPECT_EQ(portLine({3, {.device = "/dev/ttyS2"}}), "Ger\xE4t: /dev/ttyS2");
    // Lines that do not describe a device begin with the COM number instead of the word for
    // device.
    EXPECT_EQ(
        portLine(
            {10, {.kind = PortKind::Gateway, .device = "tcp:127.0.0.1:4001", .description = "Gateway 127.0.0.1:4001"}}),
        "COM10 \x96 Gateway 127.0.0.1:4001");
}

}  // namespace
}  // namespace vemro
