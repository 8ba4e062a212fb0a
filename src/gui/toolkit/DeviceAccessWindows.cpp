// Access rights and straight reads and writes of a serial device on Windows: none is asked of the system.
#include "gui/toolkit/DeviceAccess.h"

namespace vemro::ui {

bool mayAccessDevice(const std::string& path) {
    (void)path;
    return true;
}

bool writeStraight(std::intptr_t handle, std::string_view& bytes) {
    (void)handle;
    (void)bytes;
    return true;
}

DeviceInput deviceInput(std::intptr_t handle) {
    (void)handle;
    return {};
}

void readStraight(std::intptr_t handle, std::size_t waiting, std::size_t maxBytes, std::string& received) {
    (void)handle;
    (void)waiting;
    (void)maxBytes;
    (void)received;
}

}  // namespace vemro::ui
