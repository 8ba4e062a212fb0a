// Loading the program settings from the settings file at start-up and saving them at the end.
#include "core/config/Settings.h"

#include <cmath>

#include "core/base/Blanks.h"
#include "core/config/Conversions.h"
#include "core/config/ProfileFile.h"

namespace vemro {
namespace {

constexpr int kPumpQuantumMaxUs = 100000;

std::vector<std::string> readQueries(const ProfileSnapshot& file, const std::string& section) {
    std::vector<std::string> queries;
    for (int n = 1;; ++n) {
        std::string name = file.value(section, "Abfrage" + std::to_string(n));
        if (name.empty()) break;
        queries.push_back(std::move(name));
    }
    return queries;
}

int readPumpQuantum(const std::string& text) {
    const std::optional<double> us = textToNumber(text);
    if (!us || *us != std::floor(*us) || *us < 1 || *us > kPumpQuantumMaxUs) return kDefaultPumpQuantumUs;
    return static_cast<int>(*us);
}

// An entry left empty is kept: it takes the number's default device away.
DeviceMap readSerialDevices(const ProfileSnapshot& file) {
    DeviceMap devices;
    for (int n = kFirstComPort; n <= kLastComPort; ++n) {
        const std::string key = "COM" + std::to_string(n);
        if (file.contains("Schnittstellen", key)) devices.emplace(n, file.value("Schnittstellen", key));
    }
    return devices;
}

}  // namespace

std::string settingsFilePath(const Settings& s) { return profilePath(s.SettingsDir, s.SettingsBaseName); }

void LoadSettings(Settings& s, SerialPort& com) {
    s.ComPortNumber = 0;
    s.PortSettings = "19200,N,8,1";
    // A port that refuses these shows it when a user opens it, and that user reports it.
    com.setSettings(s.PortSettings);
    com.setHandshaking(0);
    com.setInputMode(0);
    s.SettingsBaseName = kSettingsBaseName;

    // One reading of the file serves every key, so a long query list costs one pass, not one per key.
    const ProfileSnapshot file(s.SettingsDir, s.SettingsBaseName);
    s.ComPortNumber = textToInt16(file.value("Programm", "COMPort")).value_or(0);
    s.RefreshSeconds = textToInt16(file.value("Programm", "AkInterval")).value_or(0);
    s.LoggingEnabled = textToBool(file.value("Programm", "Logging")).value_or(false);
    s.HeaterPrefix = file.value("Heizung", "Adresse") + ": ";
    s.ControllerPrefix = file.value("Regler", "Adresse") + ": ";
    s.HeaterQueries = readQueries(file, "Heizung");
    s.ControllerQueries = readQueries(file, "Regler");

    s.PumpQuantumUs = readPumpQuantum(file.value("Programm", "PumpQuantum"));
    s.LogDirectory = file.value("Programm", "LogVerzeichnis");
    s.SchoolWebAddress = file.value("Programm", "Webadresse");
    s.SerialDevices = readSerialDevices(file);
    s.LogTimeColumn = trimBlanks(file.value("Programm", "LogZeit")) == "1";
}

void LoadSerialDevices(Settings& s) {
    s.SerialDevices = readSerialDevices(ProfileSnapshot(s.SettingsDir, s.SettingsBaseName));
}

bool SaveSettings(const Settings& s) {
    // A failed write goes back to the caller, so the run's changes are never lost without a word.
    // The three keys go into the file in one replacement: all of them or none.
    return WriteIniEntries(s.SettingsDir, s.SettingsBaseName,
                           {{"Programm", "COMPort", std::to_string(s.ComPortNumber)},
                            {"Programm", "AkInterval", std::to_string(s.RefreshSeconds)},
                            {"Programm", "Logging", boolToText(s.LoggingEnabled)}});
}

}  // namespace vemro
