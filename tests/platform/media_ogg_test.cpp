/*
 * Plays Ogg tones through the mixer and also decodes them to plain PCM bytes without it. Each test
 * writes a tone of known pitch and level into memory and hands it to the library as a voice or as
 * a stream. Voices advance only as Mix is called, and the mixed samples are then measured by RMS
 * and zero crossings. Streams are read directly, with sizes and positions in bytes. An eight-bit
 * WAV goes through the same stream interface.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/platform/media_fixture.h"
#include "tests/support/ogg_writer.h"
#include "tests/support/wav_writer.h"

namespace kavo::test {
namespace {

class MediaOgg : public TMediaFixture {};

TEST_F(MediaOgg, PlaysAToneAtItsLevelAndPitch) {
    // The mono and non-44100 cases check that the mixer turns any of these sources into 44100 Hz
    // stereo.
    const struct { int channels, rate; } cases[] = {{2, 44100}, {1, 22050}, {1, 48000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << "ch " << c.rate);
        const kavo_handle h = Add(WriteOggTone(c.channels, c.rate, 1.0, 441, 0.5), true);
        ASSERT_NE(h, 0);
        auto& v = Voice(h);
        EXPECT_NEAR(v.LengthMs(), 1000, 1);
        v.Play();
        // 48000 frames hold the whole second of tone, 44100 frames, and 3900 frames of silence
        // after it.
        const auto out = Mix(48000);
        // A sine of amplitude 0.5 has an RMS of 0.354 of full scale; 441 Hz crosses zero 882 times a second.
        EXPECT_NEAR(Rms(out, 2000, 40000), 0.3536 * 32767, 0.05 * 11585);
        // The last argument picks the right channel: a mono source must come out equally loud on
        // both sides.
        EXPECT_NEAR(Rms(out, 2000, 40000, 1), Rms(out, 2000, 40000), 1.0);
        EXPECT_NEAR(Crossings(out, 0, 44100), 882, 4);
        EXPECT_EQ(Rms(out, 44200, 3000), 0.0);
        EXPECT_TRUE(v.IsEnd());
        EXPECT_NEAR(v.PositionMs(), 1000, 1);
        library.DeleteVoice(h);
    }
}

TEST_F(MediaOgg, FadesByVolumeAndStopsWhenDeleted) {
    const kavo_handle h = Add(WriteOggTone(2, 44100, 2.0, 300, 0.5), true);
    auto& v = Voice(h);
    v.Play();
    // 8820 frames are 200 ms, exactly 60 periods of 300 Hz, so each block has the same RMS before
    // volume and the ratios show the volume alone.
    const double full = Rms(Mix(8820), 0, 8820);
    // Volume is in hundredths of a decibel: -600 is -6 dB, a factor of 10^(-6/20) = 0.501, and
    // -2000 is -20 dB, a factor of 0.1.
    v.SetVolume(-600);
    EXPECT_NEAR(Rms(Mix(8820), 0, 8820) / full, 0.501, 0.01);
    v.SetVolume(-2000);
    EXPECT_NEAR(Rms(Mix(8820), 0, 8820) / full, 0.1, 0.005);
    // Only 26460 of the 88200 frames have played, so the silence comes from the deletion and not
    // from the end of the sound.
    library.DeleteVoice(h);
    EXPECT_EQ(Rms(Mix(1000), 0, 1000), 0.0);
}

TEST_F(MediaOgg, LoopsWithoutAGap) {
    const kavo_handle h = Add(WriteOggTone(2, 44100, 0.5, 441, 0.5), true);
    auto& v = Voice(h);
    v.SetAutoRepeat(true);
    // After the end at 500 ms the voice goes back to 100 ms, not to 0, so each further round lasts
    // 400 ms. Two seconds are 500 + 3 * 400 + 300 ms, which leaves it near 400 ms.
    v.SetRepeatPositionMs(100);
    v.Play();
    const auto out = Mix(44100 * 2);
    // Windows of 2205 frames, 50 ms each, keep a gap from being averaged away over the two
    // seconds.
    for (size_t at = 0; at + 2205 <= 44100 * 2; at += 2205)
        EXPECT_GT(Rms(out, at, 2205), 0.3 * 11585) << at;
    EXPECT_FALSE(v.IsEnd());
    EXPECT_GE(v.PositionMs(), 100);
    EXPECT_LE(v.PositionMs(), 500);
}

TEST_F(MediaOgg, SeeksAndRefusesWhatIsNotOgg) {
    const kavo_handle h = Add(WriteOggTone(2, 44100, 1.0, 441, 0.5), true);
    auto& v = Voice(h);
    // From 900 ms there are 100 ms left, 4410 frames: the first 4000 must sound and those from
    // 4500 on must be silent.
    v.SetPositionMs(900);
    v.Play();
    const auto out = Mix(8000);
    EXPECT_GT(Rms(out, 0, 4000), 0.3 * 11585);
    EXPECT_EQ(Rms(out, 4500, 3500), 0.0);
    EXPECT_TRUE(v.IsEnd());

    // The right opening mark alone is not enough, and neither is a real file cut after 100 bytes.
    EXPECT_EQ(Add(std::string("OggS") + std::string(200, '\0'), true), 0);
    EXPECT_EQ(Add(WriteOggTone(2, 44100, 0.1, 441).substr(0, 100), true), 0);
}

TEST_F(MediaOgg, AStreamDecoderHandsOutPcmBytes) {
    const std::string ogg = WriteOggTone(1, 22050, 0.5, 441, 0.5);
    const kavo_handle h = library.AddStream(NewStream(ogg), true);
    ASSERT_NE(h, 0);
    auto s = library.Stream(h);
    // The stream keeps the source's own rate and channels, unlike a voice. Half a second is 11025
    // frames of 2 bytes, 22050 bytes in all.
    const KavoWaveFormat f = s->Format();
    EXPECT_EQ(f.format_tag, 1);
    EXPECT_EQ(f.channels, 1);
    EXPECT_EQ(f.samples_per_sec, 22050u);
    EXPECT_EQ(f.bits_per_sample, 16);
    EXPECT_EQ(f.block_align, 2);
    EXPECT_EQ(f.avg_bytes_per_sec, 44100u);
    EXPECT_EQ(f.extra_size, 0);
    EXPECT_EQ(s->Size(), 11025 * 2);
    EXPECT_EQ(s->LengthMs(), 500);

    // The buffer is 100 bytes too long on purpose: Read returns only what exists, and 0 once at
    // the end.
    std::string all(static_cast<size_t>(s->Size()) + 100, '\0');
    EXPECT_EQ(s->Read(all.data(), static_cast<int32_t>(all.size())), s->Size());
    all.resize(static_cast<size_t>(s->Size()));
    EXPECT_EQ(s->Position(), s->Size());
    EXPECT_EQ(s->Read(all.data(), 10), 0);

    // Odd positions and lengths read the same bytes.
    for (int32_t at : {1, 3, 8191, 12000}) {
        // 1, 3 and 8191 fall inside a 16-bit sample. The furthest read ends at 12777 of 22050
        // bytes, so each one is full.
        EXPECT_EQ(s->SetPosition(at), at);
        std::string part(777, '\0');
        ASSERT_EQ(s->Read(part.data(), 777), 777);
        EXPECT_EQ(part, all.substr(static_cast<size_t>(at), 777)) << at;
    }
    // A position outside the data is clamped to the nearest end, and the result tells where it
    // landed.
    EXPECT_EQ(s->SetPosition(1 << 30), s->Size());
    EXPECT_EQ(s->SetPosition(-5), 0);
    library.DeleteStream(h);
    EXPECT_EQ(library.Stream(h), nullptr);
}

TEST_F(MediaOgg, AStreamDecoderWidensEightBitWav) {
    // Eight-bit WAV samples are unsigned around 128 and become (b - 128) * 256, so 0xFF gives
    // 32512 and 0x00 gives -32768. The four bytes are two stereo frames and grow to eight. The
    // explicit length keeps the zero byte in the string.
    const kavo_handle h =
        library.AddStream(NewStream(WriteWav({2, 8000, 8}, std::string("\x80\xFF\x00\x81", 4))), false);
    auto s = library.Stream(h);
    EXPECT_EQ(s->Format().bits_per_sample, 16);
    EXPECT_EQ(s->Format().block_align, 4);
    EXPECT_EQ(s->Size(), 8);
    int16_t samples[4];
    ASSERT_EQ(s->Read(samples, 8), 8);
    EXPECT_EQ(samples[0], 0);
    EXPECT_EQ(samples[1], 127 * 256);
    EXPECT_EQ(samples[2], -128 * 256);
    EXPECT_EQ(samples[3], 256);
    EXPECT_EQ(library.AddStream(NewStream("RIFF"), false), 0);
}

}  // namespace
}  // namespace kavo::test
