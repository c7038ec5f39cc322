// Windows Media sounds in the library: copied at Add, decoded through FFmpeg and resampled to the
// mixer's 44,100 Hz stereo, refused when they cannot be played.
#include <gtest/gtest.h>

#include "platform/av_decoder/av_audio_decoder.h"
#include "platform/av_decoder/av_memory_source.h"
#include "tests/platform/media_fixture.h"
#include "tests/support/av_writer.h"

namespace kavo::test {
namespace {

class MediaWma : public TMediaFixture {
protected:
    kavo_handle AddWma(const std::string& bytes) {
        return library.AddWmaVoice(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    medialib::TVoice& Wma(kavo_handle handle) {
        auto voice = library.WmaVoice(handle);
        if (!voice) throw std::runtime_error("no voice");
        return *voice;
    }
};

TEST_F(MediaWma, PlaysAToneResampledAtItsLevelAndPitch) {
    const struct { int channels, rate; } cases[] = {{2, 44100}, {1, 22050}, {2, 48000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << "ch " << c.rate);
        // The caller's bytes go away at once: the library keeps a copy.
        kavo_handle h = 0;
        int64_t duration = 0;
        {
            const std::string bytes = WriteWmaTone(c.channels, c.rate, 1.0, 441, 0.5);
            h = AddWma(bytes);
            duration = av::TAvAudioDecoder(std::make_shared<av::TMemoryAvSource>(bytes.data(), bytes.size()))
                           .DurationMs();
        }
        ASSERT_NE(h, 0);
        auto& v = Wma(h);
        // The container's own length, to the millisecond.
        EXPECT_NEAR(duration, 1000, 60);
        EXPECT_EQ(v.LengthMs(), duration);
        v.Play();
        const auto out = Mix(60000);
        EXPECT_NEAR(Rms(out, 4000, 36000), 0.3536 * 32767, 0.1 * 11585);
        EXPECT_NEAR(Crossings(out, 4000, 22050), 441, 6);
        EXPECT_TRUE(v.IsEnd());
        // Every frame of it was heard, the resampler's last ones included.
        EXPECT_EQ(v.PositionMs(), v.LengthMs());
        EXPECT_EQ(Rms(out, 55000, 4000), 0.0);
        library.DeleteWmaVoice(h);
        EXPECT_EQ(library.WmaVoice(h), nullptr);
    }
}

// Sounds of one or a few codec frames: whatever the decoder gives of them, the position reaches the
// container's length at the end, as a script waiting for it expects.
TEST_F(MediaWma, ShortSoundsEndAtTheirLength) {
    for (const int rate : {22050, 44100, 48000}) {
        for (const int ms : {1, 12, 30, 46, 47, 70, 93, 140}) {
            SCOPED_TRACE(testing::Message() << ms << " ms at " << rate << " Hz");
            const kavo_handle h = AddWma(WriteWmaTone(rate == 22050 ? 1 : 2, rate, ms / 1000.0, 441, 0.5));
            ASSERT_NE(h, 0);
            auto& v = Wma(h);
            EXPECT_GT(v.LengthMs(), 0);
            v.Play();
            for (int i = 0; i < 20 && !v.IsEnd(); ++i)
                Mix(4410);
            EXPECT_TRUE(v.IsEnd());
            EXPECT_EQ(v.PositionMs(), v.LengthMs());
            library.DeleteWmaVoice(h);
        }
    }
}

TEST_F(MediaWma, SeeksAndRepeats) {
    const kavo_handle h = AddWma(WriteWmaTone(2, 44100, 2.0, 300, 0.5));
    auto& v = Wma(h);
    v.SetPositionMs(1500);
    v.Play();
    Mix(4410);
    EXPECT_NEAR(v.PositionMs(), 1600, 30);
    v.SetAutoRepeat(true);
    const auto out = Mix(44100);
    // Past the end it goes on from the start (after the few blocks of silence the encoder leaves at the
    // end of the data).
    EXPECT_FALSE(v.IsEnd());
    EXPECT_GT(Rms(out, 30000, 8000), 0.3 * 32767);
    EXPECT_LT(v.PositionMs(), 1200);
}

TEST_F(MediaWma, RefusesWhatItCannotPlay) {
    const std::string tone = WriteWmaTone(2, 44100, 0.5, 440);
    const std::string cases[] = {
        "",
        "not a sound at all, but long enough to be probed as one",
        ProtectWma(tone),
        tone.substr(0, 200),
        WriteClip({.format = ClipFormat::Avi, .toneHz = 0}),  // pictures only
    };
    for (const auto& bytes : cases)
        EXPECT_EQ(AddWma(bytes), 0) << bytes.size();
    EXPECT_EQ(library.AddWmaVoice(nullptr, 100), 0);
    // The same sound unprotected plays.
    EXPECT_NE(AddWma(tone), 0);
}

TEST_F(MediaWma, NothingBeforeTheCallbacksAreGiven) {
    medialib::TMediaLibrary fresh;
    const std::string tone = WriteWmaTone(2, 44100, 0.2, 440);
    EXPECT_EQ(fresh.AddWmaVoice(tone.data(), static_cast<int32_t>(tone.size())), 0);
}

}  // namespace
}  // namespace kavo::test
