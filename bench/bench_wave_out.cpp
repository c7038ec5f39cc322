// The software mixer: one block (500 ms) of 16 sources, two of each format of the conversion table, read
// from memory, converted, scaled and added, beside SDL_MixAudioFormat adding the same sound already
// converted to 44,100 Hz 16-bit stereo at a like volume (goal: within 1.5 times). Interleaved in one
// loop; the ratio ours / SDL is printed.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/side_by_side.h"
#include "files/stream.h"
#include "media/midi_player.h"
#include "media/wav_out.h"
#include "tests/support/fake_wave_out.h"

namespace {

struct TFormat {
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
};
constexpr TFormat kFormats[] = {{2, 44100, 16}, {1, 44100, 16}, {2, 22050, 16}, {2, 44100, 8},
                                {1, 44100, 8},  {2, 22050, 8},  {1, 22050, 16}, {1, 22050, 8}};

void MixBlocks(benchmark::State& state) {
    kavo::platform::TFakeWaveOut device;
    kavo::TWavOut mixer(device, kavo::SystemMidiClock(), false);
    mixer.Open();
    std::vector<std::unique_ptr<kavo::TMemoryStream>> streams;
    for (int i = 0; i < 16; ++i) {
        const TFormat& f = kFormats[i % 8];
        // Some two seconds of noise in the source's own format, looping (mid-block, so it never ends).
        std::string pcm((f.rate * 2 + 1001) * f.channels * f.bits / 8, '\0');
        uint32_t seed = 1234 + i;
        for (char& c : pcm)
            c = static_cast<char>((seed = seed * 1664525 + 1013904223) >> 24);
        streams.push_back(std::make_unique<kavo::TMemoryStream>(pcm));
        const auto align = static_cast<uint16_t>(f.channels * f.bits / 8);
        kavo::TWavBuffer& source = mixer.AddStream(
            KavoWaveFormat{1, f.channels, f.rate, f.rate * align, align, f.bits, 0}, *streams.back());
        source.SetLoop(true);
        source.SetVolume(200);
        source.Play();
    }
    std::vector<int16_t> ours(kavo::TWavOut::kBlockFrames * 2), theirs(ours.size());
    std::vector<std::vector<int16_t>> converted(16, std::vector<int16_t>(ours.size()));
    for (size_t i = 0; i < converted.size(); ++i)
        for (size_t s = 0; s < ours.size(); ++s)
            converted[i][s] = static_cast<int16_t>(s * 31 + i * 977);
    const auto bytes = static_cast<Uint32>(ours.size() * 2);
    kavo::bench::Compare(
        state, 1.5, [&] { mixer.MixBlock(ours.data()); },
        [&] {
            std::fill(theirs.begin(), theirs.end(), int16_t{0});
            for (const auto& source : converted)
                SDL_MixAudioFormat(reinterpret_cast<Uint8*>(theirs.data()),
                                   reinterpret_cast<const Uint8*>(source.data()), AUDIO_S16LSB, bytes, 100);
        });
    mixer.Close();
}
BENCHMARK(MixBlocks)->Unit(benchmark::kMillisecond);

}  // namespace
