// Destroying a window only once none of its handlers is on the stack.
#pragma once

class QWidget;

namespace vemro::ui {

// A window's own way to end: every wait pumps events and every modal box runs an event loop, so any
// handler, the window's own close among them, can run while another handler of the same window is
// still waiting further down the stack. The window holds one of these as a member, is created with
// new and has no parent that deletes it first.
class SafeDestruction {
public:
    explicit SafeDestruction(QWidget& window) : window_(window) {}
    SafeDestruction(const SafeDestruction&) = delete;
    SafeDestruction& operator=(const SafeDestruction&) = delete;

    // Marks a handler of the window as on the stack for as long as it lives. Every handler that pumps
    // or opens a modal box holds one.
    class HandlerScope {
    public:
        explicit HandlerScope(SafeDestruction& destruction);
        ~HandlerScope();
        HandlerScope(const HandlerScope&) = delete;
        HandlerScope& operator=(const HandlerScope&) = delete;

    private:
        SafeDestruction& d_;
    };

    // The window is destroyed at the first processing of events (a pump's included, unlike
    // deleteLater's) at which no HandlerScope of it is open. Safe from any handler, the window's own
    // included.
    void destroyLater();
    // Program end, where no processing of events may follow: destroys the window at once when no
    // HandlerScope of it is open, else as destroyLater(). Not from a handler of the window that holds
    // no HandlerScope.
    void destroyNow();
    // True once either was asked for; the window is then on its way out.
    bool requested() const { return requested_; }

private:
    void queue();
    void destroyIfIdle();

    QWidget& window_;
    int openScopes_ = 0;
    bool requested_ = false;
};

}  // namespace vemro::ui
