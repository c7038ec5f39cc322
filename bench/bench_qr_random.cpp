// Draw over whole pools: our logarithmic pool beside the least program drawing the same permutation (the
// floor: presence counts in a Fenwick tree, the k-th remaining entry found by descending it), in turns
// in one loop. Goal: at most 1.3 times the floor at every size. Each turn draws with the next parameter,
// as files seed their own pools: the same thousand draws again and again would be learnt by the branch
// predictor, better on one core than another. Both sides fold the orders they drew into a digest; the
// pair reports a miss when the digests differ.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/side_by_side.h"
#include "files/qr_random.h"

namespace {

// Folds the drawn entries in their order.
uint64_t Fold(uint64_t digest, int32_t entry) {
    return digest * 1099511628211u + static_cast<uint32_t>(entry);
}

uint64_t QrRandomDraw(int32_t n, uint32_t parameter, uint64_t digest) {
    kavo::TQrRandom random(static_cast<int32_t>(parameter));
    random.FillPool(n);
    for (int32_t i = 0; i < n; ++i)
        digest = Fold(digest, random.Draw());
    return digest;
}

// The floor: the generator's steps and a Fenwick tree of presence counts, written plainly in one loop.
uint64_t FenwickDraw(int32_t n, uint32_t parameter, uint64_t digest) {
    uint32_t state = 0;
    const auto size = static_cast<uint32_t>(n);
    std::vector<uint32_t> tree(size + 1);
    for (uint32_t i = 1; i <= size; ++i)
        tree[i] = i & (0u - i);
    uint32_t top = 1;
    while (top * 2 <= size)
        top *= 2;
    for (uint32_t remaining = size; remaining > 0; --remaining) {
        uint32_t x = state + parameter * 0x9E3779B9u;
        x ^= x >> 16;
        x *= 0x85EBCA6Bu;
        x ^= x >> 13;
        x *= 0xC2B2AE35u;
        x ^= x >> 16;
        state = x;
        uint32_t rest = state % remaining, position = 0;
        for (uint32_t step = top; step != 0; step >>= 1) {
            const uint32_t next = position + step;
            if (next <= size && tree[next] <= rest) {
                position = next;
                rest -= tree[next];
            }
        }
        for (uint32_t i = position + 1; i <= size; i += i & (0u - i))
            --tree[i];
        digest = Fold(digest, static_cast<int32_t>(position));
    }
    return digest;
}

void BM_QrRandomDrawBesideFenwickSelect(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    uint64_t ours = 0, floor = 0;
    uint32_t oursParameter = 12345, floorParameter = 12345;
    kavo::bench::Compare(
        state, 1.3, [&] { ours = QrRandomDraw(n, oursParameter++, ours); },
        [&] { floor = FenwickDraw(n, floorParameter++, floor); });
    if (ours != floor) state.SkipWithError("the sides drew different orders");
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_QrRandomDrawBesideFenwickSelect)
    ->RangeMultiplier(10)
    ->Range(1000, 1'000'000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
