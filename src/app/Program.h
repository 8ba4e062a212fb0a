// The process-wide state of the running program: the settings globals, the log, the pump, its folders.
#pragma once

#include <QString>
#include <string>

#include "config/Settings.h"
#include "monitor/TemperatureLog.h"
#include "ui/ProgramPort.h"
#include "ui/QtPump.h"

namespace vemro {

// A folder as the core's file functions take folders: UTF-8 on Linux, Windows-1252 text on Windows
// (converted from the wide path, never through the system's ANSI code page).
std::string folderText(const QString& folder);

// The folder of the running program's executable, as folderText gives it.
std::string applicationFolder();

// Lives from start-up to the end of the program; one at a time.
class Program {
public:
    // `settingsDir` is the folder that holds Einstellungen.ini, `logDir` where logs go unless the
    // settings name a folder; empty means the program's own folder for either.
    explicit Program(std::string settingsDir = {}, std::string logDir = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The settings globals; loadSettings fills them (frmMain's load), SaveSettings writes them back.
    Settings& settings() { return settings_; }
    LogState& log() { return log_; }
    ui::QtPump& pump() { return pump_; }

    // Reads the settings file into settings() through `com` (LoadSettings), then sets the pump's
    // quantum and gives `com` the settings file's device table: the port and the pump as the program
    // polls with them.
    void loadSettings(ui::ProgramPort& com);

    // Where log files go (vemro::logDirectory): the settings' folder when they name one, else the
    // folder given at construction or the default beside the program.
    std::string logDirectory() const;

private:
    std::string programDir_;
    std::string defaultLogDir_;
    Settings settings_;
    LogState log_;
    ui::QtPump pump_;
};

}  // namespace vemro
