/*
 * Pulls samples by hand from a sound output built without a device, so mixing, the synthesiser and
 * wave playback can be checked without waiting for real time. Mix asks the registered sources for
 * their frames and adds them up. The synthesiser and the wave device register as sources when they
 * open and leave when they close, which the tests follow through SourceCount. Samples are 16-bit
 * and interleaved in stereo, so a buffer holds two per frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/midi_out.h"
#include "platform/sound_output.h"
#include "platform/wave_out.h"

namespace kavo::platform {
namespace {

// Fills both channels with one value, which makes any sum predictable, and counts how often it was
// asked.
class TConstantSource : public ISoundSource {
public:
    explicit TConstantSource(int16_t value) : value_(value) {}
    void Render(int16_t* out, size_t frames) override {
        for (size_t i = 0; i < frames * 2; ++i)
            out[i] = value_;
        ++calls;
    }
    int calls = 0;

private:
    int16_t value_;
};

std::vector<int16_t> Pull(TSoundOutput& output, size_t frames) {
    // The buffer starts at 7 and not 0, so Mix has to overwrite what it is given, even when the
    // result is silence.
    std::vector<int16_t> samples(frames * 2, 7);
    output.Mix(samples.data(), frames);
    return samples;
}

TEST(SoundOutput, SumsItsSourcesWithSaturation) {
    TSoundOutput output(false);
    EXPECT_EQ(Pull(output, 4), std::vector<int16_t>(8, 0));
    TConstantSource a(20000), b(20000), c(-30000);
    output.AddSource(&a);
    // A second registration of the same source changes nothing. Counted twice, it would give
    // 40000, clipped to 32767, and not the 20000 expected below.
    output.AddSource(&a);
    EXPECT_EQ(output.SourceCount(), 1);
    EXPECT_EQ(Pull(output, 4), std::vector<int16_t>(8, 20000));
    output.AddSource(&b);
    EXPECT_EQ(Pull(output, 4), std::vector<int16_t>(8, 32767));
    output.AddSource(&c);
    // Clipping comes after the whole sum: 20000 + 20000 - 30000 is 10000. Clipping after each
    // source would give 32767 - 30000 = 2767.
    EXPECT_EQ(Pull(output, 4), std::vector<int16_t>(8, 10000));
    output.RemoveSource(&a);
    output.RemoveSource(&b);
    EXPECT_EQ(Pull(output, 4), std::vector<int16_t>(8, -30000));
    output.AddSource(&a);
    output.AddSource(&b);
    output.RemoveSource(&a);
    EXPECT_EQ(Pull(output, 4), std::vector<int16_t>(8, -10000));
    EXPECT_FALSE(output.HasDevice());
}

TEST(SoundOutput, RunsWithoutADeviceOnItsSilentClock) {
    // The dummy driver of the tests, or none at all: either way the sources are pulled in time.
    TSoundOutput output(true);
    TConstantSource a(1);
    output.AddSource(&a);
    output.RemoveSource(&a);
    // Read once RemoveSource has returned. From then on neither the clock nor the direct Mix below
    // may call the source, so the count must stand still.
    const int calls = a.calls;
    EXPECT_EQ(output.SourceCount(), 0);
    std::vector<int16_t> samples(16);
    output.Mix(samples.data(), 8);
    EXPECT_EQ(a.calls, calls);
}

double Rms(const std::vector<int16_t>& samples) {
    double sum = 0;
    for (int16_t s : samples)
        sum += static_cast<double>(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// The left channel's pitch: the shortest period whose autocorrelation comes close to the strongest.
double Frequency(const std::vector<int16_t>& samples) {
    const size_t frames = samples.size() / 2;
    std::vector<double> corr(1000, 0);
    // Lags start at 20 to keep clear of the peak at lag zero, where a signal matches itself. The
    // range limits the pitches found to between rate/999 and rate/20.
    for (size_t lag = 20; lag < corr.size(); ++lag)
        for (size_t i = 0; i + lag < frames; ++i)
            corr[lag] += static_cast<double>(samples[2 * i]) * samples[2 * (i + lag)];
    const double best = *std::max_element(corr.begin(), corr.end());
    // Multiples of the true period match almost as well as the period itself, so the first local
    // peak within 90% of the best is taken, not the best one. The bounds leave a neighbour on both
    // sides to compare with.
    for (size_t lag = 21; lag + 1 < corr.size(); ++lag)
        if (corr[lag] >= 0.9 * best && corr[lag] >= corr[lag - 1] && corr[lag] >= corr[lag + 1])
            return double{kSoundOutputRate} / static_cast<double>(lag);
    return 0;
}

class SynthMidiOut : public testing::Test {
protected:
    // Declared before the synthesiser, which is built on it and has to be destroyed first.
    TSoundOutput output{false};
    std::unique_ptr<IMidiOut> synth = CreateSynthMidiOut(output);

    std::vector<int16_t> Render(size_t frames) { return Pull(output, frames); }
};

TEST_F(SynthMidiOut, IsOneDeviceThatTheMapperAndDeviceZeroOpen) {
    EXPECT_EQ(synth->DeviceNames(), std::vector<std::string>{kSynthDeviceName});
    EXPECT_FALSE(synth->Open(1));
    EXPECT_FALSE(synth->IsOpen());
    // A refused Open must not leave the synthesiser registered with the output.
    EXPECT_EQ(output.SourceCount(), 0);
    ASSERT_TRUE(synth->Open(-1));
    EXPECT_EQ(output.SourceCount(), 1);
    synth->Close();
    EXPECT_EQ(output.SourceCount(), 0);
    ASSERT_TRUE(synth->Open(0));
    EXPECT_TRUE(synth->IsOpen());
}

TEST_F(SynthMidiOut, SoundsItsNotesAtTheirPitchAndEndsThemOnReset) {
    ASSERT_TRUE(synth->Open(-1));
    EXPECT_LT(Rms(Render(4410)), 2);  // the dither
    synth->ShortMessage(0xC0 | 73 << 8);  // flute: close to a sine
    // A short message packs the status in the low byte and the data bytes above it: note on, key
    // 69, velocity 100. Key 69 is the A at 440 Hz.
    synth->ShortMessage(0x90 | 69 << 8 | 100 << 16);
    // Skips the attack so that the measurement sees the steady tone.
    Render(4410);
    const auto a4 = Render(22050);
    EXPECT_GT(Rms(a4), 300);
    EXPECT_NEAR(Frequency(a4), 440, 15);
    synth->ShortMessage(0x80 | 69 << 8);
    // Data bytes keep their seven bits: a velocity byte of 0xFF plays at 127.
    synth->ShortMessage(0x90 | 81 << 8 | 0xFF << 16);
    // Lets the released note fade before measuring. Key 81 is twelve semitones above 69, which
    // doubles the pitch to 880 Hz.
    Render(4410);
    const auto a5 = Render(22050);
    EXPECT_NEAR(Frequency(a5), 880, 30);
    synth->Reset();
    Render(44100);  // the release and the reverb's tail
    EXPECT_LT(Rms(Render(4410)), 2);  // the dither
}

TEST(SynthMidiOutGain, FollowsTheMasterVolume) {
    // The same note from a fresh synthesiser at full and at half master volume.
    auto level = [](uint8_t high) {
        TSoundOutput output(false);
        auto synth = CreateSynthMidiOut(output);
        EXPECT_TRUE(synth->Open(-1));
        // The volume travels as two seven-bit halves, low one first. With the low half at zero,
        // 0x40 gives about 64/127, or 0.504 of full volume, within the tolerance below.
        const uint8_t volume[] = {0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, high, 0xF7};
        synth->LongMessage(volume);
        synth->ShortMessage(0x90 | 60 << 8 | 100 << 16);
        return Rms(Pull(output, 8820));
    };
    const double full = level(0x7F), half = level(0x40);
    EXPECT_GT(full, 100);
    EXPECT_NEAR(half / full, 0.5, 0.05);
    EXPECT_LT(level(0), 2);
}

TEST(SynthMidiOutWithoutSoundFont, NeverOpens) {
    TSoundOutput output(false);
    auto synth = CreateSynthMidiOut(output, {"/nonexistent/none.sf2"});
    EXPECT_FALSE(synth->Open(-1));
    // A failed attempt leaves nothing behind that would let a second one succeed.
    EXPECT_FALSE(synth->Open(-1));
    EXPECT_FALSE(synth->IsOpen());
    synth->ShortMessage(0x90 | 60 << 8 | 100 << 16);
    EXPECT_EQ(output.SourceCount(), 0);
}

TEST(WaveOut, PlaysItsBlocksInOrderThroughTheOutputAndHandsThemBack) {
    TSoundOutput output(false);
    auto device = CreateWaveOut(output);
    std::vector<int16_t> first(2 * 300), second(2 * 100);
    // Each sample holds its own index, so a skipped or repeated one shows up in the comparison.
    for (size_t i = 0; i < first.size(); ++i)
        first[i] = static_cast<int16_t>(i);
    std::fill(second.begin(), second.end(), int16_t{-7});
    TWaveBlock a{first.data(), 300}, b{second.data(), 100}, c{second.data(), 100};
    device->Write(a);  // closed: handed back at once, never heard
    EXPECT_TRUE(a.done);
    ASSERT_TRUE(device->Open());
    EXPECT_EQ(output.SourceCount(), 1);
    device->Write(a);
    device->Write(b);
    // The refused write had set done, so queuing the block again must clear it.
    EXPECT_FALSE(a.done);
    std::vector<int16_t> out(2 * 350);
    // 350 frames take all 300 of the first block and 50 of the second, crossing the boundary
    // within one call. Sample 600 is therefore the first of the second block.
    output.Mix(out.data(), 350);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), out.begin()));
    EXPECT_EQ(out[2 * 300], -7);
    EXPECT_TRUE(a.done);
    EXPECT_FALSE(b.done);  // half heard
    device->Write(c);
    // Hands back both the half-played block and the one never started, so no caller is left
    // waiting for done.
    device->Reset();
    EXPECT_TRUE(b.done);
    EXPECT_TRUE(c.done);
    output.Mix(out.data(), 10);
    EXPECT_EQ(out[0], 0);  // silence once nothing is queued
    device->Close();
    EXPECT_EQ(output.SourceCount(), 0);
}

}  // namespace
}  // namespace kavo::platform
