#pragma once
// The program's own reproducible generator with a draw-without-repetition pool. Archives, layered
// images and the dither transition store data in orders drawn from it, so its step and the archive
// seed are part of those file formats: never change them.
#include <cstdint>
#include <vector>

namespace kavo {

// Seed of the name and offset scrambling streams of archives of version 100 and above.
inline constexpr int32_t kArchiveSeed = 0x4B56A3C5;

class TQrRandom {
public:
    explicit TQrRandom(int32_t parameter) : parameter_(parameter) {}

    // One step: state := Mix(state + parameter * 0x9E3779B9), wrapping 32-bit arithmetic, where Mix is
    // x ^= x >> 16; x *= 0x85EBCA6B; x ^= x >> 13; x *= 0xC2B2AE35; x ^= x >> 16. Mix(0) is 0, so the
    // parameter 0 keeps the state at 0.
    int32_t Next();

    // The pool becomes 0, 1, ..., n - 1. A negative n raises EKavoError.
    void FillPool(int32_t n);
    // Advances as Next does and removes and returns the remaining entry at index
    // (unsigned state) mod (remaining count), the remaining entries kept in ascending order.
    // An empty pool raises EKavoError and leaves the state alone.
    int32_t Draw();

    int32_t Parameter() const { return parameter_; }
    int32_t State() const { return state_; }
    int32_t PoolSize() const { return poolSize_; }
    int32_t PoolCount() const { return remaining_; }

private:
    int32_t parameter_;
    int32_t state_ = 0;
    int32_t poolSize_ = 0;
    int32_t remaining_ = 0;
    // Presence counts as a Fenwick tree (1-based), so that the k-th remaining entry is found in
    // logarithmic time: layered images draw once per row or tile.
    std::vector<int32_t> tree_;
    uint32_t topBit_ = 0;
};

}  // namespace kavo
