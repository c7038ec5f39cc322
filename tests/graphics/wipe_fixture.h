#pragma once
// Three surfaces of one size and depth for transitions (the screen, the old and the new picture), a mask
// kind that draws a known mask, and the composition rules written out per pixel.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "graphics/dibx.h"
#include "graphics/wipe_mask.h"
#include "tests/graphics/surface_test_util.h"

namespace kavo::test {

struct WipeSurfaces {
    WipeSurfaces(int32_t bits, int32_t width, int32_t height, uint32_t fromFill = 0, uint32_t toFill = 0)
        : dest(MakeSurface(bits, width, height)),
          from(MakeSurface(bits, width, height, fromFill)),
          to(MakeSurface(bits, width, height, toFill)) {}

    // Pixel values valid at the depth, from a fixed sequence.
    void Randomize(uint32_t seed) {
        const int32_t bits = from->GetBitCount();
        const uint32_t valid = bits == 15 ? 0x7FFF : bits == 16 ? 0xFFFF : 0xFFFFFFFF;
        uint32_t state = seed * 2654435761u + 1;
        auto next = [&] {
            state = state * 1664525u + 1013904223u;
            return (state >> 8 | state << 24) & valid;
        };
        for (TDIBX* s : {dest.get(), from.get(), to.get()})
            for (int32_t y = 0; y < s->GetHeight(); ++y)
                for (int32_t x = 0; x < s->GetWidth(); ++x)
                    s->SetPixel(x, y, next());
    }

    std::unique_ptr<TDIBX> dest, from, to;
};

// A mask kind whose step value is 1000 × e div T and whose mask holds (x + 64 y) mod 256, or with
// binary set 255 where that is 128 or more and 0 elsewhere.
class TestMaskWipe : public TWipeMask {
public:
    using TWipeMask::TWipeMask;

    static uint32_t Value(int32_t x, int32_t y, bool binary) {
        const uint32_t v = static_cast<uint32_t>(x + 64 * y) & 255;
        return binary ? (v >= 128 ? 255 : 0) : v;
    }

    int32_t maskHeight = 0;
    bool binary = false;
    int draws = 0;

protected:
    int32_t GetMaskHeight() override { return maskHeight > 0 ? maskHeight : TWipeMask::GetMaskHeight(); }
    bool DrawMaskStep() override {
        if (!NewStep(Scaled(1000))) return false;
        ++draws;
        BinaryMask = binary;
        for (int32_t y = 0; y < Mask().GetHeight(); ++y)
            for (int32_t x = 0; x < Mask().GetWidth(); ++x)
                Mask().SetPixel(x, y, Value(x, y, binary));
        return true;
    }
};

// One composed pixel. The vector path (15/16 and 32 bits with UseMMX) weights the to-picture by m: at
// 32 bits all four bytes, at 15/16 bits blue and green under their masks and red halved (its lowest bit
// comes out 0). The per-pixel path blends the three channels under their masks (a 32-bit pixel loses its
// top byte). Both copy where m is 0 or 255.
inline uint32_t ExpectedComposition(int32_t bits, bool mmx, uint32_t from, uint32_t to, uint32_t m) {
    if (m == 0) return from;
    if (m == 255) return to;
    const uint32_t r = bits == 15 ? 0x7C00 : bits == 16 ? 0xF800 : 0xFF0000;
    const uint32_t g = bits == 15 ? 0x03E0 : bits == 16 ? 0x07E0 : 0x00FF00;
    const uint32_t b = bits == 32 ? 0x0000FF : 0x1F;
    auto mix = [&](uint32_t c) { return (((to & c) * m + (from & c) * (255 - m)) >> 8) & c; };
    if (mmx && bits == 32) {
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t f = (from >> shift) & 255, t = (to >> shift) & 255;
            out |= ((t * m + f * (255 - m)) >> 8) << shift;
        }
        return out;
    }
    if (mmx) {
        const uint32_t half = r >> 1;
        const uint32_t red = (((((to & r) >> 1) * m + ((from & r) >> 1) * (255 - m)) >> 8) & half) << 1;
        return red | mix(g) | mix(b);
    }
    return mix(r) | mix(g) | mix(b);
}

// A kind of the given class over fresh surfaces, with its parameters, direction and mask file set as the
// caller's contract has them, and prepared.
template <typename Kind>
struct PreparedWipe {
    PreparedWipe(int32_t width, int32_t height, std::optional<int32_t> p0, std::optional<int32_t> p1,
                 bool reverse = false, std::string maskFile = {}, int32_t bits = 32)
        : s(bits, width, height), wipe(*s.dest, *s.from, *s.to) {
        wipe.SetReverse(reverse);
        if (p0) wipe.SetParam(0, *p0);
        if (p1) wipe.SetParam(1, *p1);
        if (!maskFile.empty()) wipe.SetMaskFile(maskFile);
        wipe.Prepare();
    }
    // Steps at elapsed e of total t.
    void At(int32_t e, int32_t t) {
        wipe.TotalTime = t;
        wipe.ElapsedTime = e;
        wipe.Step();
    }
    uint32_t M(int32_t x, int32_t y = 0) { return wipe.Mask().GetPixel(x, y); }
    uint32_t D(int32_t x, int32_t y = 0) { return s.dest->GetPixel(x, y); }

    WipeSurfaces s;
    Kind wipe;
};

}  // namespace kavo::test
