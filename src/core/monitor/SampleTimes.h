// When each sample of the chart was taken, kept in about one byte a sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/monitor/ChunkedArray.h"

namespace vemro {

// The times of samples 0, 1, 2, ... in the order they were taken. Each costs one byte (the seconds since
// the sample before, 0 to 254), one eight-byte start time per 256 samples, and, for a step outside
// 0..254 (a pause in polling, a clock set back), one entry of sixteen bytes.
class SampleTimes {
public:
    // Adds the time of the next sample.
    void append(std::int64_t seconds);

    std::size_t size() const { return steps_.size(); }

    // The time of sample `index`, which must be below size().
    std::int64_t at(std::size_t index) const;

    // The first sample taken at or after `seconds`; size() when there is none. Exact while the times
    // never go back; after a clock set back it is one of the samples at which the times cross `seconds`.
    std::size_t firstAtOrAfter(std::int64_t seconds) const;

    // Bytes the times occupy.
    std::size_t memoryBytes() const;

private:
    static constexpr std::size_t kBlock = 256;
    static constexpr std::uint8_t kLargeStep = 255;

    std::int64_t exceptionalTime(std::size_t index) const;

    ChunkedArray<std::uint8_t, 16> steps_;
    std::vector<std::int64_t> blockStarts_;
    std::vector<std::pair<std::size_t, std::int64_t>> largeSteps_;
    std::int64_t last_ = 0;
};

}  // namespace vemro
