// Draw over whole pools: our logarithmic pool against the plain list that erases at the drawn index.
#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

#include "files/qr_random.h"

namespace {

void BM_QrRandomDraw(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        kavo::TQrRandom random(12345);
        random.FillPool(n);
        int64_t sum = 0;
        for (int32_t i = 0; i < n; ++i)
            sum += random.Draw();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The reference: the same permutation from a std::vector with erase.
void BM_VectorEraseDraw(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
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
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_QrRandomDraw)->RangeMultiplier(10)->Range(1000, 1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorEraseDraw)->RangeMultiplier(10)->Range(1000, 1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace
