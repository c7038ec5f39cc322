// The software mixer: one block (500 ms) of 16 looping sources, two of each format of the conversion
// table, read from memory, converted, scaled and added, beside the least program doing it (the floor):
// the sum of the same voices on plain arrays, each source's bytes turned into stereo 16-bit samples
// eight frames at a time by one shuffle of its format, scaled by the volume and added with saturation
// straight into the block, in AVX2. Goal: at most 1.3 times. After the loop one more block of each must
// be the same, or the pair reports that the sides disagree. (Beside SDL_MixAudioFormat adding sound
// converted beforehand, a scalar loop, ours read 0.19 to 0.22: no floor.)
#include <benchmark/benchmark.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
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
constexpr int kSources = 16;
constexpr int32_t kVolume = 200;
constexpr size_t kFrames = kavo::TWavOut::kBlockFrames;

// One source of the floor: its bytes, where it reads, and how eight output frames come from its bytes.
struct PlainVoice {
    std::string bytes;
    size_t position = 0;
    // A read that ends at the end of the data ends the source, looping or not, until it is started again.
    bool ended = false;
    size_t frameBytes;  // bytes of a source frame
    size_t repeat;      // output frames a source frame becomes
    bool eight;         // 8-bit samples: the byte is the high byte of the sample, less 128
    // For each output byte of eight stereo frames, the source byte it takes (of up to 16 read), or -1 for
    // a low byte of an 8-bit sample.
    std::array<int8_t, 32> shuffle{};

    explicit PlainVoice(const TFormat& f, std::string pcm)
        : bytes(std::move(pcm)),
          frameBytes(size_t{f.channels} * f.bits / 8),
          repeat(44100 / f.rate),
          eight(f.bits == 8) {
        for (size_t out = 0; out < 8; ++out)
            for (size_t channel = 0; channel < 2; ++channel) {
                const size_t sample = (out / repeat) * f.channels + (f.channels == 2 ? channel : 0);
                const size_t at = out * 4 + channel * 2;
                if (eight) {
                    shuffle[at] = -1;
                    shuffle[at + 1] = static_cast<int8_t>(sample);
                } else {
                    shuffle[at] = static_cast<int8_t>(sample * 2);
                    shuffle[at + 1] = static_cast<int8_t>(sample * 2 + 1);
                }
            }
    }
    // A channel's sample of the source frame at p.
    int16_t Sample(const uint8_t* p, size_t channel) const {
        const uint8_t* s = p + (frameBytes > (eight ? 1u : 2u) ? channel * (eight ? 1 : 2) : 0);
        if (eight) return static_cast<int16_t>((s[0] - 128) * 256);
        int16_t v;
        std::memcpy(&v, s, 2);
        return v;
    }
};

inline int16_t AddScaled(int16_t d, int16_t s) {
    return static_cast<int16_t>(std::clamp(d + ((s * kVolume) >> 8), -32768, 32767));
}

// Adds frames output frames of the voice from its bytes at p into block, plainly.
void AddFramesPlain(int16_t* block, const PlainVoice& v, const uint8_t* p, size_t frames) {
    for (size_t i = 0; i < frames; ++i) {
        const uint8_t* frame = p + i / v.repeat * v.frameBytes;
        block[2 * i] = AddScaled(block[2 * i], v.Sample(frame, 0));
        block[2 * i + 1] = AddScaled(block[2 * i + 1], v.Sample(frame, 1));
    }
}

