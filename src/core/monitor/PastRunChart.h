// A past run read from logs as a chart draws it: its rows as samples, their extremes in a pyramid.
#pragma once

#include <string>

#include "core/monitor/ChartPyramid.h"
#include "core/monitor/ChartSource.h"
#include "core/monitor/LogRun.h"

namespace vemro {

// The run's rows are the samples; a row's reckoned time counts with `intervalSeconds`. The pyramid holds
// the values in tenths of a degree, which is what the logs write.
class PastRunChart : public ChartSource {
public:
    PastRunChart(LogRun run, int intervalSeconds);
    PastRunChart(const PastRunChart&) = delete;
    PastRunChart& operator=(const PastRunChart&) = delete;

    const LogRun& run() const { return run_; }
    int intervalSeconds() const { return interval_; }
    // The interval that reckoned times count with from now on (at least 1 second).
    void setIntervalSeconds(int seconds);

    // True when some row's time is reckoned rather than its "Zeit".
    bool anyApproximateTime() const;

    // What was read, for the window's status line (Windows-1252): the values read and the lines
    // skipped, with the first such line's number and, for a run of several files, its file's name.
    std::string summary() const;

    std::size_t size() const override { return run_.rowCount(); }
    std::optional<double> value(std::size_t series, std::size_t sample) const override;
    std::string valueText(std::size_t series, std::size_t sample) const override;
    std::int64_t time(std::size_t sample) const override { return run_.time(sample, interval_); }
    std::size_t firstAtOrAfter(std::int64_t seconds) const override;
    bool approximateTime(std::size_t sample) const override { return run_.timeIsApproximate(sample); }
    bool startsPart(std::size_t sample) const override { return run_.startsPart(sample); }
    std::vector<CurveColumn> columns(std::size_t series, double lower, double upper, int pixels) const override;
    std::optional<std::pair<double, double>> valueRange() const override;

private:
    class Tenths : public PyramidRows {
    public:
        explicit Tenths(const LogRun& run) : run_(run) {}
        std::size_t rowCount() const override { return run_.rowCount(); }
        std::optional<std::int16_t> value(int column, std::size_t sample) const override;

    private:
        const LogRun& run_;
    };

    LogRun run_;
    int interval_;
    Tenths tenths_{run_};
    ChartPyramid pyramid_{tenths_};
};

}  // namespace vemro
