// What a COM number's "Schnittstellen" entry names: a device, the simulated plant or a network gateway.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/bus/SerialDevices.h"

namespace vemro {

enum class PortKind {
    Device,      // a serial device: a path, or on Windows COMn itself
    Simulation,  // "simulation" or "simulation:N": the plant simulated inside the program, N times faster
    Gateway,     // "tcp:HOST:PORT": an RS485-to-Ethernet gateway in raw TCP mode
    Invalid,     // a "simulation:" or "tcp:" entry that does not say what it needs; `error` says why
};

// The slowest and fastest simulation an entry may ask for, as vemro-modsim's --speed takes them.
inline constexpr double kMinSimulationSpeed = 0.001;
inline constexpr double kMaxSimulationSpeed = 100000;

struct PortEntry {
    PortKind kind = PortKind::Device;
    std::string device{};  // Device: the device's path (deviceForComPort); empty when it names none
    std::string host{};    // Gateway: a name or address, without the brackets of an IPv6 address
    std::uint16_t port = 0;
    double speed = 1;     // Simulation: how many times faster than real time the plant runs
    std::string error{};  // Invalid: what is wrong, for the settings dialog (Windows-1252)
    std::string text{};   // the entry as the settings file gives it, blanks around it aside

    friend bool operator==(const PortEntry&, const PortEntry&) = default;
};

// Reads one entry. "simulation" and "tcp:" in any letter case; any other text is a device path, taken
// as it stands (deviceForComPort resolves it).
PortEntry parsePortEntry(std::string_view text);

// The entry behind COMn: the section's entry when it names the simulation or a gateway (or fails to),
// else the device deviceForComPort gives, which on Windows is COMn whatever the section says.
PortEntry portEntryFor(std::int16_t n, const DeviceMap& map, const std::string& baseDir = {});

// What the entry is, for the settings dialog: "Simulierte Anlage", "Simulierte Anlage, 30-fach",
// "Gateway 127.0.0.1:4001"; empty for a device, which the system describes.
std::string portKindText(const PortEntry& entry);

}  // namespace vemro
