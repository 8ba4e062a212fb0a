// The look-up of a query's series and the chart values of the shown texts.
#include "core/monitor/MonitoredSeries.h"

#include <algorithm>
#include <utility>

#include "core/config/Conversions.h"

namespace vemro {

std::optional<std::size_t> seriesOfQuery(std::string_view query) {
    for (std::size_t i = 0; i < kSeriesCount; ++i) {
        if (kMonitoredSeries[i].query == query) return i;
    }
    return std::nullopt;
}

SeriesValue seriesValue(std::string text) {
    // A decimal comma reads as a decimal point, so "65,7" and "65.7" both chart as 66.
    std::string number = text;
    std::replace(number.begin(), number.end(), ',', '.');
    const std::optional<double> value = Val(number);
    return {std::move(text), value ? toInt16(*value) : std::nullopt, false};
}

std::optional<ChartRow> Sample::chartRow() const {
    ChartRow row{};
    for (std::size_t i = 0; i < kSeriesCount; ++i) {
        if (!values[i].chart) return std::nullopt;
        row[i] = *values[i].chart;
    }
    return row;
}

}  // namespace vemro
