// The fast rows of the scaled draws against their plain forms, on random rows of every length up to a
// few vectors, with mask groups of 0, of 255 and mixed.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "graphics/pixel_rows.h"
#include "graphics/pixel_rows_ref.h"

namespace kavo {
namespace {

TEST(ScaledRows, FastRowsGiveThePlainResults) {
    std::mt19937 rng(77);
    for (int n = 0; n <= 19; ++n)
        for (uint32_t w : {0u, 1u, 128u, 254u, 255u})
            for (int round = 0; round < 6; ++round) {
                std::vector<uint32_t> d(n), s(n);
                std::vector<uint8_t> m(n);
                for (int i = 0; i < n; ++i) {
                    s[i] = rng();
                    d[i] = rng() % 4 == 0 ? s[i] : rng();
                    const int group = (i / 4 + round) % 3;
                    m[i] = group == 0 ? 0 : group == 1 ? 255 : static_cast<uint8_t>(rng());
                }
                auto check = [&](const char* name, auto fast, auto ref) {
                    std::vector<uint32_t> a = d, b = d;
                    fast(a.data());
                    ref(b.data());
                    ASSERT_EQ(a, b) << name << " n=" << n << " w=" << w;
                };
                check(
                    "MaskCopy32", [&](uint32_t* p) { rows::MaskCopy32(p, s.data(), m.data(), n); },
                    [&](uint32_t* p) { rows_ref::MaskCopy32(p, s.data(), m.data(), n); });
                check(
                    "MaskBlend32", [&](uint32_t* p) { rows::MaskBlend32(p, s.data(), m.data(), n, w); },
                    [&](uint32_t* p) { rows_ref::MaskBlend32(p, s.data(), m.data(), n, w); });
                check(
                    "AddUnkeyed32", [&](uint32_t* p) { rows::AddUnkeyed32(p, s.data(), n, w); },
                    [&](uint32_t* p) { rows_ref::AddUnkeyed32(p, s.data(), n, w); });
            }
    // The plain forms: no skip of a destination equal to the source, weight a at mask 255.
    uint32_t d = 0x64646464;
    const uint32_t s = 0x64646464;
    const uint8_t full = 255, half = 128;
    rows_ref::MaskBlend32(&d, &s, &full, 1, 128);
    EXPECT_EQ(d, 0x63636363u);  // (100 x 127 + 100 x 128) >> 8
    rows_ref::MaskBlend32(&d, &s, &half, 1, 128);
    EXPECT_EQ(d, 0x62626262u);  // weight 64: (99 x 191 + 100 x 64) >> 8 = 98
    uint32_t e = 0;
    rows_ref::MaskCopy32(&e, &s, &full, 1);
    EXPECT_EQ(e, s);
}

}  // namespace
}  // namespace kavo
