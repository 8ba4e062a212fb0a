// The process-wide state of the running program: the settings globals, the log, the pump, its folders.
#pragma once

#include <QString>
#include <string>

#include "core/config/Settings.h"
#include "core/monitor/TemperatureLog.h"
#include "gui/monitor/RunningProgram.h"
#include "gui/toolkit/ProgramPort.h"
#include "gui/toolkit/QtPump.h"

namespace vemro {

// A folder as the core's file functions take folders: UTF-8 on Linux, Windows-1252 text on Windows
// (converted from the wide path, never through the system's ANSI code page).
std::string folderText(const QString& folder);

// The folder of the running program's executable, as folderText gives it.
std::string applicationFolder();

// Lives from start-up to the end of the program; one at a time.
class Program : public RunningProgram {
public:
    // `settingsDir` is the folder that holds Einstellungen.ini, `logDir` where logs go unless the
    // settings name a folder; empty means the program's own folder for either.
    // `dataDir` holds the delivered files (the program's own folder when empty).
    explicit Program(std::string settingsDir = {}, std::string logDir = {}, std::string dataDir = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    Settings& settings() override { return settings_; }
    LogState& log() override { return log_; }
    ui::QtPump& pump() override { return pump_; }
    void loadSettings(ui::ProgramPort& com) override;

    // The settings' folder when they name one, else the folder given at construction or the default
    // beside the program.
    std::string logDirectory() const override;
    const std::string& dataDirectory() const { return dataDir_; }

private:
    std::string programDir_;
    std::string defaultLogDir_;
    std::string dataDir_;
    Settings settings_;
    LogState log_;
    ui::QtPump pump_;
};

}  // namespace vemro
