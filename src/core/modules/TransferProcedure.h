// The settings transfer procedure: reading a module's parameters into a dialog and sending edits back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bus/PortSession.h"
#include "core/bus/Pump.h"
#include "core/config/Settings.h"
#include "core/modules/DialogTables.h"
#include "core/modules/ParameterSnapshot.h"
#include "core/modules/TransferView.h"

namespace vemro {

inline constexpr std::int64_t kAnswerWaitPumps = 100;  // between sending a request and ReceiveAnswer
inline constexpr int kPausesAfterAttempt = 3;          // Pause calls after every write or start/stop attempt
inline constexpr int kFailureLimit = 5;                // unanswered exchanges that end a pass

inline constexpr std::string_view kReadFailedText = "Es k\xF6nnen keine Werte von der Hardware geholt werden.";
inline constexpr std::string_view kSendFailedText = "Es k\xF6nnen keine Werte an die Hardware geschickt werden.";
inline constexpr std::string_view kConfirmationText = "ACHTUNG!\rDas \xC4ndern von Werten kann die Anlage besch\xE4"
                                                      "digen und die Funktion beeintr\xE4"
                                                      "chtigen\r\rTrotzdem speichern?";
inline constexpr std::string_view kPortErrorText = "Fehler beim \xF6"
                                                   "ffnen des COM-Ports";
inline constexpr std::string_view kSettingsSentText = "Einstellungen gesendet";

// What the dialog does once an entry point returns.
enum class AfterPass {
    Refused,   // a pass was already running: nothing happened
    StayOpen,  // the dialog stays open with its edits and flags
    Close,     // the dialog closes: the pass ended so, or a close was requested while it ran
    Waiting,   // nothing read yet: the dialog comes up and reads when TransferView::portReleased says so
};

// One per dialog instance; lives as long as the dialog and owns its ChangedFlags. Every wait pumps, so
// the dialog's own events arrive while a pass runs: entry points refuse to start while busy(), and a
// close request is deferred (deferClose) until the running pass returns. The dialog must not be
// destroyed while an entry point is on the stack.
class TransferProcedure {
public:
    TransferProcedure(const DialogTable& table, TransferView& view, SharedPort& port, Pump& pump,
                      const Settings& settings);
    TransferProcedure(const TransferProcedure&) = delete;
    TransferProcedure& operator=(const TransferProcedure&) = delete;

    // Load: reads every field from the module. Returns StayOpen (the dialog opens with what was read,
    // also after a failed read), or Close when a close was requested meanwhile or the program's end
    // (SharedPort::requestEnd) was: then the pass stops after its current exchange, without a message.
    // While a session of this program holds the port, reads nothing and returns Waiting; call it again
    // after TransferView::portReleased. A port that fails to open otherwise reads nothing, without a message.
    AfterPass readAll();
    // Click of cmd_ok: check, confirmation, writing the flagged fields, start/stop request. Refused once
    // the program's end is requested, and while the load waits; a pass already running goes on to its end.
    AfterPass send();
    // Click of cmd_anlauf ("Heizung starten"): the heater's start-up request. Always ends with Close;
    // refused once the program's end is requested, and while the load waits.
    AfterPass startUp();

    // Sets ChangedFlags(index): KeyDown (heater) or Change (controller, storage) of that member, and
    // the controller's type boxes for kControllerTypeFlag. Indices outside the flags are ignored.
    void markChanged(int index);
    bool changed(int index) const;

    // What the last reading pass read, one entry per member: nullopt where its read failed or the pass
    // stopped before it. All nullopt before the first pass.
    const FieldValues& readValues() const { return readValues_; }
    // True once a reading pass has read at least one member.
    bool readAnything() const;

    // Loads a snapshot's values into the fields (RestorePlan, ParameterSnapshot.h): members in `fields`
    // take `values`, every other sendable member that was read takes its read text again; then exactly
    // the members in `fields` are flagged changed, so the next OK sends those and no other. Ignored
    // while a pass runs or the load waits.
    void restore(const std::vector<int>& fields, const FieldValues& values);

    // True while an entry point runs.
    bool busy() const { return busy_; }
    // True from a readAll that returned Waiting until the reading pass starts or the dialog closes.
    bool waiting() const { return wait_.has_value(); }
    // Close box or "Abbrechen": while busy, remembers the request and returns true (the dialog stays; the
    // running entry point then returns Close). Returns false when nothing runs: close at once; a load
    // that waits then reads nothing.
    bool deferClose();

private:
    class PassGuard;

    void readFields(SerialPort& com);
    // Both return false when the pass reached the failure limit; the warning has then been shown.
    bool sendFlaggedFields(SerialPort& com, int& failures);
    bool requestStartStop(SerialPort& com, int& failures);

    const std::string& prefix(ModulePrefix which) const;
    bool checkPasses() const;
    void openProgress();
    void moveBar(double step);
    void setBar(double value);
    void pauses();
    void notify(std::string_view text, MessageIcon icon);
    AfterPass unlessCloseRequested(AfterPass result) const;

    const DialogTable& table_;
    TransferView& view_;
    SharedPort& port_;
    Pump& pump_;
    const Settings& settings_;
    std::vector<bool> changedFlags_;
    FieldValues readValues_;
    ProgressBarValue bar_;
    bool busy_ = false;
    bool closeRequested_ = false;
    std::optional<SharedPort::Wait> wait_;
};

}  // namespace vemro
