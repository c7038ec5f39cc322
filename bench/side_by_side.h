#pragma once
// Runs our code and its reference in turns within one loop and reports both times, their ratio and the
// goal (a goal of 0: none, the ratio is for information): on a shared, noisy machine only the ratio
// counts. The side that runs first in an iteration alternates, so that neither always finds the caches
// and the allocator as the other left them. scripts/bench.sh gathers every ratio and goal into one table.
// A pair whose own check finds that its sides did not do the same work calls state.SkipWithError with
// what it found: the table shows that as a miss. Only Skip marks a pair as skipped.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <string>

namespace kavo::bench {

// Skips a pair for want of something optional on this machine (a font, a SoundFont, AVX2): the table
// shows it as skipped, with the reason, instead of as a miss. Call it before the loop. The text carries
// the mark scripts/bench.sh gives the run, which no other error has: one that merely starts "skipped: "
// stays a miss.
inline void Skip(benchmark::State& state, const char* reason) {
    const char* mark = std::getenv("KAVO_BENCH_SKIP_MARK");
    const std::string marked = mark != nullptr && *mark != '\0' ? std::string("skipped ") + mark : "skipped";
    state.SkipWithError((marked + ": " + reason).c_str());
}

// Runs each side once, starting with side first and going round, and adds each one's seconds; before,
// when given, runs untimed before each side.
template <size_t N>
void RunInTurns(size_t first, const std::array<std::function<void()>, N>& sides,
                std::array<double, N>& seconds, const std::function<void()>& before = {}) {
    using Clock = std::chrono::steady_clock;
    for (size_t k = 0; k < N; ++k) {
        const size_t side = (first + k) % N;
        if (before) before();
        const auto start = Clock::now();
        sides[side]();
        benchmark::ClobberMemory();
        seconds[side] += std::chrono::duration<double>(Clock::now() - start).count();
    }
}

template <typename Ours, typename Reference>
void Compare(benchmark::State& state, double goal, Ours ours, Reference reference) {
    const std::array<std::function<void()>, 2> sides = {ours, reference};
    std::array<double, 2> seconds{};
    size_t first = 0;
    for (auto _ : state) {
        RunInTurns(first, sides, seconds);
        first ^= 1;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = seconds[0] / n * 1e3;
    state.counters["reference_ms"] = seconds[1] / n * 1e3;
    state.counters["ratio"] = seconds[0] / seconds[1];
    if (goal > 0) state.counters["goal"] = goal;
}

}  // namespace kavo::bench
