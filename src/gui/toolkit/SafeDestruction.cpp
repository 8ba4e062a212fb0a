// Destroying a window only once none of its handlers is on the stack.
#include "gui/toolkit/SafeDestruction.h"

#include <QMetaObject>
#include <QWidget>

namespace vemro::ui {

SafeDestruction::HandlerScope::HandlerScope(SafeDestruction& destruction) : d_(destruction) { ++d_.openScopes_; }

SafeDestruction::HandlerScope::~HandlerScope() {
    // The last handler on the stack has ended: a destruction asked for meanwhile may go ahead.
    if (--d_.openScopes_ == 0 && d_.requested_) d_.queue();
}

void SafeDestruction::destroyLater() {
    requested_ = true;
    queue();
}

void SafeDestruction::destroyNow() {
    requested_ = true;
    destroyIfIdle();
}

// A queued call rather than deleteLater(): pumps process events without leaving the handler they run
// in, so a deferred delete posted from that handler's level would wait for an event loop that may
// never come. The call goes with the window when it is destroyed some other way.
void SafeDestruction::queue() {
    QMetaObject::invokeMethod(
        &window_, [this] { destroyIfIdle(); }, Qt::QueuedConnection);
}

void SafeDestruction::destroyIfIdle() {
    // A handler still waiting queues the destruction again when it ends.
    if (openScopes_ > 0) return;
    delete &window_;
}

}  // namespace vemro::ui
