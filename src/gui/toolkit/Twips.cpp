// Twips conversion.
#include "gui/toolkit/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace vemro::ui {

namespace {

double logicalDpi() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->logicalDotsPerInch();
    return 96.0;
}

}  // namespace

// At 96 DPI, 855 twips give 57 pixels, and 100 twips give 6.67, rounded to 7.
int twips(int length) { return static_cast<int>(std::lround(length * logicalDpi() / 1440.0)); }

QRect twipsRect(int left, int top, int width, int height) {
    // Each value is rounded separately, so the right edge can differ by a pixel from twips(left +
    // width).
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

}  // namespace vemro::ui
