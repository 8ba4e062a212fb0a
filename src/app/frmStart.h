// frmStart, the splash window: product name and version for two seconds, then the main window.
#pragma once

#include <QFrame>
#include <functional>

class QTimer;

namespace vemro {

// Frameless, centred, not in the taskbar. It ignores keys and clicks and closes only through its
// timer; once closed it destroys itself.
class frmStart : public QFrame {
    Q_OBJECT
public:
    // Form_Load: sets the version and the title and starts tmr_close (2000 ms). When it fires, it is
    // switched off, `showMainWindow` runs (it loads and shows the main window) and the splash closes.
    explicit frmStart(std::function<void()> showMainWindow);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void tmr_close_Timer();

    std::function<void()> showMainWindow_;
    QTimer* tmr_close_ = nullptr;
    bool closing_ = false;
};

}  // namespace vemro
