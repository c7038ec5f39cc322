#pragma once
// The regions that floating images of one page take from the rows beside them.
#include <cstdint>
#include <vector>

#include "graphics/geometry.h"

namespace kavo {

struct TFreeSpan {
    int32_t left = 0;
    int32_t right = 0;
};

class TWdClipList {
public:
    explicit TWdClipList(int32_t width) : width_(width) {}

    // Registers a float at the edge of the span free at y and returns its rectangle.
    TRect AddFloat(int32_t y, int32_t width, int32_t height, bool right);
    // The part of a row at y that no float covers.
    TFreeSpan FreeSpan(int32_t y) const;
    void Clear();

private:
    enum : uint8_t { kSideLeft = 0, kSideRight = 1 };

    std::vector<uint8_t> sides_;
    int32_t width_;
    std::vector<TRect> rects_;
};

}  // namespace kavo
