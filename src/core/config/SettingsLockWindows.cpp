// The settings file's lock on Windows: the lock file opened without sharing, closed with the process.
#include "core/config/SettingsLock.h"

#include "core/base/SettingsPath.h"
#include "core/base/WinApi.h"

namespace vemro {

SettingsLock::SettingsLock(const std::string& path) {
    // Without sharing, any second opening fails with a sharing violation while this one is open; the
    // system closes the handle when the process ends. A folder that refuses a new file may still hold
    // one: it is opened for reading then, which locks as well.
    const std::filesystem::path file = pathFromSettingsText(path);
    HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_SHARING_VIOLATION)
        handle = ::CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        state_ = ::GetLastError() == ERROR_SHARING_VIOLATION ? State::HeldElsewhere : State::Unavailable;
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    state_ = State::Held;
}

SettingsLock::~SettingsLock() {
    if (state_ == State::Held) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace vemro
