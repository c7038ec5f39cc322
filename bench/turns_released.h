#pragma once
// Sides in turns whose work leaves something the next turn replaces (a table, a list's items, a layout's
// pages): what a side made is let go before its next turn, outside the timing, so that neither side's
// time holds the other's or its own freeing.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>

namespace kavo::bench {

// The benchmark's loop: each iteration runs every side once, the side that goes first going round, each
// after release(side) untimed; each side's seconds are added up.
template <size_t N>
void RunInTurnsReleased(benchmark::State& state, const std::array<std::function<void()>, N>& sides,
                        const std::function<void(size_t)>& release, std::array<double, N>& seconds) {
    using Clock = std::chrono::steady_clock;
    size_t first = 0;
    for (auto _ : state) {
        for (size_t k = 0; k < N; ++k) {
            const size_t side = (first + k) % N;
            release(side);
            const auto start = Clock::now();
            sides[side]();
            benchmark::ClobberMemory();
            seconds[side] += std::chrono::duration<double>(Clock::now() - start).count();
        }
        first = (first + 1) % N;
    }
}

}  // namespace kavo::bench
