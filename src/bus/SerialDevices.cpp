// The COM number to device table.
#include "bus/SerialDevices.h"

namespace vemro {

std::string deviceForComPort(std::int16_t n, const DeviceMap& map, const std::string& baseDir) {
#ifdef _WIN32
    (void)map;
    (void)baseDir;
    return n >= 1 ? "COM" + std::to_string(n) : std::string();
#else
    if (auto it = map.find(n); it != map.end() && !it->second.empty()) {
        const std::string& path = it->second;
        if (path.front() == '/' || baseDir.empty()) return path;
        return baseDir.back() == '/' ? baseDir + path : baseDir + "/" + path;
    }
    if (n >= 1 && n <= 4) return "/dev/ttyS" + std::to_string(n - 1);
    if (n >= 5 && n <= 12) return "/dev/ttyUSB" + std::to_string(n - 5);
    if (n >= 13 && n <= 16) return "/dev/ttyACM" + std::to_string(n - 13);
    return {};
#endif
}

}  // namespace vemro
