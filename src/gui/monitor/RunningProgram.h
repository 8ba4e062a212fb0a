// What the main window needs of the running program: its settings, log, pump and log folder.
#pragma once

#include <string>

#include "core/config/Settings.h"
#include "core/monitor/TemperatureLog.h"
#include "gui/toolkit/ProgramPort.h"
#include "gui/toolkit/QtPump.h"

namespace vemro {

// The composition root implements it (app's Program); the main window only uses it.
class RunningProgram {
public:
    // The settings globals; loadSettings fills them (frmMain's load), SaveSettings writes them back.
    virtual Settings& settings() = 0;
    virtual LogState& log() = 0;
    virtual ui::QtPump& pump() = 0;

    // Reads the settings file into settings() through `com` (LoadSettings), then sets the pump's
    // quantum and gives `com` the settings file's device table: the port and the pump as the program
    // polls with them.
    virtual void loadSettings(ui::ProgramPort& com) = 0;

    // Where log files go (vemro::logDirectory): the settings' folder when they name one, else the
    // default folder of the running program.
    virtual std::string logDirectory() const = 0;

protected:
    ~RunningProgram() = default;
};

}  // namespace vemro
