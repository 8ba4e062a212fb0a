// What QtSerialPort asks of the system beside QSerialPort: access rights, and reads and writes straight to the device.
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

// What the device at the open `handle` holds that the port has not taken in yet: the received bytes
// waiting, and whether it hung up or failed, so that a read would fail. Nothing on Windows.
struct DeviceInput {
    std::size_t waiting = 0;
    bool failed = false;
};
DeviceInput deviceInput(std::intptr_t handle);

// Appends to `received` the `waiting` bytes that deviceInput found, at most `maxBytes` (0: all of
// them), read past the port's own buffer, which must be empty. Reads nothing on Windows.
void readStraight(std::intptr_t handle, std::size_t waiting, std::size_t maxBytes, std::string& received);

}  // namespace vemro::ui
