// The quit question and the close of the program once nothing of the bus is on the stack.
#include "core/monitor/ProgramEnd.h"

#include <string>

namespace vemro {

bool ProgramEnd::requestClose() {
    if (ended_) return true;
    // A second request while the question is open or the end is waiting asks nothing again.
    if (asking_) return false;
    if (!confirmed_) {
        // Every modal box runs its own event loop: without the hold a tick would start a cycle inside
        // the question, and its answer would come back only after that cycle with its time-outs.
        asking_ = true;
        cycle_.holdTicks(true);
        const MessageAnswer answer = window_.showMessage(kQuitQuestion, MessageIcon::Question, MessageButtons::YesNo);
        cycle_.holdTicks(false);
        asking_ = false;
        // endUnasked meanwhile has confirmed already, whichever button then closed the box.
        if (!confirmed_ && answer != MessageAnswer::Yes) return false;
        confirm();
    }
    if (port_.inUse()) {
        // A cycle or pass below this request still uses the port, the log or a window.
        port_.whenIdle([this] { window_.closeLater(); });
        return false;
    }
    finish();
    return true;
}

void ProgramEnd::endUnasked() {
    if (ended_) return;
    confirm();
    // The open question's requestClose goes on with the close once its box has gone.
    if (!asking_) window_.closeLater();
}

void ProgramEnd::confirm() {
    if (confirmed_) return;
    confirmed_ = true;
    // Nothing new starts while a pass below finishes: no dialog, no refresh toggle and its reminder.
    window_.disableCommands();
    window_.setReloadTimer(false);
    cycle_.requestStop();
    port_.requestEnd();
}

void ProgramEnd::finish() {
    ended_ = true;
    if (!SaveSettings(settings_)) {
        // The run's changes must not be lost without a word: the user learns that, and where, saving failed.
        window_.showMessage(std::string(kSaveFailedMessage) + "\r" + window_.pathText(settingsFilePath(settings_)),
                            MessageIcon::Warning, MessageButtons::Ok);
    }
    stopLogQuietly(log_);
    window_.closeChart();
    window_.endProgram();
}

}  // namespace vemro
