// Connects the main window's hooks for the three module settings dialogs.
#pragma once

namespace vemro {

class frmMain;
class Program;

// Fills hooks.openHeaterDialog, openControllerDialog and openStorageDialog of `window`: one instance of
// each dialog, created and read afresh when it is opened after having been closed, brought to the front
// when it is asked for while open. Also starts watching the Control key for the heater and controller
// dialogs' Ctrl test. `window` and `program` must outlive the hooks.
void attachModuleDialogs(frmMain& window, Program& program);

}  // namespace vemro
