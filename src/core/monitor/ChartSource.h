// What a chart window draws and measures: samples in order, each with its time and a value or a gap per series.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vemro {

// The values of one series that fall into one pixel column of a view: the samples of the first and the
// last of them, the first, lowest, highest and last value, and whether another part of the run starts
// among them. A column of gaps only is not listed.
struct CurveColumn {
    std::size_t firstSample;
    std::size_t lastSample;
    double first;
    double lowest;
    double highest;
    double last;
    bool gap;
};

// One run as a chart sees it. Series are the indices of kMonitoredSeries; samples count from 0, sample
// i drawn at key i.
class ChartSource {
public:
    virtual ~ChartSource() = default;

    // Samples there are.
    virtual std::size_t size() const = 0;

    // The value of `series` at `sample` in degrees; nullopt for a gap (no value in that sample).
    virtual std::optional<double> value(std::size_t series, std::size_t sample) const = 0;

    // The value as the source holds it in text (Windows-1252, a decimal comma); empty for a gap.
    virtual std::string valueText(std::size_t series, std::size_t sample) const = 0;

    // When `sample` was taken, seconds since 1970 UTC.
    virtual std::int64_t time(std::size_t sample) const = 0;

    // The first sample taken at or after `seconds`; size() when there is none.
    virtual std::size_t firstAtOrAfter(std::int64_t seconds) const = 0;

    // True when the sample's time is reckoned (a start and an interval) rather than recorded with it.
    virtual bool approximateTime(std::size_t sample) const = 0;

    // True when no line joins `sample` to the one before (it starts another file of a run).
    virtual bool startsPart(std::size_t) const { return false; }

    // The first sample that was measured; the ones before it stand in for a start and have no time.
    virtual std::size_t firstMeasured() const { return 0; }

    // The view from key `lower` to key `upper` cut into `pixels` equal columns: one summary for each
    // column that holds a value of `series`, left to right.
    virtual std::vector<CurveColumn> columns(std::size_t series, double lower, double upper, int pixels) const = 0;

    // The lowest and the highest value of every series over all samples; nullopt without any value.
    virtual std::optional<std::pair<double, double>> valueRange() const = 0;
};

}  // namespace vemro
