// The serial device port of this system (QSerialPort on Linux, the Win32 port on Windows) and its facts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/bus/SerialDevices.h"
#include "core/bus/SerialPort.h"
#include "core/config/PortProbe.h"

namespace vemro::ui {

// A port object over the system's serial devices, COM numbers named by `map` (on Windows COMn itself).
std::unique_ptr<SerialPort> makeDevicePort(const DeviceMap& map, const std::string& baseDir);

// Gives a port of makeDevicePort a new section "Schnittstellen"; it takes effect at the next number chosen.
void setDeviceTable(SerialPort& devicePort, const DeviceMap& map, const std::string& baseDir);

// The device behind COMn with what the system knows of it. On Windows the description is the
// device's friendly name from the system's list of ports.
DeviceFacts describeDevice(std::int16_t n, const DeviceMap& map, const std::string& baseDir);

}  // namespace vemro::ui
