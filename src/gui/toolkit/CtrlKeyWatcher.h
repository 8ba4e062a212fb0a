// Watches the Control key application-wide and answers the key-state query of the Ctrl test.
#pragma once

#include <QObject>
#include <cstdint>

#include "core/base/CtrlKeyState.h"

namespace vemro::ui {

// Installed as an event filter on the application: it sees every key and mouse event before the
// window it goes to, so a Ctrl press before a double-click or a menu command is known when the dialog
// that command opens asks. One per process.
class CtrlKeyWatcher : public QObject {
    Q_OBJECT
public:
    explicit CtrlKeyWatcher(QObject* parent = nullptr);
    ~CtrlKeyWatcher() override;

    // The Control key's state as a 16-bit value: bit 15 down now, bit 0 pressed since the previous
    // query. Each query forgets the press.
    std::uint16_t query();

    // What a press or release of Control does; the event filter calls these, tests may as well.
    void controlPressed();
    void controlReleased();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Input events also carry the modifier state: a press or release that went to another program
    // (Ctrl pressed before our window had the focus) is caught up with at our next input event.
    void followModifiers(bool controlHeld);

    CtrlKeyTracker tracker_;
    bool down_ = false;
};

}  // namespace vemro::ui
