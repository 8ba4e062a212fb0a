// The COM number to device table on Windows: COMn is the device itself, and no group grants access.
#include "core/bus/SerialDevices.h"

namespace vemro {

std::string deviceForComPort(std::int16_t n, const DeviceMap&, const std::string&) {
    if (n < kFirstComPort || n > kLastComPort) return {};
    return "COM" + std::to_string(n);
}

std::string deviceAccessGroup(const std::string&) { return {}; }

}  // namespace vemro
