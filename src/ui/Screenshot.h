// A development aid: VEMRO_SCREENSHOT=<file.png> makes the program save a picture of its main window
// and quit, for scripts/screenshot.sh. Without the variable the program runs as usual.
#pragma once

namespace vemro {
class frmMain;
}

namespace vemro::ui {

// When VEMRO_SCREENSHOT names a file: switches refreshing on, runs one polling cycle so the
// temperatures show, then saves the window to that file and ends the program. Returns whether it did.
bool takeScreenshotIfAsked(frmMain& window);

}  // namespace vemro::ui
