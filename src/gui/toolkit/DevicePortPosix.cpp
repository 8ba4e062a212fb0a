// The serial device port on Linux: QSerialPort.
#include "gui/toolkit/DevicePort.h"

#include "gui/toolkit/QtSerialPort.h"

namespace vemro::ui {

// Binds the port functions to QtSerialPort, handing over the device map before the caller gets the
// port.
std::unique_ptr<SerialPort> makeDevicePort(const DeviceMap& map, const std::string& baseDir) {
    auto port = std::make_unique<QtSerialPort>();
    port->setDeviceMap(map, baseDir);
    return port;
}

void setDeviceTable(SerialPort& devicePort, const DeviceMap& map, const std::string& baseDir) {
    // The cast is unchecked, so `devicePort` must be an object that makeDevicePort made.
    static_cast<QtSerialPort&>(devicePort).setDeviceMap(map, baseDir);
}

DeviceFacts describeDevice(std::int16_t n, const DeviceMap& map, const std::string& baseDir) {
    return QtSerialPort::describe(n, map, baseDir);
}

}  // namespace vemro::ui