#if defined(__x86_64__)
// Eight output frames a step: the source bytes they take, loaded (whole 32 bytes for stereo 16-bit at
// 44,100 Hz, else 16 bytes in both halves) and shuffled into place, the 8-bit ones less 128 in the high
// byte; (s × volume) >> 8 as bits 8 to 23 of the 32-bit product; a saturating add.
__attribute__((noinline, target("avx2"))) void AddFramesAvx2(int16_t* block, const PlainVoice& v, const uint8_t* p,
                                                             size_t frames) {
    const size_t sourceStep = 8 / v.repeat * v.frameBytes;
    const __m256i shuffle = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v.shuffle.data()));
    const __m256i flip = _mm256_set1_epi16(v.eight ? static_cast<int16_t>(0x8000) : 0);
    const __m256i volume = _mm256_set1_epi16(kVolume);
    const bool whole = sourceStep == 32;
    // A step reads 16 (or 32) bytes: the last steps go plainly where that would pass the source's end.
    const size_t reads = whole ? 32 : 16, available = frames / v.repeat * v.frameBytes;
    const size_t steps = available < reads ? 0 : std::min(frames / 8, (available - reads) / sourceStep + 1);
    size_t i = 0;
    for (size_t step = 0; step < steps; ++step, i += 8, p += sourceStep) {
        const __m256i s =
            whole ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))
                  : _mm256_xor_si256(
                        _mm256_shuffle_epi8(
                            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                            shuffle),
                        flip);
        const __m256i lo = _mm256_mullo_epi16(s, volume), hi = _mm256_mulhi_epi16(s, volume);
        const __m256i scaled = _mm256_or_si256(_mm256_slli_epi16(hi, 8), _mm256_srli_epi16(lo, 8));
        auto* d = reinterpret_cast<__m256i*>(block + 2 * i);
        _mm256_storeu_si256(d, _mm256_adds_epi16(_mm256_loadu_si256(d), scaled));
    }
    AddFramesPlain(block + 2 * i, v, p, frames - i);
}
#endif

void AddFrames(int16_t* block, const PlainVoice& v, const uint8_t* p, size_t frames) {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) return AddFramesAvx2(block, v, p, frames);
#endif
    AddFramesPlain(block, v, p, frames);
}

// The floor's block: zeroed, then each voice added from where it reads, from its start again at its end.
void PlainMix(std::vector<PlainVoice>& voices, int16_t* block) {
    std::fill_n(block, kFrames * 2, int16_t{0});
    for (PlainVoice& v : voices) {
        if (v.ended) continue;
        for (size_t done = 0; done < kFrames;) {
            if (v.position == v.bytes.size()) v.position = 0;
            const size_t frames =
                std::min(kFrames - done, (v.bytes.size() - v.position) / v.frameBytes * v.repeat);
            AddFrames(block + 2 * done, v, reinterpret_cast<const uint8_t*>(v.bytes.data()) + v.position,
                      frames);
            v.position += frames / v.repeat * v.frameBytes;
            done += frames;
        }
        v.ended = v.position == v.bytes.size();
    }
}

void MixBlocks(benchmark::State& state) {
    kavo::platform::TFakeWaveOut device;
    kavo::TWavOut mixer(device, kavo::SystemMidiClock(), false);
    mixer.Open();
    std::vector<std::unique_ptr<kavo::TMemoryStream>> streams;
    std::vector<PlainVoice> voices;
    for (int i = 0; i < kSources; ++i) {
        const TFormat& f = kFormats[i % 8];
        // Some two seconds of noise in the source's own format, looping mid-block. A read that ends at the
        // data's end ends the source: of 2 s and 1,003 frames, with a block's frames a number prime to
        // it, the first such read comes after tens of thousands of blocks.
        std::string pcm((f.rate * 2 + 1003) * f.channels * f.bits / 8, '\0');
        uint32_t seed = 1234 + i;
        for (char& c : pcm)
            c = static_cast<char>((seed = seed * 1664525 + 1013904223) >> 24);
        streams.push_back(std::make_unique<kavo::TMemoryStream>(pcm));
        voices.emplace_back(f, pcm);
        const auto align = static_cast<uint16_t>(f.channels * f.bits / 8);
        kavo::TWavBuffer& source = mixer.AddStream(
            KavoWaveFormat{1, f.channels, f.rate, f.rate * align, align, f.bits, 0}, *streams.back());
        source.SetLoop(true);
        source.SetVolume(kVolume);
        source.Play();
    }
    std::vector<int16_t> ours(kFrames * 2), floor(ours.size());
    kavo::bench::Compare(
        state, 1.3, [&] { mixer.MixBlock(ours.data()); }, [&] { PlainMix(voices, floor.data()); });
    mixer.MixBlock(ours.data());
    PlainMix(voices, floor.data());
    if (ours != floor) state.SkipWithError("the sides disagree");
    mixer.Close();
}
BENCHMARK(MixBlocks)->Unit(benchmark::kMillisecond);

}  // namespace
