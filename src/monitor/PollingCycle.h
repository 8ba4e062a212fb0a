// The polling cycle: one tick of tmr_reload polls the modules, shows, charts and logs the values.
#pragma once

#include <cstdint>
#include <string>

#include "bus/PortSession.h"
#include "bus/Pump.h"
#include "config/Settings.h"
#include "monitor/Clock.h"
#include "monitor/MainWindowView.h"
#include "monitor/RefreshToggle.h"
#include "monitor/TemperatureLog.h"

namespace vemro {

inline constexpr char kPortFailedMessage[] = "COMPort konnte nicht ge\xF6"
                                             "ffnet werden.";
inline constexpr char kNoMoreValuesMessage[] = "Die Hardware meldet keine Werte mehr\r"
                                               "Das Aktualisieren wird abgebrochen";
inline constexpr char kLogStartFailedMessage[] = "Das Mitloggen der Daten konnte nicht gestartet werden.";
inline constexpr char kLogWriteFailedMessage[] =
    "Es ist ein Fehler beim Schreiben der Daten auf die Festplatte aufgetreten.";

// Missed answers that are still retried; the next one stops refreshing.
inline constexpr std::int16_t kMaxRetriedMisses = 5;

class PollingCycle {
public:
    PollingCycle(const Settings& settings, SharedPort& port, Pump& pump, LogState& log, std::string logDirectory,
                 const Clock& clock, MainWindowView& window, RefreshToggle& toggle);
    PollingCycle(const PollingCycle&) = delete;
    PollingCycle& operator=(const PollingCycle&) = delete;

    // The Timer event of tmr_reload: runs one cycle. A tick that falls due while a cycle runs (in one
    // of its pumps) returns at once, and so does every tick after requestStop().
    void run();
    bool running() const { return running_; }

    // For closing the program: the running cycle ends after its current exchange, without further
    // pumps, messages, chart sample or log row, and closes the port; later ticks do nothing.
    void requestStop() { stopRequested_ = true; }
    bool stopRequested() const { return stopRequested_; }

    // MissedAnswers: unanswered queries since the last stop of refreshing by the cycle.
    std::int16_t missedAnswers() const { return missedAnswers_; }

private:
    // Pumps through to the window until a stop is requested; then every wait runs out at once.
    class StoppablePump : public Pump {
    public:
        StoppablePump(Pump& inner, const bool& stop) : inner_(inner), stop_(stop) {}
        void pump() override {
            if (!stop_) inner_.pump();
        }
        // A stop requested during the wait ends it; from then on the pumps do nothing.
        std::int64_t pumpUntil(std::int64_t maxPumps, const std::function<bool()>& ready) override {
            if (stop_) return Pump::pumpUntil(maxPumps, ready);
            return inner_.pumpUntil(maxPumps, [this, &ready] { return stop_ || (ready && ready()); });
        }

    private:
        Pump& inner_;
        const bool& stop_;
    };

    enum class Outcome { Next, Retry, Ended };

    void runCycle();
    Outcome exchange(PortSession& session, const std::string& prefix, const std::string& queryName);
    void stopForMissingAnswers(PortSession& session);
    void portFailed();
    void addChartSample();
    void writeLog();
    // Shows a message with an OK button. Every wait of the cycle is followed by a test for a stop
    // request that ends the cycle, so no box comes after one.
    void tell(const char* text, MessageIcon icon);

    bool running_ = false;
    bool stopRequested_ = false;
    const Settings& settings_;
    SharedPort& port_;
    StoppablePump pump_;
    LogState& log_;
    std::string logDirectory_;
    const Clock& clock_;
    MainWindowView& window_;
    RefreshToggle& toggle_;
    std::int16_t missedAnswers_ = 0;
};

}  // namespace vemro
