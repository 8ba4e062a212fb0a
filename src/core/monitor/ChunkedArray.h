// A growing array in fixed-size chunks: what it holds never moves, and growth leaves no freed copies behind.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace vemro {

// Elements are appended at the end and read by index. Each chunk holds 2^ChunkBits elements and is
// allocated when the first of them is appended, so memory follows the size in steps of one chunk, and
// only the pages written into the last chunk are resident.
template <typename T, unsigned ChunkBits>
class ChunkedArray {
public:
    static constexpr std::size_t kChunk = std::size_t{1} << ChunkBits;

    void push_back(T value) {
        if (size_ % kChunk == 0) chunks_.push_back(std::make_unique_for_overwrite<T[]>(kChunk));
        chunks_.back()[size_ % kChunk] = value;
        ++size_;
    }
    // Appends every element of `other`, a chunk's worth at a time.
    void append(const ChunkedArray& other) {
        std::size_t from = 0;
        while (from < other.size_) {
            if (size_ % kChunk == 0) chunks_.push_back(std::make_unique_for_overwrite<T[]>(kChunk));
            const std::size_t count = std::min({kChunk - size_ % kChunk, kChunk - from % kChunk, other.size_ - from});
            std::copy_n(&other[from], count, &chunks_.back()[size_ % kChunk]);
            from += count;
            size_ += count;
        }
    }
    T& operator[](std::size_t i) { return chunks_[i >> ChunkBits][i % kChunk]; }
    const T& operator[](std::size_t i) const { return chunks_[i >> ChunkBits][i % kChunk]; }
    T& back() { return (*this)[size_ - 1]; }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() {
        chunks_.clear();
        size_ = 0;
    }

private:
    std::vector<std::unique_ptr<T[]>> chunks_;
    std::size_t size_ = 0;
};

}  // namespace vemro
