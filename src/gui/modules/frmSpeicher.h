// frmSpeicher: the storage tank settings dialog, the tank's temperature band kept in the heater module.
#pragma once

#include "gui/modules/frmModuleDialog.h"

namespace vemro {

class frmSpeicher : public frmModuleDialog {
    Q_OBJECT
public:
    frmSpeicher(const Settings& settings, SharedPort& port, Pump& pump, QWidget* parent = nullptr);
};

}  // namespace vemro
