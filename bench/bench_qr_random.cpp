// Draw over whole pools: our logarithmic pool beside the plain list that erases at the drawn index,
// interleaved in one loop.
#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

#include "bench/side_by_side.h"
#include "files/qr_random.h"

namespace {

void QrRandomDraw(int32_t n) {
    kavo::TQrRandom random(12345);
    random.FillPool(n);
    int64_t sum = 0;
    for (int32_t i = 0; i < n; ++i)
        sum += random.Draw();
    benchmark::DoNotOptimize(sum);
}

// The reference: the same permutation from a std::vector with erase.
void VectorEraseDraw(int32_t n) {
    kavo::TQrRandom random(12345);
    std::vector<int32_t> pool(static_cast<size_t>(n));
    std::iota(pool.begin(), pool.end(), 0);
    int64_t sum = 0;
    while (!pool.empty()) {
        const uint32_t index = static_cast<uint32_t>(random.Next()) % static_cast<uint32_t>(pool.size());
        sum += pool[index];
        pool.erase(pool.begin() + index);
    }
    benchmark::DoNotOptimize(sum);
}

void BM_QrRandomDrawBesideVectorErase(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    // Goal: no slower than the vector at any size (the vector's erase grows with the pool).
    kavo::bench::Compare(
        state, 1, [&] { QrRandomDraw(n); }, [&] { VectorEraseDraw(n); });
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_QrRandomDrawBesideVectorErase)
    ->RangeMultiplier(10)
    ->Range(1000, 1'000'000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
