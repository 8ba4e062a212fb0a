// What the program can tell about the device behind a COM number without opening it.
#pragma once

#include <string>

namespace vemro::ui {

struct ComPortDescription {
    std::string device;        // the device path; empty when the number names no device
    bool exists = false;       // the path is there
    bool accessible = false;   // this user may read and write it
    bool listed = false;       // the system's port list holds it: a serial port of this machine
    std::string description;   // from the system's port list, where it knows the device (UTF-8)
    std::string manufacturer;
};

}  // namespace vemro::ui
