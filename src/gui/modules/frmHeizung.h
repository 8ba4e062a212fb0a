// frmHeizung: the heater settings dialog, with the start/stop choice and "Heizung starten".
#pragma once

#include "gui/modules/frmModuleDialog.h"

namespace vemro {

class frmHeizung : public frmModuleDialog {
    Q_OBJECT
public:
    frmHeizung(const Settings& settings, SharedPort& port, Pump& pump, ui::CtrlKeyWatcher& ctrlKeys,
               QWidget* parent = nullptr);
};

}  // namespace vemro
