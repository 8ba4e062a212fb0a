// The temperature chart's data: a grid of data points with a current point, fed by AddData.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include "core/monitor/ChunkedArray.h"
#include "core/monitor/MonitoredSeries.h"

namespace vemro {

// The grid as the chart control keeps it: ColumnCount columns (one per series), one row per sample,
// and a current data point. Rows and columns count from 1. Values are kept as 16-bit whole numbers,
// one array per column in chunks of 64 Ki values (6 bytes a row), so a week at one sample a second takes
// about 3.6 MB and a year 190 MB. Rows are never dropped: memory grows with the run, which is what the
// chart shows.
class ChartGrid {
    using Values = ChunkedArray<std::int16_t, 16>;

public:
    static constexpr int kColumnCount = static_cast<int>(kSeriesCount);

    // The values of one column, read by index from 0 (row 1).
    class Series {
    public:
        explicit Series(const Values* values) : values_(values) {}
        std::size_t size() const { return values_ ? values_->size() : 0; }
        bool empty() const { return size() == 0; }
        std::int16_t operator[](std::size_t i) const { return (*values_)[i]; }

    private:
        const Values* values_;
    };

    // AutoIncrement: every value written moves the current point to the next column and, after the
    // last one, to column 1 of the next row. Off, writes stay on the current point.
    void setAutoIncrement(bool on) { autoIncrement_ = on; }

    // ChartData: replaces all data by `values`, laid row by row from row 1, column 1 (so kColumnCount values
    // make one row). The current point is then the one after the last value, so that samples
    // written next follow the initial data as the next rows.
    void setChartData(std::span<const std::int16_t> values);

    // Column: makes `column` of the current row current; false, and nothing changes, outside 1..kColumnCount.
    bool setColumn(int column);

    // Data: writes the value that `text` is into the current point, creating its row if needed
    // (with 0 in the columns not yet written). Accepts plain decimal text only ("21", "-5", "0"): no
    // blanks, sign "+", leading zeros or fraction; false, and nothing changes, for any other text or
    // a value outside the 16-bit range.
    bool setData(std::string_view text);

    // The current data point.
    std::size_t row() const { return row_; }
    int column() const { return column_; }

    // Rows that hold data.
    std::size_t rowCount() const { return series_[0].size(); }

    // The value at a point; nullopt outside the rows that hold data or outside 1..kColumnCount.
    std::optional<std::int16_t> value(std::size_t row, int column) const;

    // All values of `column` (1..kColumnCount), row 1 first; empty for any other column.
    Series series(int column) const;

private:
    void write(std::int16_t value);

    std::array<Values, kColumnCount> series_;
    std::size_t row_ = 1;
    int column_ = 1;
    bool autoIncrement_ = false;
};

// The initial list that Load puts into the chart: one row of the series' load values (1, 10, 20).
inline constexpr ChartRow kInitialChartData = [] {
    ChartRow row{};
    for (std::size_t i = 0; i < kSeriesCount; ++i) row[i] = kMonitoredSeries[i].loadValue;
    return row;
}();

// Load's chart set-up in its order: a column per series, auto-increment on, the data replaced by
// kInitialChartData.
void loadChart(ChartGrid& chart);

// One sample: columns 1, 2, ... of the current row made current in turn and written with the decimal
// text of the value of their series.
void AddData(ChartGrid& chart, const ChartRow& values);

}  // namespace vemro
