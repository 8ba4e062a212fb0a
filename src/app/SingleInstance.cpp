// The check at start that no other program runs on the same settings file.
#include "app/SingleInstance.h"

#include "core/config/ProfileFile.h"
#include "core/config/Settings.h"
#include "core/base/SettingsPath.h"
#include "gui/toolkit/MessageBox.h"

namespace vemro {

std::string secondInstanceMessage(const std::string& shownPath) {
    return "Vemro Control l\xE4uft bereits mit der Einstellungsdatei\r" + shownPath +
           "\rZwei Programme mit denselben Einstellungen w\xFCrden dieselbe Schnittstelle abfragen und "
           "gegenseitig ihre Einstellungen \xFC"
           "berschreiben. Dieser Start wird beendet.";
}

std::unique_ptr<SettingsLock> claimSettingsFile(const std::string& settingsDir) {
    const std::string settingsFile = profilePath(settingsDir, kSettingsBaseName);
    auto lock = std::make_unique<SettingsLock>(settingsLockPath(settingsFile));
    // Unavailable (a read-only folder, a file system without locks) is no reason to refuse the start:
    // a user who may only read the folder can still run the program, without the guard.
    if (lock->state() != SettingsLock::State::HeldElsewhere) return lock;
    ui::showMessage(nullptr, secondInstanceMessage(shownProgramPath(settingsFile)), MessageIcon::Information);
    return nullptr;
}

}  // namespace vemro
