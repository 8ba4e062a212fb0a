// One running program per settings file: a lock file beside it, held by the system for the process.
#pragma once

#include <cstdint>
#include <string>

namespace vemro {

// The lock file of the settings file `settingsFile`: its path with ".lock" added.
inline std::string settingsLockPath(const std::string& settingsFile) { return settingsFile + ".lock"; }

// Takes the lock file at `path` (a program path) for the object's lifetime. The system lets it go when
// the process ends in any way, a crash or SIGKILL included, so a lock is never left held. The file
// itself stays; it holds nothing.
class SettingsLock {
public:
    enum class State {
        Held,           // this object holds the lock
        HeldElsewhere,  // another holder has it: another program runs on the same settings file
        Unavailable,    // the lock file cannot be made or locked (a read-only folder): nobody holds it
    };

    explicit SettingsLock(const std::string& path);
    ~SettingsLock();
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

    State state() const { return state_; }

private:
    std::intptr_t handle_ = -1;  // the open lock file: a descriptor, or a Windows handle
    State state_ = State::Unavailable;
};

}  // namespace vemro
