// Fakes for the monitoring tests: a fixed clock, a recording main window, a polling cycle's parts, and
// looks into log folders.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/bus/PortSession.h"
#include "core/config/Settings.h"
#include "core/monitor/Clock.h"
#include "core/monitor/MainWindowView.h"
#include "core/monitor/RefreshToggle.h"
#include "core/monitor/TemperatureLog.h"
#include "support/Fakes.h"
#include "support/TempDir.h"

namespace vemro::test {

class FixedClock : public Clock {
public:
    LocalDateTime now() const override { return time; }
    std::int64_t seconds() const override { return epochSeconds; }
    LocalDateTime time{2011, 3, 5, 9, 7, 3};
    std::int64_t epochSeconds = 1299316023;
};

// Records what the core does to the main window. Only the three temperature labels exist.
class RecordingMainWindow : public MainWindowView {
public:
    struct Message {
        std::string text;
        MessageIcon icon;
        MessageButtons buttons;
    };

    std::map<std::string, std::string> captions{{"lbl_tempraum", ""}, {"lbl_tempbrenner", ""}, {"lbl_tempkessel", ""}};
    IndicatorColour indicator = IndicatorColour::Red;
    bool flashTimer = false;
    int systemFaults = 0;
    bool loggingVisible = false;
    int reloadInterval = 0;
    bool reloadTimer = false;
    bool checked = false;
    std::vector<Message> messages;
    std::vector<ChartRow> samples;
    std::vector<std::int64_t> sampleTimes;
    bool commandsDisabled = false;
    int chartCloses = 0;
    int closeRequests = 0;  // closeLater()
    int programEnds = 0;
    // The answer to a Yes/No question.
    MessageAnswer answer = MessageAnswer::Yes;
    // Runs while a message box is "open", as the window events of its own loop would.
    std::function<void(const Message&)> whileMessageShown;

    void showSample(const Sample& sample) override {
        for (std::size_t i = 0; i < kSeriesCount; ++i) {
            auto it = captions.find(std::string(kMonitoredSeries[i].label));
            if (!sample.values[i].missing && it != captions.end()) it->second = sample.values[i].text;
        }
    }
    std::string caption(const std::string& name) const {
        auto it = captions.find(name);
        return it == captions.end() ? std::string() : it->second;
    }
    void setRefreshIndicator(IndicatorColour colour) override { indicator = colour; }
    void setRefreshFlashTimer(bool on) override { flashTimer = on; }
    void showSystemFault() override { ++systemFaults; }
    void setLoggingIndicatorVisible(bool visible) override { loggingVisible = visible; }
    void setReloadInterval(int milliseconds) override { reloadInterval = milliseconds; }
    void setReloadTimer(bool on) override { reloadTimer = on; }
    bool refreshChecked() const override { return checked; }
    void setRefreshChecked(bool on) override { checked = on; }
    MessageAnswer showMessage(const std::string& text, MessageIcon icon, MessageButtons buttons) override {
        messages.push_back({text, icon, buttons});
        if (whileMessageShown) whileMessageShown(messages.back());
        return buttons == MessageButtons::YesNo ? answer : MessageAnswer::Ok;
    }
    void addChartSample(const ChartRow& values, std::int64_t time) override {
        samples.push_back(values);
        sampleTimes.push_back(time);
    }
    void disableCommands() override { commandsDisabled = true; }
    void closeChart() override { ++chartCloses; }
    void closeLater() override { ++closeRequests; }
    void endProgram() override { ++programEnds; }
    std::string pathText(const std::string& path) const override { return path; }
};

// What a polling cycle works on: a counting pump, a scripted port shared as Com, the settings, the
// recording window with its refresh toggle, the log and a fixed clock.
struct CycleParts {
    CountingPump pump;
    ScriptedPort com{pump};
    SharedPort shared{com};
    Settings settings;
    RecordingMainWindow window;
    RefreshToggle toggle{settings, window};
    LogState log;
    FixedClock clock;
};

// The names of the files in `folder`, sorted.
inline std::vector<std::string> fileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(folderText(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A file's bytes, unchanged.
inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace vemro::test
