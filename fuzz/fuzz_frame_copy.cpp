// The grabber's frame copy on arbitrary sizes and buffers: whole rows only, never outside either buffer,
// and a bitmap reused only at its own size.
#include <cstdint>
#include <cstring>
#include <memory>

#include "media/active_movie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    // Sides up to ±127 × 8: bottom-up, top-down, empty and odd widths alike.
    const int32_t width = static_cast<int8_t>(data[0]) * 8 / 3;
    const int32_t height = static_cast<int8_t>(data[1]) * 8 / 5;
    const size_t length = std::min(size - 4, static_cast<size_t>(data[2]) * 97);
    std::unique_ptr<kavo::TDIBSurface> reuse;
    if (data[3] & 1) {
        reuse = std::make_unique<kavo::TDIBSurface>();
        reuse->SetSize(data[3] & 2 ? std::abs(width) : 7, data[3] & 4 ? std::abs(height) : 5, 24);
    }
    auto bitmap = kavo::TActiveMovie::CopyFrame(data + 4, length, width, height, std::move(reuse));
    if (bitmap) {
        volatile uint8_t sum = 0;
        for (int32_t y = 0; y < bitmap->Height(); ++y)
            for (int32_t x = 0; x < bitmap->Width() * 3; ++x)
                sum = static_cast<uint8_t>(sum + bitmap->ScanLine(y)[x]);
    }
    return 0;
}
