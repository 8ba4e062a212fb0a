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

// Neutral start for widen: any real value replaces both ends. It is also the only pair here with
// min above max, which is how columns recognises a run of gaps.
constexpr Extremes kNoValue{INT16_MAX, INT16_MIN};

Extremes extremesOf(std::optional<std::int16_t> value) { return value ? Extremes{*value, *value} : kNoValue; }

// A grid's rows: values without gaps.
class GridRows : public PyramidRows {
public:
    explicit GridRows(const ChartGrid& grid) : grid_(grid) {}
    std::size_t rowCount() const override { return grid_.rowCount(); }
    // Unchecked: the column must be within 1..kColumnCount and the sample below rowCount().
    std::optional<std::int16_t> value(int column, std::size_t sample) const override {
        return grid_.series(column)[sample];
    }

private:
    const ChartGrid& grid_;
};

}  // namespace

// ownRows_ is declared before rows_, so the adapter exists by the time rows_ is bound to it.
ChartPyramid::ChartPyramid(const ChartGrid& grid) : ownRows_(std::make_unique<GridRows>(grid)), rows_(*ownRows_) {}

void ChartPyramid::update() {
    if (rows_.rowCount() < size_) {
        levels_.clear();
        size_ = 0;
    }
    while (size_ < rows_.rowCount()) add(size_++);
}

// Samples must arrive in order without skips, so that at each level the block is either the last
// one or the next new one.
void ChartPyramid::add(std::size_t sample) {
    Block values{};
    for (int c = 0; c < ChartGrid::kColumnCount; ++c) values[c] = extremesOf(rows_.value(c + 1, sample));
    if (levels_.empty()) levels_.emplace_back();
    for (std::size_t l = 0; l < levels_.size(); ++l) {
        // Sample 130 falls into block 2 of level 0 (130 >> 6) and block 0 of level 1 (130 >> 12).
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
        // Copied before emplace_back, which may move the levels and leave the reference `level`
        // dangling.
        Block top = level[0];
        for (int c = 0; c < ChartGrid::kColumnCount; ++c) widen(top[c], level[1][c]);
        levels_.emplace_back().push_back(top);
    }
}

Extremes ChartPyramid::extremes(int column, std::size_t begin, std::size_t end) const {
    const int c = column - 1;
    Extremes result = kNoValue;
    // Samples outside whole blocks at both ends, then, a level up, blocks outside whole blocks of the
    // level above, until nothing is left between the ends.
    for (; begin < end && begin % kFanout != 0; ++begin) widen(result, extremesOf(rows_.value(column, begin)));
    // For [60, 200), samples 60 to 63 and 192 to 199 are read singly; the shifts then leave blocks
    // 1 and 2 of level 0.
    for (; end > begin && end % kFanout != 0; --end) widen(result, extremesOf(rows_.value(column, end - 1)));
    begin >>= kFanoutBits;
    end >>= kFanoutBits;
    for (std::size_t l = 0; begin < end; ++l) {
        const auto& level = levels_[l];
        // With no level above to hand over to, the top level takes everything left, even block 0,
        // whose index is a multiple of kFanout.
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
    // Written as a negation so that a NaN bound also gives an empty result.
    if (size_ == 0 || pixels < 1 || !(upper > lower)) return summaries;
    const double width = (upper - lower) / pixels;
    // The first sample at or right of a key, within the samples there are.
    const auto firstFrom = [this](double key) {
        if (!(key > 0)) return std::size_t{0};
        const double sample = std::ceil(key);
        // Compared as double first, because converting a key too large for size_t is undefined.
        return sample >= static_cast<double>(size_) ? size_ : static_cast<std::size_t>(sample);
    };
    summaries.reserve(static_cast<std::size_t>(pixels));
    std::size_t begin = firstFrom(lower);
    for (int p = 0; p < pixels && begin < size_; ++p) {
        // Columns are half-open, except that the last includes a sample exactly at `upper`: 0 to
        // 10 in 5 pixels gives samples 0-1, 2-3, 4-5, 6-7 and 8-10.
        const std::size_t end =
            p + 1 == pixels ? firstFrom(std::nextafter(upper, upper + 1)) : firstFrom(lower + (p + 1) * width);
        if (end > begin) {
            const Extremes e = extremes(column, begin, end);
            // At least one value exists here, so both searches past gaps stop within the column.
            if (e.min <= e.max) {
                std::size_t first = begin;
                std::size_t last = end - 1;
                while (!rows_.value(column, first)) ++first;
                while (!rows_.value(column, last)) --last;
                summaries.push_back({first, last, *rows_.value(column, first), e, *rows_.value(column, last)});
            }
            begin = end;
        }
    }
    return summaries;
}

std::size_t ChartPyramid::memoryBytes() const {
    std::size_t bytes = 0;
    // Counts blocks in use, not the unused rest of each level's last chunk.
    for (const auto& level : levels_) bytes += level.size() * sizeof(Block);
    return bytes;
}

}  // namespace vemro
