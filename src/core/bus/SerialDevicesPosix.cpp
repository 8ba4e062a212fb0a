// The COM number to device table on POSIX systems: the settings file's entries, else the default table.
#include "core/bus/SerialDevices.h"

#include <grp.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/base/SettingsPath.h"

namespace vemro {

std::string deviceForComPort(std::int16_t n, const DeviceMap& map, const std::string& baseDir) {
    if (n < kFirstComPort || n > kLastComPort) return {};
    if (auto it = map.find(n); it != map.end()) {
        // An empty entry names no device. The entry is Windows-1252 text; the device is its path in
        // the file system's encoding.
        if (it->second.empty()) return {};
        const std::filesystem::path device = pathFromSettingsText(it->second);
        if (device.is_absolute() || baseDir.empty()) return device.string();
        return (std::filesystem::path(baseDir) / device).string();
    }
    if (n <= 4) return "/dev/ttyS" + std::to_string(n - 1);
    if (n <= 12) return "/dev/ttyUSB" + std::to_string(n - 5);
    return "/dev/ttyACM" + std::to_string(n - 13);
}

std::string deviceAccessGroup(const std::string& device) {
    struct stat st {};
    constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;
    if (device.empty() || ::stat(device.c_str(), &st) != 0 || st.st_gid == 0 ||
        (st.st_mode & kGroupReadWrite) != kGroupReadWrite)
        return {};
    const group* g = ::getgrgid(st.st_gid);
    return g ? std::string(g->gr_name) : std::to_string(st.st_gid);
}

}  // namespace vemro
