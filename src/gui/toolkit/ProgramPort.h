// The port object `Com` the program uses on this system, and what it tells about a COM number's device.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "core/bus/SerialDevices.h"
#include "core/config/PortProbe.h"

#ifdef _WIN32
#include "core/bus/WinSerialPort.h"
#else
#include "gui/toolkit/QtSerialPort.h"
#endif

namespace vemro::ui {

#ifdef _WIN32
// The Win32 port: Qt's serial port module is not part of the Windows build.
using ProgramPort = WinSerialPort;
#else
using ProgramPort = QtSerialPort;
#endif

// Gives `port` the settings file's section "Schnittstellen"; relative paths are taken from `baseDir`.
// On Windows COMn is the device itself and the section is not used.
void setDeviceTable(ProgramPort& port, const DeviceMap& map, const std::string& baseDir);

// The device behind COMn with what the system knows of it. On Windows the description is the
// device's friendly name from the system's list of ports.
DeviceFacts describePort(std::int16_t n, const DeviceMap& map, const std::string& baseDir);

// What the system knows of the devices behind COM numbers under one device map, for the port probe.
class SystemDeviceCatalogue : public DeviceCatalogue {
public:
    SystemDeviceCatalogue(DeviceMap map, std::string baseDir) : map_(std::move(map)), baseDir_(std::move(baseDir)) {}
    DeviceFacts describe(std::int16_t n) const override;

private:
    DeviceMap map_;
    std::string baseDir_;
};

}  // namespace vemro::ui
