#pragma once
// Three 800 x 600 32-bit screens of noise, made once, that the transition benchmarks draw between.
#include <cstddef>
#include <cstdint>
#include <random>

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

}  // namespace kavo::bench
