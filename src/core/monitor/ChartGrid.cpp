// The temperature chart's data grid and the Load and AddData steps that feed it.
#include "core/monitor/ChartGrid.h"

#include <charconv>
#include <string>

namespace vemro {

namespace {

// The value of plain decimal text: an optional "-", then digits without a leading zero.
std::optional<std::int16_t> plainDecimal(std::string_view text) {
    const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    if (digits.empty() || (digits.size() > 1 && digits.front() == '0') || text == "-0") return std::nullopt;
    std::int16_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

void ChartGrid::setChartData(std::span<const std::int16_t> values) {
    for (auto& column : series_) column.clear();
    row_ = 1;
    column_ = 1;
    const bool autoIncrement = autoIncrement_;
    autoIncrement_ = true;
    for (const std::int16_t value : values) write(value);
    autoIncrement_ = autoIncrement;
}

bool ChartGrid::setColumn(int column) {
    if (column < 1 || column > kColumnCount) return false;
    column_ = column;
    return true;
}

bool ChartGrid::setData(std::string_view text) {
    const auto value = plainDecimal(text);
    if (!value) return false;
    write(*value);
    return true;
}

void ChartGrid::write(std::int16_t value) {
    // The current row is at most one past the last: the point only moves forward one step at a time.
    if (row_ > rowCount()) {
        for (auto& column : series_) column.push_back(0);
    }
    series_[column_ - 1][row_ - 1] = value;
    if (!autoIncrement_) return;
    if (column_ < kColumnCount) {
        ++column_;
    } else {
        column_ = 1;
        ++row_;
    }
}

std::optional<std::int16_t> ChartGrid::value(std::size_t row, int column) const {
    if (row < 1 || row > rowCount() || column < 1 || column > kColumnCount) return std::nullopt;
    return series_[column - 1][row - 1];
}

ChartGrid::Series ChartGrid::series(int column) const {
    if (column < 1 || column > kColumnCount) return Series(nullptr);
    return Series(&series_[column - 1]);
}

void loadChart(ChartGrid& chart) {
    // The grid always has a column per series and never fills itself with random values; the line
    // chart type is frmChart's drawing.
    chart.setAutoIncrement(true);
    chart.setChartData(kInitialChartData);
}

void AddData(ChartGrid& chart, const ChartRow& values) {
    for (int column = 1; column <= ChartGrid::kColumnCount; ++column) {
        chart.setColumn(column);
        chart.setData(std::to_string(values[static_cast<std::size_t>(column - 1)]));
    }
}

}  // namespace vemro
