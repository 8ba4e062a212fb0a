// The COM number to device table.
#include "bus/SerialDevices.h"

#include <filesystem>

#include "config/SettingsPath.h"

namespace vemro {

std::string deviceForComPort(std::int16_t n, const DeviceMap& map, const std::string& baseDir) {
#ifdef _WIN32
    (void)map;
    (void)baseDir;
    return n >= 1 ? "COM" + std::to_string(n) : std::string();
#else
    if (auto it = map.find(n); it != map.end() && !it->second.empty()) {
        // The entry is Windows-1252 text; the device is its path in the file system's encoding.
        const std::filesystem::path device = pathFromSettingsText(it->second);
        if (device.is_absolute() || baseDir.empty()) return device.string();
        return (std::filesystem::path(baseDir) / device).string();
    }
    if (n >= 1 && n <= 4) return "/dev/ttyS" + std::to_string(n - 1);
    if (n >= 5 && n <= 12) return "/dev/ttyUSB" + std::to_string(n - 5);
    if (n >= 13 && n <= 16) return "/dev/ttyACM" + std::to_string(n - 13);
    return {};
#endif
}

}  // namespace vemro
