// TDIB's box blur: each pixel becomes the rounded average of the pixels of the (2r + 1) x (2r + 1)
// window around it that lie inside the picture. Running sums, first along the rows, then down the
// columns; 16-bit pixels are blurred per channel under the pixel-format record, 24 and 32-bit pixels per
// colour byte (the fourth byte of a 32-bit pixel is kept).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/dib.h"
#include "graphics/pixel_access.h"

namespace kavo {
namespace {

struct Channel {
    uint32_t shift, max;
};

}  // namespace

void TDIB::Blur(int32_t radius) {
    if (radius <= 0 || Empty() || (bitCount_ != 16 && bitCount_ != 24 && bitCount_ != 32)) return;
    const int32_t width = width_, height = height_;
    const int64_t r = radius;
    Channel channels[3];
    if (bitCount_ == 16) {
        channels[0] = {static_cast<uint32_t>(format_.BShift()), (1u << format_.BBitCount) - 1};
        channels[1] = {static_cast<uint32_t>(format_.GShift()), (1u << format_.GBitCount) - 1};
        channels[2] = {static_cast<uint32_t>(format_.RShift()), (1u << format_.RBitCount) - 1};
    } else {
        channels[0] = {0, 255};
        channels[1] = {8, 255};
        channels[2] = {16, 255};
    }
    const int32_t bytes = bitCount_ / 8;
    auto read = [&](const uint8_t* row, int32_t x) -> uint32_t {
        const uint8_t* p = row + static_cast<ptrdiff_t>(x) * bytes;
        return bytes == 2 ? *Pixels16(p) : bytes == 3 ? Load24(p) : *Pixels32(p);
    };
    auto span = [](int64_t i, int64_t radius, int64_t count) {
        return std::min(i + radius, count - 1) - std::max<int64_t>(i - radius, 0) + 1;
    };

    // Sums along the rows, three per pixel.
    const size_t stride = static_cast<size_t>(width) * 3;
    std::vector<uint32_t> rowSums(stride * static_cast<size_t>(height));
    std::vector<uint32_t> values(stride);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = ScanLine(y);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = read(row, x);
            for (int c = 0; c < 3; ++c)
                values[static_cast<size_t>(x) * 3 + c] = (v >> channels[c].shift) & channels[c].max;
        }
        uint32_t* sums = rowSums.data() + stride * static_cast<size_t>(y);
        for (int c = 0; c < 3; ++c) {
            uint32_t sum = 0;
            for (int64_t x = 0; x <= std::min<int64_t>(r, width - 1); ++x)
                sum += values[static_cast<size_t>(x) * 3 + c];
            for (int64_t x = 0; x < width; ++x) {
                sums[x * 3 + c] = sum;
                if (x + r + 1 < width) sum += values[static_cast<size_t>(x + r + 1) * 3 + c];
                if (x - r >= 0) sum -= values[static_cast<size_t>(x - r) * 3 + c];
            }
        }
    }

    // Down the columns: a running sum per column and channel over the rows of the window.
    std::vector<uint64_t> columns(stride, 0);
    for (int64_t y = 0; y <= std::min<int64_t>(r, height - 1); ++y)
        for (size_t i = 0; i < stride; ++i)
            columns[i] += rowSums[stride * static_cast<size_t>(y) + i];
    for (int64_t y = 0; y < height; ++y) {
        uint8_t* row = ScanLine(static_cast<int32_t>(y));
        const int64_t rowsIn = span(y, r, height);
        for (int32_t x = 0; x < width; ++x) {
            const uint64_t count = static_cast<uint64_t>(rowsIn * span(x, r, width));
            uint8_t* p = row + static_cast<ptrdiff_t>(x) * bytes;
            uint32_t v = bytes == 2 ? *Pixels16(p) : bytes == 3 ? Load24(p) : *Pixels32(p);
            for (int c = 0; c < 3; ++c) {
                const auto mean =
                    static_cast<uint32_t>((columns[static_cast<size_t>(x) * 3 + c] + count / 2) / count);
                v = (v & ~(channels[c].max << channels[c].shift)) | mean << channels[c].shift;
            }
            if (bytes == 2)
                *Pixels16(p) = static_cast<uint16_t>(v);
            else if (bytes == 3)
                Store24(p, v);
            else
                *Pixels32(p) = v;
        }
        if (y + r + 1 < height)
            for (size_t i = 0; i < stride; ++i)
                columns[i] += rowSums[stride * static_cast<size_t>(y + r + 1) + i];
        if (y - r >= 0)
            for (size_t i = 0; i < stride; ++i)
                columns[i] -= rowSums[stride * static_cast<size_t>(y - r) + i];
    }
}

}  // namespace kavo
