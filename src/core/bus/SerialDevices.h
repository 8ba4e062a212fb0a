// Which device a COM number names on this system.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace vemro {

// The COM numbers the program knows: COM1 to COM16.
inline constexpr std::int16_t kFirstComPort = 1;
inline constexpr std::int16_t kLastComPort = 16;

// Devices given in the settings file's section "Schnittstellen", by COM number. An empty device is an
// entry that names no device.
using DeviceMap = std::map<int, std::string>;

// The device behind COMn: on Windows "COMn"; elsewhere the map's entry if there is one, else the
// default table (COM1-4 /dev/ttyS0-3, COM5-12 /dev/ttyUSB0-7, COM13-16 /dev/ttyACM0-3). Empty when
// the number names no device: outside COM1 to COM16, or an empty entry in the map. The map holds the
// settings file's Windows-1252 texts; the result is the device's path in the file system's encoding,
// a relative entry taken relative to `baseDir`.
std::string deviceForComPort(std::int16_t n, const DeviceMap& map, const std::string& baseDir = {});

// The group, other than root's, whose members may read and write `device`; empty when there is none
// (or on Windows, which has no such groups). Membership in it is what lets a user open the device.
std::string deviceAccessGroup(const std::string& device);

}  // namespace vemro
