/*
 * Checks the seeded number generator and the pool it draws from. FillPool puts the numbers 0 to
 * n-1 in the pool, and each successful Draw steps the state and takes one of them out, so n draws
 * give a permutation fixed by the parameter. The results are compared with stored values and with
 * a slower list version that calls Next itself. A pool must be filled before the first Draw.
 */
#include "files/qr_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "files/error.h"

namespace kavo {
namespace {

// The plain form of Draw: a list, erase at index (state mod count).
std::vector<int32_t> ReferencePermutation(int32_t parameter, int32_t n) {
    TQrRandom random(parameter);
    std::vector<int32_t> pool(static_cast<size_t>(n));
    std::iota(pool.begin(), pool.end(), 0);
    std::vector<int32_t> out;
    while (!pool.empty()) {
        // The state is made unsigned before the remainder is taken, so a negative state cannot
        // give a negative index.
        const uint32_t index = static_cast<uint32_t>(random.Next()) % static_cast<uint32_t>(pool.size());
        out.push_back(pool[index]);
        pool.erase(pool.begin() + index);
    }
    return out;
}

std::vector<int32_t> Draws(int32_t parameter, int32_t n) {
    TQrRandom random(parameter);
    random.FillPool(n);
    std::vector<int32_t> out;
    for (int32_t i = 0; i < n; ++i)
        out.push_back(random.Draw());
    return out;
}

TEST(QrRandom, ParameterZeroKeepsTheStateAndDrawsInOrder) {
    TQrRandom random(0);
    EXPECT_EQ(random.Next(), 0);
    EXPECT_EQ(random.Next(), 0);
    // With the state stuck at 0 the index is 0 at each draw, which takes the smallest number left.
    EXPECT_EQ(Draws(0, 5), (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

// Archives, layered images and the dither order are stored in these sequences: they must never change.
TEST(QrRandom, StepIsFixed) {
    TQrRandom one(1);
    std::vector<uint32_t> values;
    for (int i = 0; i < 4; ++i)
        values.push_back(static_cast<uint32_t>(one.Next()));
    EXPECT_EQ(values, (std::vector<uint32_t>{0x92CA2F0Eu, 0xD3D29F24u, 0x54CD4AEEu, 0xA040DBE3u}));
    TQrRandom archive(kArchiveSeed);
    EXPECT_EQ(static_cast<uint32_t>(archive.Next()), 0xB8B8374Cu);
    // The first state, 0xB8B8374C, leaves 4 when divided by the pool size 8, so 4 is drawn first.
    EXPECT_EQ(Draws(kArchiveSeed, 8), (std::vector<int32_t>{4, 2, 0, 1, 5, 6, 7, 3}));
}

TEST(QrRandom, SameParameterSameSequenceAndDrawsArePermutations) {
    for (const int32_t parameter : {1, -1, 12345, kArchiveSeed, INT32_MIN}) {
        for (const int32_t n : {1, 2, 3, 17, 256, 1000, 4096}) {
            const std::vector<int32_t> drawn = Draws(parameter, n);
            EXPECT_EQ(drawn, Draws(parameter, n));
            EXPECT_EQ(drawn, ReferencePermutation(parameter, n)) << parameter << " " << n;
            // Sorting the draws must give 0 to n-1 again, which shows that no number was repeated
            // or lost.
            std::vector<int32_t> sorted = drawn;
            std::sort(sorted.begin(), sorted.end());
            std::vector<int32_t> all(static_cast<size_t>(n));
            std::iota(all.begin(), all.end(), 0);
            EXPECT_EQ(sorted, all);
        }
    }
    EXPECT_NE(Draws(1, 64), Draws(2, 64));
}

TEST(QrRandom, EmptyPoolIsAnError) {
    TQrRandom random(7);
    EXPECT_THROW(random.Draw(), EKavoError);  // never filled
    random.FillPool(0);
    EXPECT_THROW(random.Draw(), EKavoError);
    random.FillPool(2);
    random.Draw();
    random.Draw();
    const int32_t state = random.State();
    EXPECT_THROW(random.Draw(), EKavoError);
    // The failed draw must leave the state alone, or every number drawn after a later refill would
    // shift.
    EXPECT_EQ(random.State(), state);
    EXPECT_THROW(random.FillPool(-1), EKavoError);
}

TEST(QrRandom, FillPoolStartsAFreshPoolButKeepsTheState) {
    TQrRandom random(99);
    random.FillPool(10);
    for (int i = 0; i < 4; ++i)
        random.Draw();
    // Six of the ten numbers are still undrawn here. The refill has to drop them, or a draw could
    // return a number above 2.
    random.FillPool(3);
    EXPECT_EQ(random.PoolSize(), 3);
    EXPECT_EQ(random.PoolCount(), 3);
    std::vector<int32_t> rest{random.Draw(), random.Draw(), random.Draw()};
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(random.PoolCount(), 0);
}

}  // namespace
}  // namespace kavo
