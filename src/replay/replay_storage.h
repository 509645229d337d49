#pragma once
// Compact storage of a recording. A race of ten cars over twenty laps records hundreds of
// thousands of poses, so a pose keeps its position exactly and its rotation quantised:
// the car's rotation to 16 bits a component (well under a hundredth of a degree), a
// wheel's to the three smallest components in 10 bits each (under a tenth of a degree).
// Records go into fixed-size chunks, so the memory grows by one chunk at a time and is
// never copied when it grows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"

namespace replay {

// Rotation in four 16-bit components.
struct PackedRotation {
    std::array<int16_t, 4> q{0, 0, 0, 32767};
};
PackedRotation PackRotation(engine::Quaternion q);
engine::Quaternion UnpackRotation(const PackedRotation& p);

// Rotation in 32 bits: index of the largest component (2 bits) and the other three.
uint32_t PackRotation32(engine::Quaternion q);
engine::Quaternion UnpackRotation32(uint32_t bits);

// An append-only list in chunks of kChunk records.
template <class T>
class ChunkedList {
public:
    static constexpr size_t kChunk = 4096;

    void push_back(const T& v) {
        if (size_ == chunks_.size() * kChunk) chunks_.push_back(std::make_unique<std::array<T, kChunk>>());
        (*chunks_[size_ / kChunk])[size_ % kChunk] = v;
        ++size_;
    }
    const T& operator[](size_t i) const { return (*chunks_[i / kChunk])[i % kChunk]; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() {
        chunks_.clear();
        size_ = 0;
    }
    // Bytes held by the records (whole chunks).
    size_t bytes() const { return chunks_.size() * sizeof(std::array<T, kChunk>); }

    ChunkedList() = default;
    ChunkedList(ChunkedList&&) noexcept = default;
    ChunkedList& operator=(ChunkedList&&) noexcept = default;
    ChunkedList(const ChunkedList& o) { *this = o; }
    ChunkedList& operator=(const ChunkedList& o) {
        if (this == &o) return *this;
        clear();
        for (size_t i = 0; i < o.size(); ++i) push_back(o[i]);
        return *this;
    }

private:
    std::vector<std::unique_ptr<std::array<T, kChunk>>> chunks_;
    size_t size_ = 0;
};

}  // namespace replay
