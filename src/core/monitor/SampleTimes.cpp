// The chart's sample times: a byte per step between samples, start times per block, large steps aside.
#include "core/monitor/SampleTimes.h"

#include <algorithm>

namespace vemro {

void SampleTimes::append(std::int64_t seconds) {
    const std::size_t index = steps_.size();
    if (index % kBlock == 0) {
        blockStarts_.push_back(seconds);
        steps_.push_back(0);
    } else if (seconds >= last_ && seconds - last_ < kLargeStep) {
        steps_.push_back(static_cast<std::uint8_t>(seconds - last_));
    } else {
        steps_.push_back(kLargeStep);
        largeSteps_.emplace_back(index, seconds);
    }
    last_ = seconds;
}

std::int64_t SampleTimes::exceptionalTime(std::size_t index) const {
    const auto it = std::lower_bound(largeSteps_.begin(), largeSteps_.end(), index,
                                     [](const auto& entry, std::size_t i) { return entry.first < i; });
    return it->second;
}

std::int64_t SampleTimes::at(std::size_t index) const {
    const std::size_t block = index / kBlock;
    std::int64_t time = blockStarts_[block];
    for (std::size_t i = block * kBlock + 1; i <= index; ++i) {
        const std::uint8_t step = steps_[i];
        time = step == kLargeStep ? exceptionalTime(i) : time + step;
    }
    return time;
}

std::size_t SampleTimes::firstAtOrAfter(std::int64_t seconds) const {
    // The blocks that start before `seconds` end with the last one, which holds the answer unless its
    // samples are all earlier; then the answer is the next block's first sample.
    const auto later = std::lower_bound(blockStarts_.begin(), blockStarts_.end(), seconds);
    const std::size_t nextBlock = static_cast<std::size_t>(later - blockStarts_.begin());
    if (nextBlock == 0) return 0;
    const std::size_t begin = (nextBlock - 1) * kBlock;
    const std::size_t end = std::min(nextBlock * kBlock, size());
    std::int64_t time = blockStarts_[nextBlock - 1];
    for (std::size_t i = begin + 1; i < end; ++i) {
        const std::uint8_t step = steps_[i];
        time = step == kLargeStep ? exceptionalTime(i) : time + step;
        if (time >= seconds) return i;
    }
    return end;
}

std::size_t SampleTimes::memoryBytes() const {
    return steps_.size() * sizeof(std::uint8_t) + blockStarts_.size() * sizeof(std::int64_t) +
           largeSteps_.size() * sizeof(largeSteps_[0]);
}

}  // namespace vemro
