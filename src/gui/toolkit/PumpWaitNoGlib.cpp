// The pump's dispatcher sleep in builds without GLib: there is none, the wake timer ends every sleep.
#include "gui/toolkit/PumpWait.h"

namespace vemro::ui {

std::unique_ptr<DispatcherSleep> dispatcherSleep() { return nullptr; }

}  // namespace vemro::ui
