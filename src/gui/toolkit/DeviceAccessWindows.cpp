// Access rights and straight writes of a serial device on Windows: neither is asked of the system.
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

}  // namespace vemro::ui
