#pragma once
// Runs our code and its reference in turns within one loop and reports both times, their ratio and the
// goal (a goal of 0: none, the ratio is for information): on a shared, noisy machine only the ratio
// counts. scripts/bench.sh gathers every ratio and goal into one table.
#include <benchmark/benchmark.h>

#include <chrono>

namespace kavo::bench {

template <typename Ours, typename Reference>
void Compare(benchmark::State& state, double goal, Ours ours, Reference reference) {
    using Clock = std::chrono::steady_clock;
    double oursSeconds = 0, referenceSeconds = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        ours();
        benchmark::ClobberMemory();
        auto t1 = Clock::now();
        reference();
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        oursSeconds += std::chrono::duration<double>(t1 - t0).count();
        referenceSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = oursSeconds / n * 1e3;
    state.counters["reference_ms"] = referenceSeconds / n * 1e3;
    state.counters["ratio"] = oursSeconds / referenceSeconds;
    if (goal > 0) state.counters["goal"] = goal;
}

}  // namespace kavo::bench
