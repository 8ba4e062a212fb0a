// The Control key watcher over Qt's application-wide event filter.
#include "gui/toolkit/CtrlKeyWatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

namespace vemro::ui {

// Follows the Control key through events sent to any object of the application. Key events of
// Control itself report changes directly, while the modifiers of other key and mouse events reveal
// those that were missed. Both paths update the tracker, which answers query(), and down_, the
// state that later modifiers are compared with.
CtrlKeyWatcher::CtrlKeyWatcher(QObject* parent) : QObject(parent) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

CtrlKeyWatcher::~CtrlKeyWatcher() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

std::uint16_t CtrlKeyWatcher::query() { return tracker_.query(); }

void CtrlKeyWatcher::controlPressed() {
    tracker_.keyPressed();
    down_ = true;
}

void CtrlKeyWatcher::controlReleased() {
    tracker_.keyReleased();
    down_ = false;
}

void CtrlKeyWatcher::followModifiers(bool controlHeld) {
    // Acts only on a difference from down_: a click with Ctrl held counts as a press if none was
    // seen, but further clicks during the same hold add no new press for query() to report.
    if (controlHeld && !down_) controlPressed();
    if (!controlHeld && down_) controlReleased();
}

bool CtrlKeyWatcher::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* key = static_cast<const QKeyEvent*>(event);
            if (key->key() == Qt::Key_Control) {
                // Key repeat sends release/press pairs while the key stays down: neither is a change.
                if (!key->isAutoRepeat()) {
                    if (event->type() == QEvent::KeyPress)
                        controlPressed();
                    else
                        controlReleased();
                }
            } else {
                followModifiers(key->modifiers().testFlag(Qt::ControlModifier));
            }
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            followModifiers(static_cast<const QInputEvent*>(event)->modifiers().testFlag(Qt::ControlModifier));
            break;
        default: break;
    }
    // The base class returns false, so watching swallows nothing and the event still reaches its
    // receiver.
    return QObject::eventFilter(watched, event);
}

}  // namespace vemro::ui
