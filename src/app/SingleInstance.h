// One program per settings file: a second start on the same file says so and ends.
#pragma once

#include <memory>
#include <string>

#include "core/config/SettingsLock.h"

namespace vemro {

// The German message of a second start on the settings file `shownPath` (Windows-1252 text).
std::string secondInstanceMessage(const std::string& shownPath);

// Takes the lock beside Einstellungen.ini in the folder `settingsDir` for the rest of the run. When
// another program holds it, shows secondInstanceMessage and returns nullptr: this start must end
// before it shows a window of its own or touches a port. A lock file that cannot be made still lets
// it run.
std::unique_ptr<SettingsLock> claimSettingsFile(const std::string& settingsDir);

}  // namespace vemro
