// One polling cycle: open the port, poll both modules, show, chart and log the values, close the port.
#include "core/monitor/PollingCycle.h"

#include <optional>
#include <utility>
#include <vector>

#include "core/base/SystemReason.h"
#include "core/bus/CommandLanguage.h"
#include "core/bus/SerialLink.h"

namespace vemro {

PollingCycle::PollingCycle(const Settings& settings, SharedPort& port, Pump& pump, LogState& log,
                           std::string logDirectory, const Clock& clock, MainWindowView& window, RefreshToggle& toggle)
    : settings_(settings),
      port_(port),
      pump_(pump, [this] { return stopRequested_; }),
      log_(log),
      logDirectory_(std::move(logDirectory)),
      clock_(clock),
      window_(window),
      toggle_(toggle) {
    // Before the first answer a series shows an empty label, which charts as 0.
    for (SeriesValue& value : values_) value = seriesValue("");
}

void PollingCycle::run() {
    // The running cycle, or a dialog's pass or the probe of this program, holds the port, or a dialog
    // waits to read once it is free: the tick is dropped as the port is fine, and the next one polls
    // again. A port that fails to open for any other reason takes the port-failure path.
    if (running_ || stopRequested_ || ticksHeld_ || port_.held() || port_.awaited()) return;
    SharedPort::Use use(port_);
    running_ = true;
    struct Done {
        bool& running;
        ~Done() { running = false; }
    } done{running_};
    runCycle();
}

void PollingCycle::runCycle() {
    window_.setRefreshIndicator(IndicatorColour::Green);
    window_.setRefreshFlashTimer(true);

    // The session closes the port on every path out of this function; a port that someone else holds
    // is not opened and not closed here.
    PortSession session = port_.open(settings_.ComPortNumber, true);
    if (!session) {
        portFailed();
        return;
    }

    // The lists as they stand now: a dialog that runs during a pump cannot change what this cycle polls.
    struct Batch {
        std::string prefix;
        std::vector<std::string> queryNames;
    };
    const Batch batches[] = {{settings_.HeaterPrefix, settings_.HeaterQueries},
                             {settings_.ControllerPrefix, settings_.ControllerQueries}};
    Sample sample;
    for (std::size_t i = 0; i < kSeriesCount; ++i) {
        sample.values[i] = values_[i];
        sample.values[i].missing = true;
    }
    for (const Batch& batch : batches) {
        std::size_t i = 0;
        while (i < batch.queryNames.size()) {
            switch (exchange(session, batch.prefix, batch.queryNames[i], sample)) {
                case Outcome::Next: ++i; break;
                case Outcome::Retry: break;
                case Outcome::Ended: return;
            }
        }
    }

    sample.time = clock_.seconds();
    if (const auto row = sample.chartRow()) window_.addChartSample(*row, sample.time);
    writeLog(sample);
}

PollingCycle::Outcome PollingCycle::exchange(PortSession& session, const std::string& prefix,
                                             const std::string& queryName, Sample& sample) {
    // A failed send counts as sent; a failed receive is an empty answer.
    (void)SendCommand(session.port(), pump_, pollQuery(prefix, queryName));
    const std::string answer = ReceiveAnswer(session.port(), pump_);
    if (!answer.empty()) {
        // A query of no series is polled all the same, and its value is dropped. The window shows
        // each value as soon as it is answered.
        if (const auto series = seriesOfQuery(queryName)) {
            values_[*series] = seriesValue(readPollAnswer(answer));
            sample.values[*series] = values_[*series];
            window_.showSample(sample);
        }
        return stopRequested_ ? Outcome::Ended : Outcome::Next;
    }
    // An answer cut short by a stop request is no missed answer.
    if (stopRequested_) return Outcome::Ended;
    if (missedAnswers_ <= kMaxRetriedMisses) {
        ++missedAnswers_;
        window_.showSystemFault();
        return Outcome::Retry;
    }
    stopForMissingAnswers(session);
    return Outcome::Ended;
}

void PollingCycle::stopForMissingAnswers(PortSession& session) {
    tell(kNoMoreValuesMessage, MessageIcon::Warning);
    toggle_.switchOff();
    missedAnswers_ = 0;
    (void)StopLog(log_);
    session.close();
}

void PollingCycle::portFailed() {
    tell(kPortFailedMessage, MessageIcon::Information);
    // The switch-off form also ends the green flash, so the indicator stays red.
    toggle_.switchOff();
    missedAnswers_ = 0;
    (void)StopLog(log_);
}

void PollingCycle::writeLog(const Sample& sample) {
    // A log whose file was lost goes on in a new file whether or not logging is still switched on:
    // until then its rows went on as well. Its loss was reported once, by the row that found it.
    if (!log_.open) log_.timeColumn = settings_.LogTimeColumn;
    if (log_.lost) {
        if (!RenewLog(log_, logDirectory_, clock_)) logStartFailed();
    } else if (settings_.LoggingEnabled && !log_.open && !StartLog(log_, logDirectory_, clock_)) {
        logStartFailed();
    }
    // Rows go on while a log is open, even after logging was switched off in the settings.
    if (log_.open && !AppendLog(log_, sample)) {
        tell(kLogWriteFailedMessage, MessageIcon::Warning);
    }
}

void PollingCycle::logStartFailed() {
    // The second line says where and why, as the user needs it to mend the folder.
    std::string text = std::string(kLogStartFailedMessage) + "\r" + window_.pathText(logDirectory_);
    if (log_.error != 0) text += ": " + systemReason(log_.error);
    tell(text, MessageIcon::Warning);
}

void PollingCycle::tell(const std::string& text, MessageIcon icon) {
    window_.showMessage(text, icon, MessageButtons::Ok);
}

}  // namespace vemro
