// The pyramid of block extremes over the chart's grid, and the per-pixel summaries drawn from it.
#include "core/monitor/ChartPyramid.h"

#include <algorithm>
#include <cmath>

namespace vemro {

namespace {

void widen(Extremes& e, Extremes other) {
    e.min = std::min(e.min, other.min);
    e.max = std::max(e.max, other.max);
}

}  // namespace

void ChartPyramid::update() {
    if (grid_.rowCount() < size_) {
        levels_.clear();
        size_ = 0;
    }
    while (size_ < grid_.rowCount()) add(size_++);
}

void ChartPyramid::add(std::size_t sample) {
    Block values{};
    for (int c = 0; c < ChartGrid::kColumnCount; ++c) {
        const std::int16_t v = grid_.series(c + 1)[sample];
        values[c] = {v, v};
    }
    if (levels_.empty()) levels_.emplace_back();
    for (std::size_t l = 0; l < levels_.size(); ++l) {
        const std::size_t block = sample >> (kFanoutBits * (l + 1));
        auto& level = levels_[l];
        if (block == level.size()) {
            level.push_back(values);
        } else {
            for (int c = 0; c < ChartGrid::kColumnCount; ++c) widen(level[block][c], values[c]);
        }
    }
    // A top level with a second block gets a level above it.
    if (levels_.back().size() > 1) {
        const auto& level = levels_.back();
        Block top = level[0];
        for (int c = 0; c < ChartGrid::kColumnCount; ++c) widen(top[c], level[1][c]);
        levels_.emplace_back().push_back(top);
    }
}

Extremes ChartPyramid::extremes(int column, std::size_t begin, std::size_t end) const {
    const auto values = grid_.series(column);
    const int c = column - 1;
    Extremes result{values[begin], values[begin]};
    // Samples outside whole blocks at both ends, then, a level up, blocks outside whole blocks of the
    // level above, until nothing is left between the ends.
    for (; begin < end && begin % kFanout != 0; ++begin) widen(result, {values[begin], values[begin]});
    for (; end > begin && end % kFanout != 0; --end) widen(result, {values[end - 1], values[end - 1]});
    begin >>= kFanoutBits;
    end >>= kFanoutBits;
    for (std::size_t l = 0; begin < end; ++l) {
        const auto& level = levels_[l];
        const bool top = l + 1 == levels_.size();
        while (begin < end && (top || begin % kFanout != 0)) widen(result, level[begin++][c]);
        while (end > begin && end % kFanout != 0) widen(result, level[--end][c]);
        begin >>= kFanoutBits;
        end >>= kFanoutBits;
    }
    return result;
}

std::vector<ColumnSummary> ChartPyramid::columns(int column, double lower, double upper, int pixels) const {
    std::vector<ColumnSummary> summaries;
    if (size_ == 0 || pixels < 1 || !(upper > lower)) return summaries;
    const auto values = grid_.series(column);
    const double width = (upper - lower) / pixels;
    // The first sample at or right of a key, within the samples there are.
    const auto firstFrom = [this](double key) {
        if (!(key > 0)) return std::size_t{0};
        const double sample = std::ceil(key);
        return sample >= static_cast<double>(size_) ? size_ : static_cast<std::size_t>(sample);
    };
    summaries.reserve(static_cast<std::size_t>(pixels));
    std::size_t begin = firstFrom(lower);
    for (int p = 0; p < pixels && begin < size_; ++p) {
        const std::size_t end =
            p + 1 == pixels ? firstFrom(std::nextafter(upper, upper + 1)) : firstFrom(lower + (p + 1) * width);
        if (end > begin) {
            summaries.push_back({begin, end - 1, values[begin], extremes(column, begin, end), values[end - 1]});
            begin = end;
        }
    }
    return summaries;
}

std::size_t ChartPyramid::memoryBytes() const {
    std::size_t bytes = 0;
    for (const auto& level : levels_) bytes += level.size() * sizeof(Block);
    return bytes;
}

}  // namespace vemro
