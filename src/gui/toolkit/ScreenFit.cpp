// Fitting windows into the screen.
#include "gui/toolkit/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace vemro::ui {

namespace {

// One length of the frame: its start and extent along the area's.
void fitSpan(int& start, int& extent, int areaStart, int areaExtent, int smallest) {
    // The extent is settled before the start, because both placing steps below use it. Where
    // `smallest` exceeds the area, the length stays longer than the area.
    if (extent > areaExtent) extent = std::max(areaExtent, smallest);
    if (start + extent > areaStart + areaExtent) start = areaStart + areaExtent - extent;
    // This test comes last so that the start edge wins. With an area of 0 to 1000 and a length of
    // 1200, the line above gives -200 and this one 0, leaving 200 over at the far end.
    if (start < areaStart) start = areaStart;
}

class ShowWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            const Qt::WindowType type = widget->windowType();
            if (widget->isWindow() && type != Qt::Popup && type != Qt::ToolTip) fitIntoScreen(widget);
        }
        return false;
    }
};

}  // namespace

QRect fitFrame(const QRect& frame, const QRect& area, const QSize& smallest) {
    int x = frame.x(), y = frame.y(), width = frame.width(), height = frame.height();
    fitSpan(x, width, area.x(), area.width(), smallest.width());
    fitSpan(y, height, area.y(), area.height(), smallest.height());
    return QRect(x, y, width, height);
}

void fitIntoScreen(QWidget* window) {
    const QRect frame = window->frameGeometry();
    // A frame whose centre lies on no screen gives null here, and the window's own screen is used
    // instead.
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen) screen = window->screen();
    if (!screen) return;
    // resize() and the minimum sizes leave out the title bar and borders, while the fitting works
    // on the whole frame. This difference converts between the two.
    const QSize borderSize = frame.size() - window->size();
    const QSize smallest = window->minimumSize().expandedTo(window->minimumSizeHint()) + borderSize;
    const QRect fitted = fitFrame(frame, screen->availableGeometry(), smallest);
    if (fitted == frame) return;
    if (fitted.size() != frame.size()) window->resize(fitted.size() - borderSize);
    window->move(fitted.topLeft());
}

// The application is the watcher's parent and deletes it. A filter on the application object sees
// events before their receivers do.
void keepWindowsOnScreen(QApplication& app) { app.installEventFilter(new ShowWatcher(&app)); }

}  // namespace vemro::ui
