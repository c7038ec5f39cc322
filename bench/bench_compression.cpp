// A zlib round trip of 10 MB: CompressStream + DecompressStream against zlib's own calls on the same
// bytes (compress2 at the same level 1, and plain compress at zlib's default level).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "files/compression.h"

namespace {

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

void BM_CompressDecompressStream(benchmark::State& state) {
    const std::vector<uint8_t>& input = Input();
    for (auto _ : state) {
        kavo::TMemoryStream stream(input);
        kavo::CompressStream(stream);
        kavo::DecompressStream(stream, static_cast<int64_t>(kSize));
        benchmark::DoNotOptimize(stream.Memory());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kSize));
}

void RoundTrip(benchmark::State& state, int level) {
    const std::vector<uint8_t>& input = Input();
    for (auto _ : state) {
        std::vector<uint8_t> copy(input);  // the stream version starts from its own copy too
        uLongf packedSize = compressBound(kSize);
        std::vector<uint8_t> packed(packedSize);
        compress2(packed.data(), &packedSize, copy.data(), kSize, level);
        std::vector<uint8_t> back(kSize);
        uLongf backSize = kSize;
        uncompress(back.data(), &backSize, packed.data(), packedSize);
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kSize));
}

void BM_ZlibCompress2Level1Uncompress(benchmark::State& state) {
    RoundTrip(state, 1);
}
void BM_ZlibCompressUncompress(benchmark::State& state) {
    RoundTrip(state, Z_DEFAULT_COMPRESSION);
}

BENCHMARK(BM_CompressDecompressStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCompress2Level1Uncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCompressUncompress)->Unit(benchmark::kMillisecond);

}  // namespace
