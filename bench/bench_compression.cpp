// A zlib round trip of 10 MB: CompressStream + DecompressStream beside zlib's own calls on the same
// bytes (compress2 at the same level 1, and at zlib's default level), in turns in one loop.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/side_by_side.h"
#include "files/compression.h"

namespace {

using kavo::bench::Compare;

constexpr size_t kSize = 10'000'000;

// Image-like bytes: smooth runs with some noise, about 4:1 at level 1.
const std::vector<uint8_t>& Input() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(kSize);
        uint32_t x = 7;
        for (size_t i = 0; i < kSize; ++i) {
            x = x * 1664525u + 1013904223u;
            b[i] = static_cast<uint8_t>((i / 64) % 200 + ((x >> 29) & 3));
        }
        return b;
    }();
    return bytes;
}

void OursRoundTrip(const std::vector<uint8_t>& input) {
    kavo::TMemoryStream stream(input);
    kavo::CompressStream(stream);
    kavo::DecompressStream(stream, static_cast<int64_t>(kSize));
    benchmark::DoNotOptimize(stream.Memory());
}

// zlib's round trip doing what ours does: from its own copy of the input, into buffers that nobody
// fills first.
void ZlibRoundTrip(const std::vector<uint8_t>& input, int level) {
    std::vector<uint8_t> copy(input);
    uLongf packedSize = compressBound(kSize);
    std::unique_ptr<uint8_t[]> packed(new uint8_t[packedSize]);
    compress2(packed.get(), &packedSize, copy.data(), kSize, level);
    std::unique_ptr<uint8_t[]> back(new uint8_t[kSize]);
    uLongf backSize = kSize;
    uncompress(back.get(), &backSize, packed.get(), packedSize);
    benchmark::DoNotOptimize(back.get());
}

// Beside zlib at the same level 1, the floor of the work (goal: at most 1.1 times). Beside zlib's default
// level, which compresses harder, for information: what it holds ours to, at most 1.1 times level 1, is
// the level-1 pair's check.
void BM_RoundTripBesideZlibLevel1(benchmark::State& state) {
    const std::vector<uint8_t>& input = Input();
    Compare(
        state, 1.1, [&] { OursRoundTrip(input); }, [&] { ZlibRoundTrip(input, 1); });
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kSize));
}

void BM_RoundTripBesideZlibDefaultLevel(benchmark::State& state) {
    const std::vector<uint8_t>& input = Input();
    Compare(
        state, 0, [&] { OursRoundTrip(input); }, [&] { ZlibRoundTrip(input, Z_DEFAULT_COMPRESSION); });
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kSize));
}

BENCHMARK(BM_RoundTripBesideZlibLevel1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RoundTripBesideZlibDefaultLevel)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
