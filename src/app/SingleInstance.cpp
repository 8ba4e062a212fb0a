// The check at start that no other program runs on the same settings file.
#include "app/SingleInstance.h"

#include <utility>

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

SettingsClaim claimSettingsFile(const std::string& settingsDir, const QStringList& files) {
    const std::string settingsFile = profilePath(settingsDir, kSettingsBaseName);
    SettingsClaim claim;
    claim.lock = std::make_unique<SettingsLock>(settingsLockPath(settingsFile));
    // Unavailable (a read-only folder, a file system without locks) is no reason to refuse the start:
    // a user who may only read the folder can still run the program, without the guard.
    if (claim.lock->state() != SettingsLock::State::HeldElsewhere) return claim;
    claim.lock.reset();
    // "Open with" on a log while the program runs: the running program opens it.
    if (!files.isEmpty() && handFilesOver(settingsFile, files)) {
        claim.handedOver = true;
        return claim;
    }
    ui::showMessage(nullptr, secondInstanceMessage(shownProgramPath(settingsFile)), MessageIcon::Information);
    return claim;
}

std::unique_ptr<FileReceiver> receiveFiles(const std::string& settingsDir,
                                           std::function<void(const QStringList&)> open) {
    return std::make_unique<FileReceiver>(profilePath(settingsDir, kSettingsBaseName), std::move(open));
}

}  // namespace vemro
