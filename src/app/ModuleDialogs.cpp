// The module settings dialogs as the main window opens them.
#include "app/ModuleDialogs.h"

#include <memory>

#include "gui/modules/frmHeizung.h"
#include "gui/modules/frmRegler.h"
#include "gui/modules/frmSpeicher.h"
#include "gui/monitor/frmMain.h"
#include "gui/toolkit/CtrlKeyWatcher.h"
#include "app/Program.h"

namespace vemro {

// Gives the main window three hooks, each with a slot of its own for one dialog. A hook hands its
// slot a factory, which builds the dialog on the program's settings and pump and the window's
// port; withFolders then adds the snapshot folders. The hooks hold the slots by shared pointer, so
// these outlive this call and carry their state from one request to the next.
void attachModuleDialogs(frmMain& window, Program& program) {
    auto* ctrlKeys = new ui::CtrlKeyWatcher(&window);
    auto heater = std::make_shared<ModuleDialogSlot>();
    auto controller = std::make_shared<ModuleDialogSlot>();
    auto storage = std::make_shared<ModuleDialogSlot>();

    // The log folder as the settings name it when the dialog opens.
    const auto withFolders = [&program](frmModuleDialog* dialog) {
        dialog->setSnapshotFolders({program.logDirectory(), program.dataDirectory()});
        return dialog;
    };
    // Only this hook lets the caller choose a modal dialog; the other two pass false.
    window.hooks.openHeaterDialog = [&window, &program, ctrlKeys, heater, withFolders](bool modal) {
        heater->request(modal, [&] {
            return withFolders(new frmHeizung(program.settings(), window.port(), program.pump(), *ctrlKeys, &window));
        });
    };
    window.hooks.openControllerDialog = [&window, &program, ctrlKeys, controller, withFolders] {
        controller->request(false, [&] {
            return withFolders(new frmRegler(program.settings(), window.port(), program.pump(), *ctrlKeys, &window));
        });
    };
    // The storage dialog takes no key watcher.
    window.hooks.openStorageDialog = [&window, &program, storage, withFolders] {
        storage->request(false, [&] {
            return withFolders(new frmSpeicher(program.settings(), window.port(), program.pump(), &window));
        });
    };
}

}  // namespace vemro
