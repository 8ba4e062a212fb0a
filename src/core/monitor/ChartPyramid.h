// Minimum and maximum of each chart series over any run of samples, from a pyramid of block extremes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/monitor/ChartGrid.h"
#include "core/monitor/ChunkedArray.h"

namespace vemro {

struct Extremes {
    std::int16_t min;
    std::int16_t max;
    bool operator==(const Extremes&) const = default;
};

// The samples that fall into one pixel column of a view: their index range and, of one series, the
// first, lowest, highest and last value.
struct ColumnSummary {
    std::size_t firstSample;
    std::size_t lastSample;
    std::int16_t first;
    Extremes extremes;
    std::int16_t last;
    bool operator==(const ColumnSummary&) const = default;
};

// The samples a pyramid summarises: per column (1..kColumnCount) a 16-bit value, or a gap.
class PyramidRows {
public:
    virtual ~PyramidRows() = default;
    virtual std::size_t rowCount() const = 0;
    virtual std::optional<std::int16_t> value(int column, std::size_t sample) const = 0;
};

// Over the rows of a ChartGrid (sample i is row i + 1) or of other PyramidRows, blocks of 64 samples, of
// 64 such blocks, and so on, each keep the minimum and maximum of every series: about 0.2 bytes a sample.
// The rows stay the only store of the values themselves; the pyramid must not outlive them. Gaps are
// left out: a run of gaps only has the extremes {INT16_MAX, INT16_MIN}.
class ChartPyramid {
public:
    explicit ChartPyramid(const ChartGrid& grid);
    explicit ChartPyramid(const PyramidRows& rows) : rows_(rows) {}

    // Takes in the rows the grid gained since the last call, as they are now; call it after each
    // complete row. A grid that lost rows (its data replaced) is taken in afresh.
    void update();

    // Samples taken in.
    std::size_t size() const { return size_; }

    // Minimum and maximum of `column` (1..kColumnCount) over samples [begin, end); requires begin < end <= size().
    Extremes extremes(int column, std::size_t begin, std::size_t end) const;

    // The view from key `lower` to key `upper` (sample numbers, sample i at key i) cut into `pixels`
    // equal columns; one summary for each column that holds a value, left to right, its first and last
    // the first and last value there.
    std::vector<ColumnSummary> columns(int column, double lower, double upper, int pixels) const;

    // Bytes the block extremes occupy.
    std::size_t memoryBytes() const;

private:
    static constexpr unsigned kFanoutBits = 6;
    static constexpr std::size_t kFanout = std::size_t{1} << kFanoutBits;
    using Block = std::array<Extremes, ChartGrid::kColumnCount>;

    void add(std::size_t sample);

    std::unique_ptr<PyramidRows> ownRows_;
    const PyramidRows& rows_;
    std::size_t size_ = 0;
    // levels_[l][j] covers samples [j * 64^(l+1), (j + 1) * 64^(l+1)); the top level holds one block.
    std::vector<ChunkedArray<Block, 12>> levels_;
};

}  // namespace vemro
