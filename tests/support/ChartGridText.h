// The text of one grid point, as the chart control shows it: empty outside the data.
#pragma once

#include <cstddef>
#include <string>

#include "core/monitor/ChartGrid.h"

namespace vemro {

inline std::string dataText(const ChartGrid& grid, std::size_t row, int column) {
    const auto v = grid.value(row, column);
    return v ? std::to_string(*v) : std::string();
}

}  // namespace vemro
