// The settings transfer procedure shared by the heater, controller and storage dialogs.
#include "core/modules/TransferProcedure.h"

#include <algorithm>
#include <tuple>

#include "core/bus/CommandLanguage.h"
#include "core/bus/SerialLink.h"
#include "core/bus/StoppablePump.h"
#include "core/modules/BandCheck.h"

namespace vemro {

// Marks the procedure busy, and the port in use, for the length of one entry point and forgets an old
// close request.
class TransferProcedure::PassGuard {
public:
    explicit PassGuard(TransferProcedure& p) : p_(p), use_(p.port_) {
        p_.busy_ = true;
        p_.closeRequested_ = false;
    }
    ~PassGuard() { p_.busy_ = false; }
    PassGuard(const PassGuard&) = delete;
    PassGuard& operator=(const PassGuard&) = delete;

private:
    TransferProcedure& p_;
    SharedPort::Use use_;
};

TransferProcedure::TransferProcedure(const DialogTable& table, TransferView& view, SharedPort& port, Pump& pump,
                                     const Settings& settings)
    : table_(table),
      view_(view),
      port_(port),
      pump_(pump),
      settings_(settings),
      changedFlags_(static_cast<std::size_t>(table.flagEntries), false),
      readValues_(table.tags.size()) {}

bool TransferProcedure::readAnything() const {
    return std::any_of(readValues_.begin(), readValues_.end(), [](const auto& v) { return v.has_value(); });
}

void TransferProcedure::restore(const std::vector<int>& fields, const FieldValues& values) {
    if (busy_ || wait_) return;
    const auto listed = [&](int i) { return std::find(fields.begin(), fields.end(), i) != fields.end(); };
    for (int i = 0; i < table_.sendableFields; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (listed(i) && k < values.size() && values[k]) {
            view_.setFieldText(i, *values[k]);
        } else if (readValues_[k]) {
            view_.setFieldText(i, *readValues_[k]);
        }
    }
    // Setting a text is a Change in the controller and storage dialogs; only the restored members stay flagged.
    std::fill(changedFlags_.begin(), changedFlags_.end(), false);
    for (int i : fields) {
        if (i < table_.sendableFields) markChanged(i);
    }
}

void TransferProcedure::markChanged(int index) {
    if (index >= 0 && index < table_.flagEntries) changedFlags_[static_cast<std::size_t>(index)] = true;
}

bool TransferProcedure::changed(int index) const {
    return index >= 0 && index < table_.flagEntries && changedFlags_[static_cast<std::size_t>(index)];
}

bool TransferProcedure::deferClose() {
    wait_.reset();
    if (!busy_) return false;
    closeRequested_ = true;
    return true;
}

AfterPass TransferProcedure::readAll() {
    if (busy_) return AfterPass::Refused;
    // The program is ending: the dialog does not come up, or, when it waits, reads nothing.
    if (port_.endRequested()) {
        wait_.reset();
        return AfterPass::Close;
    }
    // A session of this program holds the port: mostly the polling cycle, and this load then runs inside
    // one of the cycle's pumps, so pumping here until the port is free would never return. The dialog
    // comes up at once instead, and reads as soon as the holder has released the port (a cycle lasts
    // well under a second); until then no cycle starts, so the dialog gets the port next. Reading nothing
    // would show empty fields, which the user cannot tell from a module that answered nothing.
    if (port_.held()) {
        if (!wait_) wait_.emplace(port_, [this] { view_.portReleased(); });
        return AfterPass::Waiting;
    }
    wait_.reset();
    PassGuard guard(*this);
    openProgress();
    // A port that cannot be opened (another program holds it, or the device is missing) means nothing is
    // read, without a message; the session then holds nothing, so closing below never takes anyone's port.
    PortSession session = port_.open(settings_.ComPortNumber);
    if (session) readFields(session.port());
    std::fill(changedFlags_.begin(), changedFlags_.end(), false);
    view_.closeProgress();
    session.close();
    if (port_.endRequested()) return AfterPass::Close;
    // Every dialog, the heater's included, opens for editing with what was read, even after a failed read.
    return unlessCloseRequested(AfterPass::StayOpen);
}

void TransferProcedure::readFields(SerialPort& com) {
    // Once the program's end is requested, the current exchange runs out at once and the pass stops
    // without a message: a read leaves nothing half done in the module.
    StoppablePump pump(pump_, [this] { return port_.endRequested(); });
    int failures = 0;
    const int fields = static_cast<int>(table_.tags.size());
    std::fill(readValues_.begin(), readValues_.end(), std::nullopt);
    for (int i = 0; i < fields;) {
        SendCommand(com, pump, settingRead(prefix(table_.readPrefix), table_.tags[static_cast<std::size_t>(i)]));
        moveBar(table_.readStep);
        pumpTimes(pump, kAnswerWaitPumps);
        const std::string answer = ReceiveAnswer(com, pump);
        if (port_.endRequested()) return;
        if (!answer.empty()) {
            // Without its line end, so the text can be edited and compared (the controller's "1"/"2").
            const std::string text = readSettingAnswer(answer);
            view_.setFieldText(i, text);
            readValues_[static_cast<std::size_t>(i)] = text;
            ++i;
            continue;
        }
        moveBar(-table_.readStep);
        if (++failures == kFailureLimit) {
            notify(kReadFailedText, MessageIcon::Warning);
            return;
        }
    }
}

AfterPass TransferProcedure::send() {
    // Once the program is ending no new sending starts; one already running goes on to its end. While
    // the load waits, the fields hold nothing read yet.
    if (busy_ || wait_ || port_.endRequested()) return AfterPass::Refused;
    PassGuard guard(*this);
    if (!checkPasses()) {
        notify(table_.checkMessage, MessageIcon::Information);
        return unlessCloseRequested(AfterPass::StayOpen);
    }
    if (view_.showMessage(std::string(kConfirmationText), MessageIcon::Warning, MessageButtons::YesNo) !=
        MessageAnswer::Yes) {
        return unlessCloseRequested(AfterPass::StayOpen);
    }
    openProgress();
    PortSession session = port_.open(settings_.ComPortNumber);
    if (!session) {
        notify(kPortErrorText, MessageIcon::Error);
        view_.closeProgress();
        return unlessCloseRequested(AfterPass::StayOpen);
    }
    int failures = 0;
    const bool completed = sendFlaggedFields(session.port(), failures) && requestStartStop(session.port(), failures);
    view_.closeProgress();
    session.close();
    if (completed) notify(kSettingsSentText, MessageIcon::None);
    return AfterPass::Close;
}

// All three dialogs give up at the fifth unanswered exchange of a pass. The controller and storage
// dialogs would otherwise repeat an unanswered write for ever against a silent module.
bool TransferProcedure::sendFlaggedFields(SerialPort& com, int& failures) {
    for (int i = 0; i < table_.sendableFields;) {
        if (!changed(i)) {
            ++i;
            continue;
        }
        SendCommand(
            com, pump_,
            settingWrite(prefix(table_.sendPrefix), table_.tags[static_cast<std::size_t>(i)], view_.fieldText(i)));
        if (table_.sendBar == SendBarRule::StepWhenSent) moveBar(table_.sendStep);
        pumpTimes(pump_, kAnswerWaitPumps);
        if (isAcknowledged(ReceiveAnswer(com, pump_))) {
            if (table_.sendBar == SendBarRule::StepWhenAnswered) moveBar(table_.sendStep);
            ++i;
        } else {
            if (table_.sendBar == SendBarRule::StepWhenSent) moveBar(-table_.sendStep);
            if (++failures == kFailureLimit) {
                notify(kSendFailedText, MessageIcon::Warning);
                return false;
            }
        }
        pauses();
    }
    return true;
}

bool TransferProcedure::requestStartStop(SerialPort& com, int& failures) {
    if (table_.startStop == StartStopRule::None) return true;
    if (table_.startStop == StartStopRule::FromEmptyBar) setBar(0);
    for (;;) {
        // The choice is read at every attempt, as the user may change it while the pass runs. With
        // neither option chosen (the controller dialog allows that) there is nothing to request.
        const std::string tag = view_.startStopTag();
        if (tag.empty()) return true;
        pauses();
        const std::string& modulePrefix = prefix(table_.sendPrefix);
        SendCommand(com, pump_, tag == "stop" ? moduleStop(modulePrefix) : moduleStart(modulePrefix));
        moveBar(table_.startStopStep);
        pumpTimes(pump_, kAnswerWaitPumps);
        const float barNow = bar_.value();
        if (isAcknowledged(ReceiveAnswer(com, pump_))) return true;
        if (table_.startStop == StartStopRule::FromEmptyBar) {
            if (barNow >= kProgressMaximum) return true;
        } else if (++failures == kFailureLimit) {
            notify(kSendFailedText, MessageIcon::Warning);
            return false;
        }
    }
}

AfterPass TransferProcedure::startUp() {
    if (busy_ || wait_ || port_.endRequested()) return AfterPass::Refused;
    PassGuard guard(*this);
    openProgress();
    PortSession session = port_.open(settings_.ComPortNumber);
    const bool opened = static_cast<bool>(session);
    if (opened) {
        pauses();
        SendCommand(session.port(), pump_, heaterStartUp(prefix(table_.sendPrefix)));
        moveBar(kProgressMaximum);
        pumpTimes(pump_, kAnswerWaitPumps);
        // One attempt only: the bar is full. The answer's content is not used.
        std::ignore = ReceiveAnswer(session.port(), pump_);
    } else {
        notify(kPortErrorText, MessageIcon::Error);
    }
    view_.closeProgress();
    session.close();
    if (opened) notify(kSettingsSentText, MessageIcon::None);
    return AfterPass::Close;
}

const std::string& TransferProcedure::prefix(ModulePrefix which) const {
    return which == ModulePrefix::Heater ? settings_.HeaterPrefix : settings_.ControllerPrefix;
}

bool TransferProcedure::checkPasses() const {
    switch (table_.check) {
        case DialogCheck::StartStopChosen: return !view_.startStopTag().empty();
        case DialogCheck::ControllerTypeChosen: return !view_.controllerType().empty();
        case DialogCheck::StorageBand: return bandAccepted(view_.fieldText(0), view_.fieldText(1));
    }
    return false;
}

void TransferProcedure::openProgress() {
    bar_ = ProgressBarValue{};
    view_.openProgress();
}

void TransferProcedure::moveBar(double step) {
    if (bar_.add(step)) view_.showProgress(bar_.value());
}

void TransferProcedure::setBar(double value) {
    if (bar_.set(value)) view_.showProgress(bar_.value());
}

void TransferProcedure::pauses() {
    for (int n = 0; n < kPausesAfterAttempt; ++n) Pause(pump_);
}

void TransferProcedure::notify(std::string_view text, MessageIcon icon) {
    view_.showMessage(std::string(text), icon, MessageButtons::Ok);
}

AfterPass TransferProcedure::unlessCloseRequested(AfterPass result) const {
    return closeRequested_ ? AfterPass::Close : result;
}

}  // namespace vemro
