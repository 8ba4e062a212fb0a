// A chart source over a table written in the test: a time and a value or gap per series for each sample.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/monitor/ChartSource.h"
#include "core/monitor/MonitoredSeries.h"

namespace vemro {

// Serves chart data from rows held in memory, so a test can spell out its samples and gaps. A
// row's position in the vector is the sample index used throughout, and an empty optional marks a
// gap. The constructor takes the rows over and no method changes them afterwards.
struct TableRow {
    std::int64_t time;
    std::array<std::optional<double>, kSeriesCount> values;
};

class TableChartSource : public ChartSource {
public:
    explicit TableChartSource(std::vector<TableRow> rows, bool approximate = false)
        : rows_(std::move(rows)), approximate_(approximate) {}

    std::size_t size() const override { return rows_.size(); }
    std::optional<double> value(std::size_t series, std::size_t sample) const override {
        // There is no range check: sample must be below size() and series below kSeriesCount.
        return rows_[sample].values[series];
    }
    // Rounds to one decimal and swaps the point for a comma, so 21.46 gives "21,5"; a gap gives an
    // empty text.
    std::string valueText(std::size_t series, std::size_t sample) const override {
        const auto v = value(series, sample);
        if (!v) return {};
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", *v);
        std::string s(text);
        std::replace(s.begin(), s.end(), '.', ',');
        return s;
    }
    std::int64_t time(std::size_t sample) const override { return rows_[sample].time; }
    // Searches in table order: with rows at 10, 20 and 30, asking for 15 gives 1, and asking for
    // 31 gives size(), which is no valid sample.
    std::size_t firstAtOrAfter(std::int64_t seconds) const override {
        return static_cast<std::size_t>(
            std::find_if(rows_.begin(), rows_.end(), [&](const TableRow& r) { return r.time >= seconds; }) -
            rows_.begin());
    }
    bool approximateTime(std::size_t) const override { return approximate_; }
    // One column per sample in view: enough for the tests, which look at few samples.
    std::vector<CurveColumn> columns(std::size_t series, double lower, double upper, int) const override {
        std::vector<CurveColumn> result;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const double key = static_cast<double>(i);
            const auto v = rows_[i].values[series];
            // Both bounds are inclusive and count in samples: 0.5 to 2 keeps samples 1 and 2. A
            // gap yields no column.
            if (key < lower || key > upper || !v) continue;
            result.push_back({i, i, *v, *v, *v, *v, false});
        }
        return result;
    }
    std::optional<std::pair<double, double>> valueRange() const override {
        std::optional<std::pair<double, double>> range;
        for (const TableRow& r : rows_) {
            for (const auto& v : r.values) {
                if (!v) continue;
                // The first value found sets both ends; with nothing but gaps the range stays
                // empty.
                if (!range) range = std::pair(*v, *v);
                range->first = std::min(range->first, *v);
                range->second = std::max(range->second, *v);
            }
        }
        return range;
    }

private:
    std::vector<TableRow> rows_;
    bool approximate_;
};

}  // namespace vemro
