// Windows inside the screen: a window keeps the place it was given where it fits the screen's
// available area, and is brought into that area where it does not.
#pragma once

#include <QRect>
#include <QSize>

class QApplication;
class QWidget;

namespace vemro::ui {

// Where a window's frame `frame` goes in `area`: unchanged where it fits; otherwise moved the shortest
// way into the area. Where the frame is larger than the area, it is made as small as the area as far as
// `smallest` allows, and what still does not fit hangs out at the right and bottom, so that the title
// bar and the menus stay on the screen.
QRect fitFrame(const QRect& frame, const QRect& area, const QSize& smallest);

// Fits `window`'s frame into the available area of the screen it is on (fitFrame); a window of fixed
// size keeps its size.
void fitIntoScreen(QWidget* window);

// From now on every window of `app` (not its menus and tooltips) is fitted into its screen each time
// it is shown, after the place it was designed or put at.
void keepWindowsOnScreen(QApplication& app);

}  // namespace vemro::ui
