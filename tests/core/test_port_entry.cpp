// What a "Schnittstellen" entry names, what the dialog says of it, and what is wrong with a bad one.
#include <gtest/gtest.h>

#include <string>

#include "core/bus/PortEntry.h"

namespace vemro {
namespace {

// Feeds entry texts through parsePortEntry and compares the parsed fields, the dialog's text and
// the error with a table; a second test asks portEntryFor for the entry of a COM number in a
// DeviceMap. The rows know three forms: "simulation" with an optional ":speed", "tcp:host:port",
// and anything else as a device name. A text with a bad speed, host or port becomes Invalid with
// its other fields at their defaults (no device, no host, port 0, speed 1), so no half-parsed
// value gets through.
struct EntryCase {
    const char* name;
    const char* text;
    PortKind kind;
    const char* device;
    const char* host;
    std::uint16_t port;
    double speed;
    const char* said;   // portKindText
    const char* error;  // a part of the error text; empty for a good entry
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of EntryCase. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class PortEntryParse : public ::testing::TestWithParam<EntryCase> {};

// The fields are checked apart from the display text because the two can differ: "tcp:[::1]:65535"
// gives the host "::1" without brackets, while portKindText puts them back and says "Gateway
// [::1]:65535".
TEST_P(PortEntryParse, KindFieldsAndError) {
    const EntryCase& c = GetParam();
    const PortEntry e = parsePortEntry(c.text);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.device, c.device);
    EXPECT_EQ(e.host, c.host);
    EXPECT_EQ(e.port, c.port);
    EXPECT_DOUBLE_EQ(e.speed, c.speed);
    // The text is empty for devices and for bad entries. A simulation at speed 1 leaves out the
    // factor, and 2.5 is written with a decimal comma as "2,5-fach".
    EXPECT_EQ(portKindText(e), c.said);
    // A good entry needs its own branch: find("") succeeds in any string, so the search below
    // would accept a wrongly reported error.
    if (*c.error == '\0') {
        EXPECT_EQ(e.error, "");
    } else {
        EXPECT_NE(e.error.find(c.error), std::string::npos) << e.error;
    }
}

using K = PortKind;
// Messages are in Windows-1252, where \x84 and \x93 are the German quotation marks. A hex escape
// swallows all hex digits that follow it, so "\x84" "1e9" must stay two literals, while
// "\x84schnell" may be one. Case names become test names and have to be unique, with letters,
// digits or underscores only. The limits are tested on both sides: port 65535 passes and 65536
// fails, and the long label has 64 characters where DNS allows 63.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortEntryParse,
    ::testing::Values(
        EntryCase{"DevicePath", "/dev/ttyUSB0", K::Device, "/dev/ttyUSB0", "", 0, 1, "", ""},
        EntryCase{"RelativeDevice", "ttyVEMRO", K::Device, "ttyVEMRO", "", 0, 1, "", ""},
        EntryCase{"BlanksAround", "  /dev/ttyS0\t", K::Device, "/dev/ttyS0", "", 0, 1, "", ""},
        EntryCase{"Empty", "", K::Device, "", "", 0, 1, "", ""},
        EntryCase{"WindowsPort", "COM3", K::Device, "COM3", "", 0, 1, "", ""},
        // A word that only begins like the keyword is a file of that name.
        EntryCase{"SimulationLikeFile", "simulation.tty", K::Device, "simulation.tty", "", 0, 1, "", ""},
        EntryCase{"Simulation", "simulation", K::Simulation, "", "", 0, 1, "Simulierte Anlage", ""},
        EntryCase{"SimulationAnyCase", "Simulation:30", K::Simulation, "", "", 0, 30, "Simulierte Anlage, 30-fach", ""},
        EntryCase{"SimulationFraction", "simulation:2.5", K::Simulation, "", "", 0, 2.5, "Simulierte Anlage, 2,5-fach",
                  ""},
        EntryCase{"SimulationRealTime", "simulation:1", K::Simulation, "", "", 0, 1, "Simulierte Anlage", ""},
        EntryCase{"SimulationWithoutSpeed", "simulation:", K::Invalid, "", "", 0, 1, "", "Geschwindigkeit fehlt"},
        EntryCase{"SimulationWordSpeed", "simulation:schnell", K::Invalid, "", "", 0, 1, "",
                  "Geschwindigkeit \x84schnell\x93 ist nicht eine Zahl von 0,001 bis 100000"},
        EntryCase{"SimulationZero", "simulation:0", K::Invalid, "", "", 0, 1, "",
                  "Geschwindigkeit \x84"
                  "0\x93"},
        EntryCase{"SimulationNegative", "simulation:-30", K::Invalid, "", "", 0, 1, "", "\x84-30\x93"},
        EntryCase{"SimulationTooFast", "simulation:1e9", K::Invalid, "", "", 0, 1, "",
                  "\x84"
                  "1e9\x93"},
        EntryCase{"SimulationTrailing", "simulation:30x", K::Invalid, "", "", 0, 1, "",
                  "\x84"
                  "30x\x93"},
        EntryCase{"SimulationNotANumber", "simulation:nan", K::Invalid, "", "", 0, 1, "", "\x84nan\x93"},
        EntryCase{"Gateway", "tcp:127.0.0.1:4001", K::Gateway, "", "127.0.0.1", 4001, 1, "Gateway 127.0.0.1:4001", ""},
        EntryCase{"GatewayName", "TCP:localhost:1", K::Gateway, "", "localhost", 1, 1, "Gateway localhost:1", ""},
        EntryCase{"GatewayIpv6", "tcp:[::1]:65535", K::Gateway, "", "::1", 65535, 1, "Gateway [::1]:65535", ""},
        EntryCase{"GatewayNothing", "tcp:", K::Invalid, "", "", 0, 1, "", "Portnummer fehlt"},
        EntryCase{"GatewayWithoutPort", "tcp:127.0.0.1", K::Invalid, "", "", 0, 1, "", "Portnummer fehlt"},
        EntryCase{"GatewayEmptyPort", "tcp:127.0.0.1:", K::Invalid, "", "", 0, 1, "", "Portnummer fehlt"},
        EntryCase{"GatewayWithoutHost", "tcp::4001", K::Invalid, "", "", 0, 1, "", "Rechnername fehlt"},
        EntryCase{"GatewayPortZero", "tcp:127.0.0.1:0", K::Invalid, "", "", 0, 1, "",
                  "Portnummer 0 liegt nicht zwischen 1 und 65535"},
        EntryCase{"GatewayPortTooHigh", "tcp:127.0.0.1:65536", K::Invalid, "", "", 0, 1, "",
                  "Portnummer 65536 liegt nicht zwischen 1 und 65535"},
        EntryCase{"GatewayPortHuge", "tcp:127.0.0.1:99999999999999999999", K::Invalid, "", "", 0, 1, "",
                  "liegt nicht zwischen 1 und 65535"},
        EntryCase{"GatewayPortWord", "tcp:127.0.0.1:telnet", K::Invalid, "", "", 0, 1, "",
                  "Portnummer \x84telnet\x93 ist keine Zahl"},
        EntryCase{"GatewayNegativePort", "tcp:127.0.0.1:-1", K::Invalid, "", "", 0, 1, "", "ist keine Zahl"},
        EntryCase{"GatewayBareIpv6", "tcp:::1:4001", K::Invalid, "", "", 0, 1, "", "eckigen Klammern"},
        // Host names as a resolver takes them; what none would take is named before any lookup.
        EntryCase{"GatewayFullName", "tcp:gw-1.anlage.local.:4001", K::Gateway, "", "gw-1.anlage.local.", 4001, 1,
                  "Gateway gw-1.anlage.local.:4001", ""},
        EntryCase{"GatewayUnderscore", "tcp:plc_gw:502", K::Gateway, "", "plc_gw", 502, 1, "Gateway plc_gw:502", ""},
        EntryCase{"GatewayMappedIpv4", "tcp:[::ffff:127.0.0.1]:4001", K::Gateway, "", "::ffff:127.0.0.1", 4001, 1,
                  "Gateway [::ffff:127.0.0.1]:4001", ""},
        EntryCase{"GatewayEmptyLabel", "tcp:gate..way:4001", K::Invalid, "", "", 0, 1, "",
                  "Rechnername \x84gate..way\x93 ist ung\xFCltig"},
        EntryCase{"GatewayBlankInName", "tcp:gate way:4001", K::Invalid, "", "", 0, 1, "", "\x84gate way\x93"},
        EntryCase{"GatewayLeadingDot", "tcp:.gateway:4001", K::Invalid, "", "", 0, 1, "", "ist ung\xFCltig"},
        EntryCase{"GatewayLongLabel", "tcp:a234567890123456789012345678901234567890123456789012345678901234.local:4001",
                  K::Invalid, "", "", 0, 1, "", "ist ung\xFCltig"},
        EntryCase{"GatewayBadIpv6", "tcp:[gate]:4001", K::Invalid, "", "", 0, 1, "",
                  "IPv6-Adresse \x84gate\x93 ist ung\xFCltig"}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

// Entries 2 to 4 are taken from the map on every platform; only device entries depend on the
// system, so they are compared with deviceForComPort instead of a fixed path.
TEST(PortEntryFor, SimulationAndGatewayEntriesOnEverySystemDevicesAsTheSystemNamesThem) {
    const DeviceMap map{{2, "simulation:30"}, {3, "tcp:"}, {4, "tcp:127.0.0.1:4001"}, {5, "ttyVEMRO"}, {6, ""}};
    EXPECT_EQ(portEntryFor(2, map).kind, PortKind::Simulation);
    EXPECT_EQ(portEntryFor(2, map).speed, 30);
    EXPECT_EQ(portEntryFor(3, map).kind, PortKind::Invalid);
    // A bad entry keeps its raw text, although its parsed fields are empty.
    EXPECT_EQ(portEntryFor(3, map).text, "tcp:");
    EXPECT_EQ(portEntryFor(4, map).kind, PortKind::Gateway);
    // A device entry is the device deviceForComPort names: on Windows COMn whatever the section says.
    for (const std::int16_t n : {1, 5, 6, 17}) {
        // The numbers cover an unmapped port (1), a bare file name (5), an empty entry (6) and a
        // number out of range (17). Both calls get the same folder, so the comparison holds
        // whatever the folder does to the name.
        const PortEntry e = portEntryFor(n, map, "/opt/vemro");
        EXPECT_EQ(e.kind, PortKind::Device) << n;
        EXPECT_EQ(e.device, deviceForComPort(n, map, "/opt/vemro")) << n;
    }
    // A number beyond COM16 names nothing, whatever the section holds.
    EXPECT_EQ(portEntryFor(17, {{17, "simulation"}}).kind, PortKind::Device);
    // The mapped "simulation" must not show through: the kind falls back to Device and the name
    // stays empty.
    EXPECT_EQ(portEntryFor(17, {{17, "simulation"}}).device, "");
}

}  // namespace
}  // namespace vemro
