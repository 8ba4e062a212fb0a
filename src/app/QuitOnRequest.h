// The end of the program when the system asks for it (ui::QuitSignals): as "Ja" to the quit question.
#pragma once

namespace vemro {

class frmMain;
namespace ui {
class QuitSignals;
}  // namespace ui

// Ends the run as "Ja" does: a running transfer finishes, a cycle or a reading stops after its current
// exchange, then the settings are saved and the log and every window are closed. `window` is the main
// window, null while the splash window is shown.
void endOnRequest(frmMain* window, ui::QuitSignals& requests);

}  // namespace vemro
