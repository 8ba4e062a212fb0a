// What QtSerialPort asks of the system beside QSerialPort: access rights, and writes straight to the device.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vemro::ui {

// Whether this user may read and write the device at `path`. Always on Windows, which has no such
// check for COM ports; it refuses a port that another program holds.
bool mayAccessDevice(const std::string& path);

// Writes what the device at the open `handle` takes now straight to it, past the port's own buffer,
// and removes that from the front of `bytes`: those bytes leave at once, and no write notifier wakes
// the wait that follows only to learn that they have. False when a write failed: the device is gone.
// On Windows nothing goes this way; every byte goes through the port's buffer.
bool writeStraight(std::intptr_t handle, std::string_view& bytes);

}  // namespace vemro::ui
