// What two measuring cursors read off a chart: per series the change, the rate and the extremes between them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/monitor/ChartSource.h"
#include "core/monitor/MonitoredSeries.h"

namespace vemro {

// One series between the cursors. Gaps are left out: `change` is the last value minus the first value
// found between them (the cursors' samples included), `ratePerMinute` that change over the minutes
// between those two values' times. Every field is nullopt when the series has no value between the
// cursors, and the rate also when its first and last value were taken at the same second.
struct SeriesMeasurement {
    std::optional<double> change;
    std::optional<double> ratePerMinute;
    std::optional<double> lowest;
    std::optional<double> highest;
    std::optional<double> mean;  // the plain mean of the values, one per sample
    std::size_t values = 0;
};

struct Measurement {
    std::int64_t seconds = 0;  // from the earlier cursor's sample to the later one's
    std::array<SeriesMeasurement, kSeriesCount> series;
};

// Measures `source` from sample `a` to sample `b` (either may be the earlier; both below size()).
Measurement measureBetween(const ChartSource& source, std::size_t a, std::size_t b);

}  // namespace vemro
