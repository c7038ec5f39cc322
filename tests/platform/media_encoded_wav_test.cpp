// WAV files in the encodings our own reader leaves to FFmpeg: they play, seek, repeat and hand out their
// PCM like the plain ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/media_fixture.h"
#include "tests/support/av_writer.h"
#include "tests/support/wav_writer.h"

namespace kavo::test {
namespace {

constexpr WavEncoding kEncodings[] = {WavEncoding::MsAdpcm, WavEncoding::ImaAdpcm, WavEncoding::MuLaw,
                                      WavEncoding::ALaw,    WavEncoding::Pcm24,    WavEncoding::Pcm32,
                                      WavEncoding::Float32, WavEncoding::Float64};

using MediaEncodedWav = TMediaFixture;

std::vector<float> Level(int64_t frames) {
    return std::vector<float>(static_cast<size_t>(frames), 0.25f);
}

TEST_F(MediaEncodedWav, EveryEncodingPlaysAtItsLevelAndPitch) {
    for (const WavEncoding encoding : kEncodings) {
        for (const int channels : {1, 2}) {
            SCOPED_TRACE(testing::Message() << WavEncodingName(encoding) << " " << channels << "ch");
            const kavo_handle h = Add(WriteEncodedWavTone(encoding, channels, 22050, 1.0, 441, 0.5));
            ASSERT_NE(h, 0);
            auto& v = Voice(h);
            EXPECT_NEAR(v.LengthMs(), 1000, 30);
            v.Play();
            const auto out = Mix(50000);
            // A sine of amplitude 0.5 on both sides; the lossy encodings stay within a tenth of it.
            EXPECT_NEAR(Rms(out, 4000, 36000, 0), 0.3536 * 32767, 0.1 * 11585);
            EXPECT_NEAR(Rms(out, 4000, 36000, 1), 0.3536 * 32767, 0.1 * 11585);
            EXPECT_NEAR(Crossings(out, 4000, 22050), 441, 6);
            EXPECT_TRUE(v.IsEnd());
            EXPECT_EQ(v.PositionMs(), v.LengthMs());
            library.DeleteVoice(h);
        }
    }
}

// Sounds of every length, their last block part filled or not: the length is what the header tells (the
// "fact" count of ADPCM, else what its blocks decode to), every frame of it is decoded, and at the end
// the position equals the length; a sound shorter than a millisecond plays with length 0.
TEST_F(MediaEncodedWav, EndsAtItsExactLength) {
    const struct {
        WavEncoding encoding;
        int channels, rate, frames;
        bool fact;
    } cases[] = {
        {WavEncoding::MuLaw, 1, 11025, 11025, true},     {WavEncoding::Float64, 2, 44100, 44100, true},
        {WavEncoding::ALaw, 2, 22050, 22061, true},      {WavEncoding::Pcm24, 1, 48000, 47993, true},
        {WavEncoding::Float32, 2, 32000, 32017, true},   {WavEncoding::ImaAdpcm, 1, 22050, 44784, true},
        {WavEncoding::ImaAdpcm, 1, 22050, 44784, false}, {WavEncoding::MsAdpcm, 2, 44100, 89567, false},
        {WavEncoding::MsAdpcm, 1, 22050, 44784, true},   {WavEncoding::MuLaw, 1, 44100, 20, true},
        {WavEncoding::ImaAdpcm, 2, 44100, 20, true},     {WavEncoding::Pcm32, 2, 8000, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << WavEncodingName(c.encoding) << " " << c.channels << "ch " << c.rate
                                        << " Hz, " << c.frames << " frames" << (c.fact ? "" : ", no fact"));
        std::string wav =
            WriteEncodedWav(c.encoding, c.channels, c.rate,
                            std::vector<float>(static_cast<size_t>(c.frames * c.channels), 0.25f));
        if (!c.fact) wav = WithoutFactChunk(wav);
        const int64_t written = int64_t{c.frames} * 1000 / c.rate;
        const kavo_handle h = Add(wav);
        ASSERT_NE(h, 0);
        auto& v = Voice(h);
        if (c.fact) {
            EXPECT_EQ(v.LengthMs(), written);
        } else {
            // Without a fact chunk the filled last block is part of the sound.
            EXPECT_GE(v.LengthMs(), written);
            EXPECT_LT(v.LengthMs(), written + 50);
        }
        v.Play();
        for (int i = 0; i < 100 && !v.IsEnd(); ++i)
            Mix(4410);
        EXPECT_TRUE(v.IsEnd());
        EXPECT_EQ(v.PositionMs(), v.LengthMs());
        // Decoded as PCM, the sound is as long as its length says to the frame.
        const kavo_handle s = library.AddStream(NewStream(wav), false);
        ASSERT_NE(s, 0);
        auto stream = library.Stream(s);
        EXPECT_EQ(stream->LengthMs(), v.LengthMs());
        std::vector<char> bytes(static_cast<size_t>(stream->Size()) + 4096);
        int32_t read = 0;
        while (const int32_t n = stream->Read(bytes.data() + read, 4096))
            read += n;
        EXPECT_EQ(read, stream->Size());
        library.DeleteStream(s);
        library.DeleteVoice(h);
    }
}

// The fewest frames that last k ms, at rates that are and are not multiples of 44,100 Hz: in every
// encoding the length is k, as 16-bit PCM of those frames tells it, for the voice and the PCM stream
// alike, and at the end the position is k. Each is entered near its end.
TEST_F(MediaEncodedWav, LastsItsFramesToTheMillisecondAtEveryRate) {
    for (const int rate : {8000, 11025, 16000, 22050, 44100, 48000}) {
        for (const int k : {1, 4, 11, 1001, 60001}) {
            const int64_t frames = (int64_t{k} * rate + 999) / 1000;
            const kavo_handle pcm = Add(WriteWav16(1, rate, std::vector<int16_t>(frames, 100)));
            ASSERT_EQ(Voice(pcm).LengthMs(), k);
            library.DeleteVoice(pcm);
            for (const WavEncoding encoding : kEncodings) {
                SCOPED_TRACE(testing::Message()
                             << WavEncodingName(encoding) << " " << rate << " Hz, " << k << " ms");
                // A long sound repeats the blocks of a short one.
                std::string wav =
                    k < 10000 ? WriteEncodedWav(encoding, 1, rate, Level(frames))
                              : WithDataRepeated(WriteEncodedWav(encoding, 1, rate, Level(4096)), frames);
                const kavo_handle h = Add(wav);
                const kavo_handle s = library.AddStream(NewStream(std::move(wav)), false);
                ASSERT_NE(h, 0);
                ASSERT_NE(s, 0);
                EXPECT_EQ(library.Stream(s)->LengthMs(), k);
                auto& v = Voice(h);
                EXPECT_EQ(v.LengthMs(), k);
                v.SetPositionMs(k - 30);
                v.Play();
                for (int i = 0; i < 20 && !v.IsEnd(); ++i)
                    Mix(4410);
                EXPECT_TRUE(v.IsEnd());
                EXPECT_EQ(v.PositionMs(), k);
                library.DeleteVoice(h);
                library.DeleteStream(s);
                // Nothing reads the streams of deleted items: the long ones go before the next.
                streams.clear();
            }
        }
    }
}

// Far from the usual rates, in every encoding, our reader's and FFmpeg's alike: each sound is heard at its
// level and ends at its length (three frames at 1 Hz last three seconds, the last frame heard too), or,
// above the rates our reader plays, is refused.
TEST_F(MediaEncodedWav, PlaysToItsLengthAtEveryRateOurReaderPlays) {
    constexpr int kMaxRate = 1'000'000;
    for (const int rate : {1, 2000, 4000, 384000, 500000, kMaxRate, kMaxRate + 1}) {
        const int64_t frames = std::min(std::max(3, rate / 50), 10000);
        const int64_t length = frames * 1000 / rate;
        const std::string pcm8 = WriteWav({1, rate, 8}, std::string(static_cast<size_t>(frames), '\xA0'));
        const std::string pcm16 =
            WriteWav16(1, rate, std::vector<int16_t>(static_cast<size_t>(frames), 8192));
        std::vector<std::pair<std::string, std::string>> files = {{"8-bit PCM", pcm8}, {"16-bit PCM", pcm16}};
        for (const WavEncoding encoding : kEncodings)
            files.emplace_back(WavEncodingName(encoding), WriteEncodedWav(encoding, 1, rate, Level(frames)));
        for (const auto& [name, wav] : files) {
            SCOPED_TRACE(testing::Message() << name << " at " << rate << " Hz");
            const kavo_handle h = Add(wav);
            if (rate > kMaxRate) {
                EXPECT_EQ(h, 0);
                continue;
            }
            ASSERT_NE(h, 0);
            auto& v = Voice(h);
            EXPECT_EQ(v.LengthMs(), length);
            v.Play();
            int peak = 0;
            for (int i = 0; i < 100 && !v.IsEnd(); ++i)
                peak = std::max(peak, Peak(Mix(4410)));
            EXPECT_TRUE(v.IsEnd());
            EXPECT_EQ(v.PositionMs(), length);
            // A quarter of full scale; the lossy encodings and the resampler's ripple stay near it.
            EXPECT_GT(peak, 6000);
            library.DeleteVoice(h);
        }
    }
}

// A seek in ADPCM lands where the block that holds the position starts; what lies before the position is
// passed over, not heard. A square wave that turns every 50 ms, entered 25 ms before a turn deep inside a
// block: the first turn heard comes 25 ms in, or a little later (the resampler's filter spreads a turn over
// about a millisecond, and the container times the blocks by its average byte rate, rounded).
TEST_F(MediaEncodedWav, ASeekIsHeardFromItsPosition) {
    for (const int rate : {8000, 44100}) {
        std::vector<float> square(static_cast<size_t>(rate) * 4);
        for (size_t i = 0; i < square.size(); ++i)
            square[i] = (i * 20 / static_cast<size_t>(rate)) % 2 ? -0.5f : 0.5f;
        for (const WavEncoding encoding : {WavEncoding::ImaAdpcm, WavEncoding::MsAdpcm}) {
            const kavo_handle h = Add(WriteEncodedWav(encoding, 1, rate, square));
            ASSERT_NE(h, 0);
            auto& v = Voice(h);
            for (const int turn : {1150, 2350, 3500}) {
                SCOPED_TRACE(testing::Message() << WavEncodingName(encoding) << " at " << rate
                                                << " Hz, turn at " << turn << " ms");
                v.SetPositionMs(turn - 25);
                v.Play();
                const auto out = Mix(4410);
                EXPECT_EQ(out[400] > 0, (turn / 50 - 1) % 2 == 0) << "the level before the turn";
                size_t heard = 200;
                while (heard < out.size() / 2 && (out[2 * heard] > 0) == (out[400] > 0))
                    ++heard;
                EXPECT_GE(heard, 25 * 441 / 10);
                EXPECT_LE(heard, 28 * 441 / 10);
            }
            library.DeleteVoice(h);
        }
    }
}

TEST_F(MediaEncodedWav, SeeksRepeatsFromItsRepeatPositionAndKeepsItsVolume) {
    for (const WavEncoding encoding : {WavEncoding::MsAdpcm, WavEncoding::MuLaw, WavEncoding::Float32}) {
        SCOPED_TRACE(WavEncodingName(encoding));
        const kavo_handle h = Add(WriteEncodedWavTone(encoding, 2, 44100, 2.0, 300, 0.5));
        ASSERT_NE(h, 0);
        auto& v = Voice(h);
        v.SetPositionMs(1500);
        v.Play();
        Mix(4410);
        EXPECT_NEAR(v.PositionMs(), 1600, 30);
        v.SetRepeatPositionMs(1000);
        v.SetAutoRepeat(true);
        v.SetVolume(-600);  // half the amplitude
        const auto out = Mix(44100);
        EXPECT_FALSE(v.IsEnd());
        // 0.4 s to the end, then on from the repeat position: 1.0 + 0.6 s.
        EXPECT_NEAR(v.PositionMs(), 1600, 40);
        EXPECT_NEAR(Rms(out, 30000, 8000), 0.3536 * 32767 / 2, 0.1 * 11585 / 2);
        library.DeleteVoice(h);
    }
}

TEST_F(MediaEncodedWav, StreamsHandOutTheDecodedPcm) {
    const kavo_handle h =
        library.AddStream(NewStream(WriteEncodedWavTone(WavEncoding::ImaAdpcm, 1, 22050, 1.0, 441)), false);
    ASSERT_NE(h, 0);
    auto stream = library.Stream(h);
    const KavoWaveFormat format = stream->Format();
    EXPECT_EQ(format.format_tag, 1);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.samples_per_sec, 44100u);
    EXPECT_EQ(format.bits_per_sample, 16);
    EXPECT_NEAR(stream->LengthMs(), 1000, 30);
    std::vector<int16_t> samples(static_cast<size_t>(stream->Size()) / 2);
    int32_t read = 0;
    while (const int32_t n = stream->Read(reinterpret_cast<char*>(samples.data()) + read, 4096))
        read += n;
    // What the data holds, up to the length its header gives.
    EXPECT_LE(read, stream->Size());
    EXPECT_GT(read, stream->Size() - 4 * 441);
    EXPECT_NEAR(Rms(samples, 2000, 36000), 0.3536 * 32767, 0.1 * 11585);
    library.DeleteStream(h);
}

TEST_F(MediaEncodedWav, PlainPcmStaysWithOurReaderAndDamageIsStillRefused) {
    // A plain file never waits for FFmpeg: its length is its exact frame count.
    const kavo_handle plain = Add(WriteWav16(1, 8000, std::vector<int16_t>(8001, 100)));
    ASSERT_NE(plain, 0);
    EXPECT_EQ(Voice(plain).LengthMs(), 1000);
    const std::string adpcm = WriteEncodedWavTone(WavEncoding::MsAdpcm, 2, 22050, 0.5, 441);
    const size_t data = adpcm.find("data");
    ASSERT_NE(data, std::string::npos);
    const std::string cases[] = {
        adpcm.substr(0, data),                                                // no data chunk
        adpcm.substr(0, 8) + "AVI " + adpcm.substr(12),                       // not RIFF WAVE
        adpcm.substr(0, 20) + std::string("\x55\x55", 2) + adpcm.substr(22),  // an unknown encoding
    };
    for (const std::string& bytes : cases)
        EXPECT_EQ(Add(bytes), 0) << bytes.size();
}

}  // namespace
}  // namespace kavo::test
