// The process-wide program settings and their loading from and saving to the settings file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/bus/SerialDevices.h"
#include "core/bus/SerialPort.h"
#include "core/config/RefreshInterval.h"

namespace vemro {

inline constexpr char kSettingsBaseName[] = "Einstellungen";
inline constexpr int kDefaultPumpQuantumUs = 10;  // a silent module then times out after about 1 s

struct Settings {
    // The folder that holds the settings file (the program's folder, or the user's configuration
    // folder for an installed program). Set by the caller before LoadSettings.
    std::string SettingsDir;
    std::string SettingsBaseName;  // "Einstellungen"

    std::int16_t ComPortNumber = 0;
    std::string PortSettings;         // "19200,N,8,1"
    std::int16_t RefreshSeconds = 0;  // within kRefreshInterval when set by the dialog
    bool LoggingEnabled = false;
    std::string HeaterPrefix;
    std::string ControllerPrefix;
    std::vector<std::string> HeaterQueries;
    std::vector<std::string> ControllerQueries;

    // Further keys of our own; read like the rest, never written by SaveSettings.
    int PumpQuantumUs = kDefaultPumpQuantumUs;  // "Programm"/"PumpQuantum", microseconds per pump
    std::string LogDirectory;                   // "Programm"/"LogVerzeichnis"; empty = the default
    std::string SchoolWebAddress;               // "Programm"/"Webadresse"; empty = the default
    DeviceMap SerialDevices;                    // "Schnittstellen"/"COM1".."COM16", empty ones too
    // "Programm"/"LogZeit": 1 gives the log a first column "Zeit" with each row's local time; any other
    // value or none keeps the log's columns as they are.
    bool LogTimeColumn = false;
};

// The full path of the settings file: SettingsDir + "/" + SettingsBaseName + ".ini".
std::string settingsFilePath(const Settings& s);

// Sets ComPortNumber to 0, applies the fixed line parameters to `com`, sets SettingsBaseName and reads
// the settings file into `s` (SettingsDir must be set). Missing or unreadable values give zero values.
void LoadSettings(Settings& s, SerialPort& com);

// Reads the section "Schnittstellen" of the settings file afresh into s.SerialDevices, as LoadSettings
// does (SettingsDir and SettingsBaseName must be set); an unreadable file gives no entries.
void LoadSerialDevices(Settings& s);

// Writes "Programm"/"COMPort", "AkInterval" and "Logging". Returns false when the file could not be
// written; the file is then left as it was.
bool SaveSettings(const Settings& s);

}  // namespace vemro
