// The run of the program: the splash window, two seconds later the main window, until the user ends it.
#pragma once

#include <functional>

#include "core/config/Settings.h"

namespace vemro {

class frmMain;
class frmStart;
class Program;

// What every start of the program sets first, before the toolkit: a write that reaches a file-size
// limit (`ulimit -f`, a service's limit) fails with EFBIG instead of ending the process, so the log's
// write-failure message and the failed-save warning appear as on a full disk.
void prepareProcess();

// Shows the splash window frmStart; 2000 ms later `showMainWindow` runs (it loads and shows the main
// window) and the splash window closes and goes.
frmStart* showSplash(std::function<void()> showMainWindow);

// Opens frmEinstellungen and frmInfo modally from the main window's menu items "&Einstellungen" and
// "&Info". The settings dialog works on `settings`, the main window's port and its tmr_reload.
void attachSettingsAndInfo(frmMain& window, Settings& settings);

// The whole run on `program`, whose QApplication exists: the splash window, then frmMain loaded and
// shown with the settings dialog and the info window attached, then `onShown` (the main window's
// other hooks, development aids). Returns the event loop's exit code once the main window has ended
// the program, with every window closed; no hidden window keeps it running.
int runProgram(Program& program, const std::function<void(frmMain&)>& onShown = {});

}  // namespace vemro
