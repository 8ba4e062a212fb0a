// The live chart's samples as a chart source.
#include "core/monitor/LiveChartData.h"

#include <algorithm>
#include <string>

namespace vemro {

namespace {

// The rows of Load's initial data, which stand before the first sample.
constexpr std::size_t kStartingRows = kInitialChartData.size() / ChartGrid::kColumnCount;

// Chart series count from 0 and grid columns from 1, so series 0 is read from column 1.
int columnOf(std::size_t series) { return static_cast<int>(series) + 1; }

}  // namespace

// The rows loadChart writes take the same path as later samples, so times, pyramid and extremes
// start out in step with the grid.
LiveChartData::LiveChartData(std::int64_t loadTime) {
    loadChart(grid_);
    appendNewRows(loadTime);
}

void LiveChartData::addData(const ChartRow& values, std::int64_t time) {
    AddData(grid_, values);
    appendNewRows(time);
}

// Takes the rows written since the last call into the pyramid, stamped with `time`.
void LiveChartData::appendNewRows(std::int64_t time) {
    // The pyramid still has its old size until update() runs, so the difference is the rows not
    // yet taken in. If the size goes from 10 to 11, only row 10 is stamped and compared. One time
    // per row keeps times_ on the same index as the grid.
    const std::size_t before = pyramid_.size();
    pyramid_.update();
    const std::size_t rows = pyramid_.size();
    // Both extremes start from a real value: left at their initial 0, they would give a chart with
    // values from 20 to 30 a lowest of 0.
    if (before == 0 && rows > 0) lowest_ = highest_ = grid_.series(1)[0];
    for (std::size_t row = before; row < rows; ++row) {
        times_.append(time);
        for (int column = 1; column <= ChartGrid::kColumnCount; ++column) {
            const std::int16_t value = grid_.series(column)[row];
            lowest_ = std::min(lowest_, value);
            highest_ = std::max(highest_, value);
        }
    }
}

std::size_t LiveChartData::dataBytes() const {
    return grid_.rowCount() * ChartGrid::kColumnCount * sizeof(std::int16_t) + times_.memoryBytes() +
           pyramid_.memoryBytes();
}

std::optional<double> LiveChartData::value(std::size_t series, std::size_t sample) const {
    return grid_.series(columnOf(series))[sample];
}

std::string LiveChartData::valueText(std::size_t series, std::size_t sample) const {
    return std::to_string(grid_.series(columnOf(series))[sample]);
}

// Until addData has brought a sample this equals size(), an index one past the last sample.
std::size_t LiveChartData::firstMeasured() const { return std::min(kStartingRows, size()); }

std::vector<CurveColumn> LiveChartData::columns(std::size_t series, double lower, double upper, int pixels) const {
    std::vector<CurveColumn> result;
    for (const ColumnSummary& c : pyramid_.columns(columnOf(series), lower, upper, pixels)) {
        result.push_back({c.firstSample, c.lastSample, static_cast<double>(c.first),
                          static_cast<double>(c.extremes.min), static_cast<double>(c.extremes.max),
                          static_cast<double>(c.last), false});
    }
    return result;
}

std::optional<std::pair<double, double>> LiveChartData::valueRange() const {
    // Without samples the extremes are only their initial 0, not measured values.
    if (size() == 0) return std::nullopt;
    return std::pair<double, double>(lowest_, highest_);
}

}  // namespace vemro
