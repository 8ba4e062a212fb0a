// What the benchmarks that poll vemro-modsim share: the plant process, its settings file, the program wired to it
// and a window without widgets.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Program.h"
#include "core/monitor/MainWindowView.h"
#include "support/SimulatedPlant.h"
#include "support/TempDir.h"
#include "gui/toolkit/ProgramPort.h"

namespace vemro::bench {

// Benchmarks run without a display unless the caller chose a platform. Call before the application.
inline void preferOffscreen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Einstellungen.ini for polling the two modules: the heater (address 1) for burner and tank, the
// controller (address 2) for the room. `programm` holds further "key=value" lines of section Programm;
// `device`, when given, is COM1's device.
inline void writePlantSettings(const std::filesystem::path& dir, const std::vector<std::string>& programm,
                               const std::string& device = {}) {
    std::string text = "[Programm]\r\nCOMPort=1\r\nAkInterval=1\r\n";
    for (const std::string& line : programm) text += line + "\r\n";
    text += "[Heizung]\r\nAdresse=1\r\nAbfrage1=tempbrenner\r\nAbfrage2=tempkessel\r\n"
            "[Regler]\r\nAdresse=2\r\nAbfrage1=tempraum\r\n";
    if (!device.empty()) text += "[Schnittstellen]\r\nCOM1=" + device + "\r\n";
    std::ofstream(dir / "Einstellungen.ini", std::ios::binary | std::ios::trunc) << text;
}

// Writes the settings of `programm` into `dir`, starts vemro-modsim on them and points COM1 at its
// device. nullptr, with a message naming `bench`, when the plant gave no device.
inline std::unique_ptr<test::SimulatedPlant> startPlant(const test::TempDir& dir,
                                                        const std::vector<std::string>& programm, const char* bench) {
    writePlantSettings(dir.path(), programm);
    auto plant = std::make_unique<test::SimulatedPlant>(
        QStringList{"--settings", QString::fromStdString((dir.path() / "Einstellungen.ini").string())});
    if (plant->device().isEmpty()) {
        std::fprintf(stderr, "%s: vemro-modsim gave no device\n", bench);
        return nullptr;
    }
    writePlantSettings(dir.path(), programm, plant->device().toStdString());
    return plant;
}

// A started plant and the program's state and port wired to it as the program wires them
// (Program::loadSettings): the settings read, the pump's quantum set, COM1 mapped to the plant.
struct PlantProgram {
    PlantProgram(const test::TempDir& dir, std::unique_ptr<test::SimulatedPlant> started)
        : plant(std::move(started)), program(dir.str(), dir.str()) {
        program.loadSettings(com);
    }
    std::unique_ptr<test::SimulatedPlant> plant;
    Program program;
    ui::ProgramPort com;
};

// startPlant, then the program wired to the plant; nullptr when the plant gave no device.
inline std::unique_ptr<PlantProgram> startPlantProgram(const test::TempDir& dir,
                                                       const std::vector<std::string>& programm, const char* bench) {
    auto plant = startPlant(dir, programm, bench);
    return plant ? std::make_unique<PlantProgram>(dir, std::move(plant)) : nullptr;
}

// frmMain as the polling cycle sees it, without widgets: the menu check and a record of the messages;
// chart samples go to `onSample`.
class BenchWindow : public MainWindowView {
public:
    std::function<void(const ChartRow&, std::int64_t)> onSample;

    void showSample(const Sample&) override {}
    void setRefreshIndicator(IndicatorColour) override {}
    void setRefreshFlashTimer(bool) override {}
    void showSystemFault() override {}
    void setLoggingIndicatorVisible(bool) override {}
    void setReloadInterval(int) override {}
    void setReloadTimer(bool) override {}
    bool refreshChecked() const override { return refreshChecked_; }
    void setRefreshChecked(bool checked) override { refreshChecked_ = checked; }
    MessageAnswer showMessage(const std::string& text, MessageIcon, MessageButtons) override {
        messages.push_back(text);
        return MessageAnswer::Ok;
    }
    void addChartSample(const ChartRow& values, std::int64_t time) override {
        if (onSample) onSample(values, time);
    }
    void disableCommands() override {}
    void closeChart() override {}
    void closeLater() override {}
    void endProgram() override {}
    std::string pathText(const std::string& path) const override { return path; }

    // Every message the cycle showed, oldest first.
    std::vector<std::string> messages;

private:
    bool refreshChecked_ = false;
};

}  // namespace vemro::bench
