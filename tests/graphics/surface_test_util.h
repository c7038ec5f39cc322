#pragma once
// Small helpers for the surface tests: surfaces from rows of pixel values, and the path switch.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "graphics/dibx.h"

namespace kavo::test {

// Sets UseMMX for one scope.
class ScopedMMX {
public:
    explicit ScopedMMX(bool on) : saved_(UseMMX) { UseMMX = on; }
    ~ScopedMMX() { UseMMX = saved_; }

private:
    bool saved_;
};

inline std::unique_ptr<TDIBX> MakeSurface(int32_t bits, int32_t width, int32_t height, uint32_t fill = 0) {
    auto s = std::make_unique<TDIBX>();
    s->SetSize(width, height, bits);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            s->SetPixel(x, y, fill);
    return s;
}

// A one-row surface holding the values.
inline std::unique_ptr<TDIBX> MakeRow(int32_t bits, std::initializer_list<uint32_t> values) {
    auto s = MakeSurface(bits, static_cast<int32_t>(values.size()), 1);
    int32_t x = 0;
    for (uint32_t v : values)
        s->SetPixel(x++, 0, v);
    return s;
}

inline std::vector<uint32_t> RowOf(TCustomDIBX& s, int32_t y = 0) {
    std::vector<uint32_t> out;
    for (int32_t x = 0; x < s.GetWidth(); ++x)
        out.push_back(s.GetPixel(x, y));
    return out;
}

}  // namespace kavo::test
