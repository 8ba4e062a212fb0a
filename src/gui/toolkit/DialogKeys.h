// The keys of every dialog of the program: no default button, Enter only on a focused button.
#pragma once

class QDialog;

namespace vemro::ui {

// Gives `dialog` and every widget it holds now (call it once the controls are built) the program's
// dialog keys:
// - no button is a default button, so Enter in a text box, a combo box, a check box or an option
//   button does nothing, and an entry is never lost to a button the user did not choose;
// - Enter, like Space, clicks the push button that has the focus;
// - Escape is the close box (reject()) from whichever control has the focus. In every dialog of the
//   program the close box sends nothing and applies nothing: the settings dialog keeps the settings as
//   they were, a module dialog closes without sending (after its running pass, as the close box does),
//   the info window just closes.
void useDialogKeys(QDialog* dialog);

}  // namespace vemro::ui
