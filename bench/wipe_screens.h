#pragma once
// Three 800 x 600 32-bit screens of noise, made once, that the transition benchmarks draw between, and
// the two pictures as plain arrays for the floors, which draw a frame of their own and compare it with
// ours after the loop.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "graphics/dibx.h"

namespace kavo::bench {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

struct Screens {
    kavo::TDIBX dest, from, to;
    Screens() {
        std::mt19937 rng(11);
        for (kavo::TDIBX* s : {&dest, &from, &to}) {
            s->SetSize(kWidth, kHeight, 32);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    s->SetPixel(x, y, rng() & 0xFFFFFF);
        }
    }
    uint8_t* Bits(kavo::TDIBX& s) { return s.Image().Bits(); }
    size_t Bytes() { return dest.Image().Size(); }
};

inline Screens& Shared() {
    static Screens s;
    return s;
}

// A floor's pictures and frame on plain arrays laid out as the screens: the last row first, as a
// bottom-up surface keeps it, so that the floor's rows in the order of their addresses are ours too.
struct PlainFrame {
    std::vector<uint32_t> from, to, dest;
    explicit PlainFrame(Screens& s)
        : from(Pixels(s.from)), to(Pixels(s.to)), dest(size_t{kWidth} * kHeight) {}
    static size_t At(int y) { return size_t(kHeight - 1 - y) * kWidth; }
    uint32_t* Row(int y) { return &dest[At(y)]; }
    const uint32_t* From(int y) const { return &from[At(y)]; }
    const uint32_t* To(int y) const { return &to[At(y)]; }
    // Whether ours drew the same frame.
    bool Matches(kavo::TDIBX& ours) const {
        for (int y = 0; y < kHeight; ++y)
            if (std::memcmp(ours.Image().ScanLine(y), &dest[At(y)], kWidth * 4) != 0) return false;
        return true;
    }

private:
    static std::vector<uint32_t> Pixels(kavo::TDIBX& surface) {
        std::vector<uint32_t> pixels(size_t{kWidth} * kHeight);
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(&pixels[At(y)], surface.Image().ScanLine(y), kWidth * 4);
        return pixels;
    }
};

}  // namespace kavo::bench
