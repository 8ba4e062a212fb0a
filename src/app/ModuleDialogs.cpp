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

void attachModuleDialogs(frmMain& window, Program& program) {
    auto* ctrlKeys = new ui::CtrlKeyWatcher(&window);
    auto heater = std::make_shared<ModuleDialogSlot>();
    auto controller = std::make_shared<ModuleDialogSlot>();
    auto storage = std::make_shared<ModuleDialogSlot>();

    window.hooks.openHeaterDialog = [&window, &program, ctrlKeys, heater](bool modal) {
        heater->request(modal, [&] {
            return new frmHeizung(program.settings(), window.port(), program.pump(), *ctrlKeys, &window);
        });
    };
    window.hooks.openControllerDialog = [&window, &program, ctrlKeys, controller] {
        controller->request(false, [&] {
            return new frmRegler(program.settings(), window.port(), program.pump(), *ctrlKeys, &window);
        });
    };
    window.hooks.openStorageDialog = [&window, &program, storage] {
        storage->request(false,
                         [&] { return new frmSpeicher(program.settings(), window.port(), program.pump(), &window); });
    };
}

}  // namespace vemro
