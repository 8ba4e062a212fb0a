// One program per settings file: a second start on the same file says so and ends.
#pragma once

#include <QStringList>
#include <functional>
#include <memory>
#include <string>

#include "app/FileHandOver.h"
#include "core/config/SettingsLock.h"

namespace vemro {

// The German message of a second start on the settings file `shownPath` (Windows-1252 text).
std::string secondInstanceMessage(const std::string& shownPath);

struct SettingsClaim {
    std::unique_ptr<SettingsLock> lock;  // held for the rest of the run; null when this start must end
    bool handedOver = false;             // the start's files went to the program that runs: it ends quietly
};

// Takes the lock beside Einstellungen.ini in the folder `settingsDir` for the rest of the run. When
// another program holds it, this start must end before it shows a window of its own or touches a
// port: the `files` it names go to that program (FileHandOver), and only when there are none, or that
// program does not take them, does it show secondInstanceMessage. A lock file that cannot be made
// still lets it run.
SettingsClaim claimSettingsFile(const std::string& settingsDir, const QStringList& files);

// Takes, while the object lives, the files that later starts on the settings file in `settingsDir` hand
// over, and gives them to `open`.
std::unique_ptr<FileReceiver> receiveFiles(const std::string& settingsDir,
                                           std::function<void(const QStringList&)> open);

}  // namespace vemro
