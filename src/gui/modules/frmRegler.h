// frmRegler: the room controller settings dialog, with the choice of the controller type.
#pragma once

#include <string>

#include "gui/modules/frmModuleDialog.h"

class QCheckBox;

namespace vemro {

class frmRegler : public frmModuleDialog {
    Q_OBJECT
public:
    frmRegler(const Settings& settings, SharedPort& port, Pump& pump, ui::CtrlKeyWatcher& ctrlKeys,
              QWidget* parent = nullptr);

    // ControllerType: "" (none chosen), "k" (P controller) or "z" (two-point controller).
    std::string controllerType() const override { return controllerType_; }

protected:
    void onFieldChange(int index) override;
    void onRestored() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // MouseUp of a type box, after the box has taken the click.
    void onTypeBoxMouseUp(QCheckBox* box);

    QCheckBox* chkPregler_;
    QCheckBox* chkZpregler_;
    std::string controllerType_;
};

}  // namespace vemro
