// Twips (1,440 to the inch) to pixels at the screen's logical DPI, for layouts given in twips.
#pragma once

#include <QRect>

namespace vemro::ui {

// Pixels for a length in twips, at the primary screen's logical DPI (96 DPI: 15 twips a pixel).
int twips(int length);

// A rectangle given as left, top, width, height in twips.
QRect twipsRect(int left, int top, int width, int height);

}  // namespace vemro::ui
