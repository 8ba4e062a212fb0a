// The port probe's note when no port was found: how to give one, as the system lets the user.
#pragma once

#include <string>

#include "core/config/Settings.h"

namespace vemro {

// "Keine serielle Schnittstelle gefunden." and what the user can do about it; on POSIX systems that
// includes where to name a device in the settings file `settings` reads.
std::string nothingFoundNote(const Settings& settings);

}  // namespace vemro
