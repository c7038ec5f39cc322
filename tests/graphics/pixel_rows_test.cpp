// The fast 32-bit rows against their plain forms, on random rows of every length up to a few vectors,
// with the mask values, weights and pixel coincidences that take the special branches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "graphics/pixel_rows.h"
#include "graphics/pixel_rows_ref.h"

namespace kavo {
namespace {

struct RowCase {
    std::vector<uint32_t> d, s;
    std::vector<uint8_t> m;
};

// Rows where destination equals source, source equals the key, and mask runs of 0 and 255 all occur.
RowCase MakeCase(std::mt19937& rng, int n, uint32_t key) {
    RowCase c;
    std::uniform_int_distribution<uint32_t> any;
    for (int i = 0; i < n; ++i) {
        uint32_t s = rng() % 5 == 0 ? key : any(rng);
        uint32_t d = rng() % 5 == 0 ? s : any(rng);
        c.s.push_back(s);
        c.d.push_back(d);
    }
    // Whole groups of four, or now and then of 32 (an AVX2 row's run), of 0, of 255, or mixed values.
    int run = static_cast<int>(rng() % 3);
    bool longRun = false;
    for (int i = 0; i < n; ++i) {
        if (i % 32 == 0) longRun = rng() % 3 == 0;
        if (i % (longRun ? 32 : 4) == 0) run = static_cast<int>(rng() % 3);
        uint8_t mixed = static_cast<uint8_t>(rng() % 4 == 0 ? (rng() % 2 ? 0 : 255) : rng());
        c.m.push_back(run == 0 ? 0 : run == 1 ? 255 : mixed);
    }
    return c;
}

using P = Pixel32*;
using CP = const Pixel32*;
using M = const uint8_t*;
// Plain words in the signature: a template argument drops the aliasing attribute of Pixel32.
using RowFn = std::function<void(uint32_t*, const uint32_t*, M, int, uint32_t, uint32_t)>;

// A transition row from the old row d and the new row s into a row of its own, then back into d.
template <typename Row>
void Apart(Row row, uint32_t* d, const uint32_t* s, M m, int n) {
    const std::vector<uint32_t> from(d, d + n);
    std::vector<uint32_t> out(static_cast<size_t>(n));
    row(out.data(), from.data(), s, m, n);
    std::copy(out.begin(), out.end(), d);
}

// Each fast row beside its plain form, called as (destination, source, mask, n, weight, key).
struct RowPair {
    const char* name;
    RowFn fast, ref;
};

const std::vector<RowPair>& Rows() {
    static const std::vector<RowPair> rows = {
        {"Blend32 keyed",
         [](P d, CP s, M, int n, uint32_t w, uint32_t k) { rows::Blend32(d, s, n, w, true, k); },
         [](P d, CP s, M, int n, uint32_t w, uint32_t k) { rows_ref::Blend32(d, s, n, w, true, k); }},
        {"Blend32", [](P d, CP s, M, int n, uint32_t w, uint32_t k) { rows::Blend32(d, s, n, w, false, k); },
         [](P d, CP s, M, int n, uint32_t w, uint32_t k) { rows_ref::Blend32(d, s, n, w, false, k); }},
        {"Mask32", [](P d, CP s, M m, int n, uint32_t, uint32_t) { rows::Mask32(d, s, m, n); },
         [](P d, CP s, M m, int n, uint32_t, uint32_t) { rows_ref::Mask32(d, s, m, n); }},
        {"MaskAlpha32", [](P d, CP s, M m, int n, uint32_t w, uint32_t) { rows::MaskAlpha32(d, s, m, n, w); },
         [](P d, CP s, M m, int n, uint32_t w, uint32_t) { rows_ref::MaskAlpha32(d, s, m, n, w); }},
        {"Add32", [](P d, CP s, M, int n, uint32_t w, uint32_t k) { rows::Add32(d, s, n, w, k); },
         [](P d, CP s, M, int n, uint32_t w, uint32_t k) { rows_ref::Add32(d, s, n, w, k); }},
        {"AddMask32", [](P d, CP s, M m, int n, uint32_t w, uint32_t) { rows::AddMask32(d, s, m, n, w); },
         [](P d, CP s, M m, int n, uint32_t w, uint32_t) { rows_ref::AddMask32(d, s, m, n, w); }},
        // The colour is taken from the first source pixel, so that destinations equal to it occur.
        {"MaskColor32",
         [](P d, CP s, M m, int n, uint32_t w, uint32_t) { rows::MaskColor32(d, m, n, n ? s[0] : 0, w); },
         [](P d, CP s, M m, int n, uint32_t w, uint32_t) {
             rows_ref::MaskColor32(d, m, n, n ? s[0] : 0, w);
         }},
        {"MaskColor32Narrow",
         [](P d, CP s, M m, int n, uint32_t w, uint32_t) {
             rows::MaskColor32Narrow(d, m, n, n ? s[0] : 0, w);
         },
         [](P d, CP s, M m, int n, uint32_t w, uint32_t) {
             rows_ref::MaskColor32(d, m, n, n ? s[0] : 0, w);
         }},
        {"FillAlpha32",
         [](P d, CP s, M, int n, uint32_t w, uint32_t) { rows::FillAlpha32(d, n, n ? s[0] : 0, w); },
         [](P d, CP s, M, int n, uint32_t w, uint32_t) { rows_ref::FillAlpha32(d, n, n ? s[0] : 0, w); }},
        {"FillAdd32", [](P d, CP, M, int n, uint32_t, uint32_t k) { rows::FillAdd32(d, n, k); },
         [](P d, CP, M, int n, uint32_t, uint32_t k) { rows_ref::FillAdd32(d, n, k); }},
        {"FillSub32", [](P d, CP, M, int n, uint32_t, uint32_t k) { rows::FillSub32(d, n, k); },
         [](P d, CP, M, int n, uint32_t, uint32_t k) { rows_ref::FillSub32(d, n, k); }},
        {"CopyKeyed32", [](P d, CP s, M, int n, uint32_t, uint32_t k) { rows::CopyKeyed32(d, s, n, k); },
         [](P d, CP s, M, int n, uint32_t, uint32_t k) { rows_ref::CopyKeyed32(d, s, n, k); }},
        {"MaskCopy32", [](P d, CP s, M m, int n, uint32_t, uint32_t) { rows::MaskCopy32(d, s, m, n); },
         [](P d, CP s, M m, int n, uint32_t, uint32_t) { rows_ref::MaskCopy32(d, s, m, n); }},
        {"MaskBlend32", [](P d, CP s, M m, int n, uint32_t w, uint32_t) { rows::MaskBlend32(d, s, m, n, w); },
         [](P d, CP s, M m, int n, uint32_t w, uint32_t) { rows_ref::MaskBlend32(d, s, m, n, w); }},
        // Factors one above the weights, so that 256 (the whole source) is among them.
        {"AddUnkeyed32",
         [](P d, CP s, M, int n, uint32_t w, uint32_t) { rows::AddUnkeyed32(d, s, n, w + 1); },
         [](P d, CP s, M, int n, uint32_t w, uint32_t) { rows_ref::AddUnkeyed32(d, s, n, w + 1); }},
        // A transition frame: the old row is the destination as given, the new row the source.
        {"Compose32", [](P d, CP s, M m, int n, uint32_t, uint32_t) { rows::Compose32(d, d, s, m, n); },
         [](P d, CP s, M m, int n, uint32_t, uint32_t) { rows_ref::Compose32(d, d, s, m, n); }},
        {"Select32", [](P d, CP s, M m, int n, uint32_t, uint32_t) { rows::Select32(d, d, s, m, n); },
         [](P d, CP s, M m, int n, uint32_t, uint32_t) { rows_ref::Select32(d, d, s, m, n); }},
        // As a transition draws it, into a screen row of its own: rows that overlap take the plain forms.
        {"Compose32 apart",
         [](P d, CP s, M m, int n, uint32_t, uint32_t) { Apart(rows::Compose32, d, s, m, n); },
         [](P d, CP s, M m, int n, uint32_t, uint32_t) { Apart(rows_ref::Compose32, d, s, m, n); }},
        {"Select32 apart",
         [](P d, CP s, M m, int n, uint32_t, uint32_t) { Apart(rows::Select32, d, s, m, n); },
         [](P d, CP s, M m, int n, uint32_t, uint32_t) { Apart(rows_ref::Select32, d, s, m, n); }},
    };
    return rows;
}

const uint32_t kWeights[] = {0, 1, 127, 128, 200, 254, 255};

TEST(PixelRows, FastRowsGiveThePlainResults) {
    for (const RowPair& row : Rows()) {
        std::mt19937 rng(1234);
        // Past 64 pixels: the AVX2 rows take eight at a step and look at 32 mask bytes at once.
        for (int n = 0; n <= 70; ++n) {
            for (uint32_t w : kWeights) {
                for (int round = 0; round < 4; ++round) {
                    const uint32_t key = rng();
                    RowCase c = MakeCase(rng, n, key);
                    std::vector<uint32_t> a = c.d, b = c.d;
                    row.fast(a.data(), c.s.data(), c.m.data(), n, w, key);
                    row.ref(b.data(), c.s.data(), c.m.data(), n, w, key);
                    ASSERT_EQ(a, b) << row.name << " n=" << n << " w=" << w;
                }
            }
        }
    }
}

// A row drawn onto itself, moved along by less than a vector or by more, either way: each pixel reads
// its source as the pixels before it have left it, as the plain forms do one pixel at a time.
TEST(PixelRows, RowsOverTheirOwnSourceGiveThePlainResults) {
    std::mt19937 rng(42);
    const int n = 70, room = 12;
    for (const RowPair& row : Rows()) {
        for (int shift = -room; shift <= room; ++shift) {
            for (uint32_t w : {128u, 255u}) {
                // Few distinct values, so that equal pixels and the key meet often.
                const uint32_t key = rng();
                RowCase c = MakeCase(rng, n + 2 * room, key);
                for (uint32_t& v : c.d)
                    v = rng() % 3 == 0 ? key : c.s[rng() % 4];
                std::vector<uint32_t> a = c.d, b = c.d;
                row.fast(a.data() + room + shift, a.data() + room, c.m.data(), n, w, key);
                row.ref(b.data() + room + shift, b.data() + room, c.m.data(), n, w, key);
                ASSERT_EQ(a, b) << row.name << " shift=" << shift << " w=" << w;
            }
        }
    }
}

// Label rows: coverage with empty runs long enough to pass over whole vectors, at every alignment.
TEST(PixelRows, ColourRowsOverEmptyRunsGiveThePlainResults) {
    std::mt19937 rng(99);
    const uint32_t colour = 0x00FFFFFF;
    for (int n = 0; n <= 100; ++n) {
        for (uint32_t a : {1u, 128u, 254u, 255u}) {
            std::vector<uint8_t> m;
            while (static_cast<int>(m.size()) < n) {
                const bool empty = rng() % 2 == 0;
                for (int k = 1 + static_cast<int>(rng() % 40); k > 0 && static_cast<int>(m.size()) < n; --k)
                    m.push_back(empty ? 0 : static_cast<uint8_t>(rng() % 3 == 0 ? 255 : rng()));
            }
            std::vector<uint32_t> d;
            for (int i = 0; i < n; ++i)
                d.push_back(rng() % 6 == 0 ? colour : static_cast<uint32_t>(rng()));
            std::vector<uint32_t> fast = d, narrow = d, plain = d;
            rows::MaskColor32(fast.data(), m.data(), n, colour, a);
            rows::MaskColor32Narrow(narrow.data(), m.data(), n, colour, a);
            rows_ref::MaskColor32(plain.data(), m.data(), n, colour, a);
            ASSERT_EQ(fast, plain) << "n=" << n << " a=" << a;
            ASSERT_EQ(narrow, plain) << "n=" << n << " a=" << a;
        }
    }
    // A block: destination rows bottom-up as in a surface, mask rows padded; the rows outside stay.
    const int width = 45, height = 5, pitch = 50, maskPitch = 48;
    std::vector<uint8_t> m(static_cast<size_t>(maskPitch * height));
    for (uint8_t& v : m)
        v = rng() % 3 == 0 ? 0 : static_cast<uint8_t>(rng());
    std::vector<uint32_t> d(static_cast<size_t>(pitch * (height + 2)));
    for (uint32_t& v : d)
        v = rng() % 6 == 0 ? colour : static_cast<uint32_t>(rng());
    for (uint32_t a : {128u, 255u}) {
        std::vector<uint32_t> fast = d, plain = d;
        auto* bottom = reinterpret_cast<uint8_t*>(fast.data() + pitch * height);
        rows::MaskColor32Rows(bottom, -pitch * 4, m.data(), maskPitch, width, height, colour, a);
        for (int y = 0; y < height; ++y)
            rows_ref::MaskColor32(plain.data() + pitch * (height - y), m.data() + maskPitch * y, width,
                                  colour, a);
        EXPECT_EQ(fast, plain) << "a=" << a;
    }
}

// Pictures through shapes: runs of transparent and opaque mask bytes long enough to pass over or copy
// whole vectors, at every alignment, between blended stretches.
TEST(PixelRows, MaskRowsOverLongRunsGiveThePlainResults) {
    std::mt19937 rng(7);
    for (int n = 0; n <= 140; ++n) {
        for (int round = 0; round < 3; ++round) {
            std::vector<uint8_t> m;
            while (static_cast<int>(m.size()) < n) {
                const int kind = static_cast<int>(rng() % 3);
                for (int k = 1 + static_cast<int>(rng() % 50); k > 0 && static_cast<int>(m.size()) < n; --k)
                    m.push_back(kind == 0 ? 0 : kind == 1 ? 255 : static_cast<uint8_t>(rng()));
            }
            std::vector<uint32_t> s, d;
            for (int i = 0; i < n; ++i) {
                s.push_back(static_cast<uint32_t>(rng()));
                d.push_back(rng() % 5 == 0 ? s.back() : static_cast<uint32_t>(rng()));
            }
            std::vector<uint32_t> fast = d, plain = d;
            rows::Mask32(fast.data(), s.data(), m.data(), n);
            rows_ref::Mask32(plain.data(), s.data(), m.data(), n);
            ASSERT_EQ(fast, plain) << "n=" << n;
        }
    }
}

// The plain forms against the rules written out per channel.
TEST(PixelRows, PlainFormsFollowTheChannelRules) {
    // (100 x 127 + 200 x 128) >> 8 = 149, in every byte, the top byte included.
    EXPECT_EQ(rows_ref::BlendBytes(0x64646464, 0xC8C8C8C8, 128), 0x95959595u);
    // Opacity 255 is not a copy: a full channel comes out one step lower.
    EXPECT_EQ(rows_ref::BlendBytes(0, 0xFF, 255), 0xFEu);
    EXPECT_EQ(rows_ref::AddBytes(0x00F0F0F0, 0x00202020, 256), 0x00FFFFFFu);
    EXPECT_EQ(rows_ref::SubBytes(0x00404040, 0x00808080), 0u);
    const rows_ref::Masks k565{0xF800, 0x07E0, 0x001F};
    EXPECT_EQ(rows_ref::BlendChannels(0, 0xF800, 255, k565), 0xF000u);
    EXPECT_EQ(rows_ref::AddChannels(0x0010, 0x001F, k565), 0x001Fu);
    EXPECT_EQ(rows_ref::AddChannels(0xF000, 0x1800, k565), 0xF800u);  // red saturates at its mask
    EXPECT_EQ(rows_ref::SubChannels(0x0841, 0xFFFF, k565), 0u);
    EXPECT_EQ(rows_ref::ScaleChannels(0xFFFF, 128, k565), 0x7BEFu);
}

}  // namespace
}  // namespace kavo
