// What the settings transfer procedure needs of a module settings dialog and of its progress window.
#pragma once

#include <string>

#include "core/base/Messages.h"

namespace vemro {

inline constexpr float kProgressMaximum = 100.0f;

// The value of the progress bar `fortschritt`: single precision, from 0 to kProgressMaximum. A change
// that would carry it out of that range is not applied and the bar keeps its previous value. The
// procedure keeps this model; the progress window only displays what it is given.
class ProgressBarValue {
public:
    // value + step, rounded to single precision; returns false (value unchanged) when out of range.
    bool add(double step) { return set(static_cast<double>(value_) + step); }
    bool set(double value) {
        const float next = static_cast<float>(value);
        if (next < 0.0f || next > kProgressMaximum) return false;
        value_ = next;
        return true;
    }
    float value() const { return value_; }

private:
    float value_ = 0.0f;
};

// One module settings dialog (frmHeizung, frmRegler, frmSpeicher) together with the progress window
// frmFortschritt, as the transfer procedure uses them. Every text is Windows-1252 bytes.
class TransferView {
public:
    virtual ~TransferView() = default;

    // The text of member `index` of txt_einstellung.
    virtual std::string fieldText(int index) const = 0;
    // Replaces that text. In the controller and storage dialogs this is a Change of the member, which the
    // dialog handles as usual (TransferProcedure::markChanged, and the controller's type display for
    // member 3); the reading pass clears the flags it thereby sets.
    virtual void setFieldText(int index, const std::string& text) = 0;

    // The Tag of the chosen start/stop option: "start", "stop", or "" when neither is chosen or the dialog
    // has no such option (storage).
    virtual std::string startStopTag() const { return {}; }
    // The controller dialog's ControllerType: "" (none chosen), "k" or "z". The other dialogs have none.
    virtual std::string controllerType() const { return {}; }

    // Creates frmFortschritt with an empty bar and shows it, without owner and not modal.
    virtual void openProgress() = 0;
    // Shows `value` (0 to kProgressMaximum) on the bar. Does nothing if the user closed the window by hand.
    virtual void showProgress(float value) = 0;
    // Destroys the progress window; does nothing if it is already gone.
    virtual void closeProgress() = 0;

    // The port that the load waits for (TransferProcedure::readAll returned Waiting) has been released.
    // Called from inside the releasing user's call, which is still on the stack: arrange for readAll to
    // run again once that call has returned, from the event loop.
    virtual void portReleased() = 0;

    // A modal message box with the program's title; returns the button pressed (Ok for an Ok box).
    virtual MessageAnswer showMessage(const std::string& text, MessageIcon icon, MessageButtons buttons) = 0;
};

}  // namespace vemro
