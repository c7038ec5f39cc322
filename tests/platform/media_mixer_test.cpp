/*
 * Checks what voices put into the mixed output, sample by sample, and how position, end, pause,
 * volume, pan and repeat behave around it. Most tests add a WAV made in memory, start its voice
 * and call the fixture's Mix, which alternates decoding and mixing on the test's own thread, so
 * results are exact and do not depend on timing. The last tests instead turn on the library's
 * thread, to check deleting, playing without a device and the final clean-up. Ramps serve as
 * sounds because each frame's value tells which frame it is.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/platform/media_fixture.h"
#include "tests/support/wav_writer.h"

namespace kavo::test {
namespace {

using medialib::DecibelGain;

class MediaMixer : public TMediaFixture {};

// Positions and counts are in stereo frames, two samples each. Nothing checks the bounds: from +
// count must not exceed the frames in samples.
std::vector<int16_t> Frames(const std::vector<int16_t>& samples, size_t from, size_t count) {
    return {samples.begin() + from * 2, samples.begin() + (from + count) * 2};
}

// The file already has the mixer's rate and channel count, and volume and pan are untouched, so
// the samples must come out unchanged, followed by silence.
TEST_F(MediaMixer, PlaysAWavSampleForSample) {
    const auto ramp = StereoRamp(3000);
    const kavo_handle h = Add(WriteWav16(2, 44100, ramp));
    ASSERT_NE(h, 0);
    EXPECT_EQ(Voice(h).LengthMs(), 3000 * 1000 / 44100);
    // Created stopped: silent.
    EXPECT_EQ(Mix(100), std::vector<int16_t>(200, 0));
    Voice(h).Play();
    const auto out = Mix(4000);
    EXPECT_EQ(Frames(out, 0, 3000), ramp);
    EXPECT_EQ(Frames(out, 3000, 1000), std::vector<int16_t>(2000, 0));
}

// 8-bit WAV samples are unsigned around 128, so 200 becomes (200 - 128) * 256 = 18,432. The mono
// value must appear on both sides, and twice as many frames come out as went in.
TEST_F(MediaMixer, ConvertsEightBitMonoAtAnotherRate) {
    const kavo_handle h = Add(WriteWav({1, 22050, 8}, std::string(2205, static_cast<char>(200))));
    Voice(h).Play();
    EXPECT_EQ(Voice(h).LengthMs(), 100);
    const auto out = Mix(5000);
    // 0.1 s becomes 4,410 frames (the last input frame has no successor to interpolate towards).
    for (size_t i = 0; i < 2 * 4408; ++i)
        ASSERT_EQ(out[i], (200 - 128) * 256) << i;
    // The left sample of frame 4,415, just past the end of the sound.
    EXPECT_EQ(out[2 * 4410 + 10], 0);
    EXPECT_TRUE(Voice(h).IsEnd());
}

TEST_F(MediaMixer, VolumeIsDecibelsAndClamped) {
    const struct {
        int32_t set, stored;
    } cases[] = {{0, 0},           {-600, -600}, {-2000, -2000},  {-9999, -9999},
                 {-10000, -10000}, {500, 0},     {-20000, -10000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        const kavo_handle h = Add(WriteWav16(2, 44100, std::vector<int16_t>(200, 20000)));
        Voice(h).SetVolume(c.set);
        Voice(h).Play();
        EXPECT_EQ(Voice(h).Volume(), c.stored);
        // The gain is a factor in 1/65536 steps: -2000 gives 65536 / 10 = 6,554 rounded, and 20000
        // becomes 2000. Silence needs its own case, since the formula at -10000 gives 0.66, which
        // would round to 1 and not 0.
        const int32_t gain =
            c.stored <= -10000 ? 0
                               : static_cast<int32_t>(std::lround(65536 * std::pow(10.0, c.stored / 2000.0)));
        EXPECT_EQ(DecibelGain(c.stored), gain);
        const auto out = Mix(10);
        EXPECT_EQ(out[0], (20000 * gain) >> 16);
        EXPECT_EQ(out[1], (20000 * gain) >> 16);
        // A voice left behind would add its samples to the next case's mix.
        library.DeleteVoice(h);
    }
    // -600 hundredths of a decibel is half the amplitude, near enough.
    EXPECT_NEAR(DecibelGain(-600) / 65536.0, 0.501, 0.001);
}

// A positive pan lowers the left side, a negative one the right, and the near side keeps the
// volume. Pan and volume add up in decibels: volume -1000 with pan 3000 leaves -4000 on the left
// and -1000 on the right.
TEST_F(MediaMixer, PanAttenuatesTheFarChannel) {
    const struct {
        int32_t volume, pan, stored, left_db, right_db;
    } cases[] = {
        {0, 0, 0, 0, 0},
        {0, 2000, 2000, -2000, 0},
        {0, -10000, -10000, 0, -10000},
        {-1000, 3000, 3000, -4000, -1000},
        {0, 20000, 10000, -10000, 0},
        {0, -20000, -10000, 0, -10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pan);
        const kavo_handle h = Add(WriteWav16(2, 44100, std::vector<int16_t>(200, -16000)));
        Voice(h).SetVolume(c.volume);
        Voice(h).SetPan(c.pan);
        EXPECT_EQ(Voice(h).Pan(), c.stored);
        Voice(h).Play();
        const auto out = Mix(4);
        // The shift rounds a negative product downwards: -16000 * 6554 / 65536 is about -1600.1
        // and gives -1601. A division here would round towards zero and differ by one.
        EXPECT_EQ(out[0], (-16000 * DecibelGain(c.left_db)) >> 16);
        EXPECT_EQ(out[1], (-16000 * DecibelGain(c.right_db)) >> 16);
        library.DeleteVoice(h);
    }
}

// Three voices add up to 90,000 and -90,000. Without the limit 90,000 would wrap to 24,464 in 16
// bits.
TEST_F(MediaMixer, TheSumSaturates) {
    const std::vector<int16_t> loud = {30000, -30000, 30000, -30000};
    for (int i = 0; i < 3; ++i)
        Voice(Add(WriteWav16(2, 44100, loud))).Play();
    const auto out = Mix(2);
    EXPECT_EQ(out, (std::vector<int16_t>{32767, -32768, 32767, -32768}));
}

TEST_F(MediaMixer, ReportsTheEndUntilMovedAndPlaysAgainFromTheStart) {
    // Starts at 1 so that no frame of the sound can be mistaken for silence.
    const auto ramp = StereoRamp(500, 1);
    const kavo_handle h = Add(WriteWav16(2, 44100, ramp));
    auto& v = Voice(h);
    v.Play();
    EXPECT_TRUE(v.IsPlaying());
    EXPECT_FALSE(v.IsEnd());
    Mix(1000);
    EXPECT_TRUE(v.IsEnd());
    EXPECT_FALSE(v.IsPlaying());
    EXPECT_TRUE(v.IsEnd());  // for as long as it stands there
    EXPECT_EQ(v.PositionMs(), v.LengthMs());
    // Playing a voice that stands at its end goes back to the first frame, and the end is no
    // longer reported.
    v.Play();
    EXPECT_FALSE(v.IsEnd());
    EXPECT_EQ(Frames(Mix(500), 0, 500), ramp);
    // Runs into the end a second time, so that the seek after it has an end to clear.
    Mix(10);
    v.SetPositionMs(5);
    EXPECT_FALSE(v.IsEnd());
}

TEST_F(MediaMixer, PausingHoldsThePositionAndResumes) {
    const auto ramp = StereoRamp(4000, 1);
    const kavo_handle h = Add(WriteWav16(2, 44100, ramp));
    auto& v = Voice(h);
    v.Play();
    Mix(441);
    EXPECT_EQ(v.PositionMs(), 10);
    v.Pause();
    EXPECT_TRUE(v.IsPaused());
    EXPECT_FALSE(v.IsPlaying());
    EXPECT_EQ(Mix(1000), std::vector<int16_t>(2000, 0));
    EXPECT_EQ(v.PositionMs(), 10);
    v.Play();
    EXPECT_FALSE(v.IsPaused());
    // 441 frames were heard before the pause, so the sound goes on with frame 441, none lost or
    // repeated.
    EXPECT_EQ(Frames(Mix(100), 0, 100), Frames(ramp, 441, 100));
}

TEST_F(MediaMixer, ThePositionIsWhatWasHeardNotWhatWasDecoded) {
    const kavo_handle h = Add(WriteWav16(2, 44100, StereoRamp(20000, 1)));
    auto& v = Voice(h);
    library.Update();  // decodes far ahead
    EXPECT_GT(v.WriteOffsetBytes(), 0);
    EXPECT_EQ(v.PositionMs(), 0);
    v.Play();
    Mix(4410);
    EXPECT_EQ(v.PositionMs(), 100);
    // A frame is two 16-bit samples, 4 bytes, so 4,410 frames heard are 17,640 bytes.
    EXPECT_EQ(v.ReadOffsetBytes(), 4410 * 4);
    EXPECT_EQ(v.RingBytes(), static_cast<int32_t>(medialib::TVoice::kRingFrames * 4));
}

TEST_F(MediaMixer, SeeksToTheFrameOfAPosition) {
    const auto ramp = StereoRamp(20000, 1);
    const kavo_handle h = Add(WriteWav16(2, 44100, ramp));
    auto& v = Voice(h);
    v.Play();
    Mix(100);
    // Much of the sound is already decoded by now; frames waiting from before the seek must not be
    // heard after it.
    v.SetPositionMs(200);  // frame 8,820
    EXPECT_EQ(v.PositionMs(), 200);
    EXPECT_EQ(Frames(Mix(10), 0, 10), Frames(ramp, 8820, 10));
    v.SetPositionMs(-100);
    EXPECT_EQ(v.PositionMs(), 0);
    EXPECT_EQ(Frames(Mix(10), 0, 10), Frames(ramp, 0, 10));
    // Past the end the position is held to the length, as a negative one is held to 0.
    v.SetPositionMs(100000);
    EXPECT_EQ(v.PositionMs(), v.LengthMs());
    Mix(100);
    EXPECT_TRUE(v.IsEnd());
}

TEST_F(MediaMixer, LoopsAtTheRepeatPosition) {
    const auto ramp = StereoRamp(1000, 1);
    const kavo_handle h = Add(WriteWav16(2, 44100, ramp));
    auto& v = Voice(h);
    v.SetAutoRepeat(true);
    v.SetRepeatPositionMs(10);  // frame 441
    v.Play();
    // The first pass takes 1,000 frames and each later one 1,000 - 441 = 559. The position is
    // rounded to the nearest millisecond: frame 823 lies at 18.66 ms and is reported as 19.
    const auto out = Mix(2500);
    EXPECT_EQ(Frames(out, 0, 1000), ramp);
    EXPECT_EQ(Frames(out, 1000, 559), Frames(ramp, 441, 559));
    EXPECT_EQ(Frames(out, 1559, 559), Frames(ramp, 441, 559));
    EXPECT_FALSE(v.IsEnd());
    // The third pass began at frame 2,118 of the output: 382 frames later it stands at 441 + 382.
    EXPECT_EQ(v.PositionMs(), (823 * 1000 + 22050) / 44100);
}

TEST_F(MediaMixer, ARepeatPositionPastTheEndRepeatsFromTheStart) {
    const auto ramp = StereoRamp(300, 1);
    const kavo_handle h = Add(WriteWav16(2, 44100, ramp));
    auto& v = Voice(h);
    v.SetAutoRepeat(true);
    // The sound lasts under 7 ms. Taken as it is, this position would leave no frame to repeat.
    v.SetRepeatPositionMs(5000);
    v.Play();
    const auto out = Mix(600);
    EXPECT_EQ(Frames(out, 300, 300), ramp);
}

// After 200 of 1,000 frames, 800 are left. The further passes waiting in the ring must not be
// heard once repeating is off.
TEST_F(MediaMixer, RepeatTurnedOffEndsAtTheDataEvenWhenDecodedPastIt) {
    const auto ramp = StereoRamp(1000, 1);
    const kavo_handle h = Add(WriteWav16(2, 44100, ramp));
    auto& v = Voice(h);
    v.SetAutoRepeat(true);
    v.Play();
    Mix(200);  // the ring already holds several passes
    v.SetAutoRepeat(false);
    const auto out = Mix(2000);
    EXPECT_EQ(Frames(out, 0, 800), Frames(ramp, 200, 800));
    EXPECT_EQ(Frames(out, 800, 1200), std::vector<int16_t>(2400, 0));
    EXPECT_TRUE(v.IsEnd());
}

// The reverse case: the end was already decoded as final, yet after the 800 frames left the sound
// must start over at frame 0, no repeat position being set.
TEST_F(MediaMixer, RepeatTurnedOnAfterTheDataWasDecodedStillLoops) {
    const auto ramp = StereoRamp(1000, 1);
    const kavo_handle h = Add(WriteWav16(2, 44100, ramp));
    auto& v = Voice(h);
    v.Play();
    Mix(200);  // everything decoded, the end known
    v.SetAutoRepeat(true);
    const auto out = Mix(1800);
    EXPECT_EQ(Frames(out, 800, 1000), ramp);
    EXPECT_FALSE(v.IsEnd());
}

TEST_F(MediaMixer, RefusesDataItCannotPlay) {
    EXPECT_EQ(Add("not a sound"), 0);
    // The refused data before it has used up no handle.
    EXPECT_EQ(Add(WriteWav16(2, 44100, {1, 2})), 1);        // handles start at 1
    EXPECT_EQ(Add(WriteWav16(2, 44100, {1, 2}), true), 0);  // WAV handed over as Ogg
    EXPECT_EQ(library.AddVoice(nullptr, false), 0);
    medialib::TMediaLibrary no_callbacks;
    EXPECT_EQ(no_callbacks.AddVoice(NewStream(WriteWav16(2, 44100, {1, 2})), false), 0);
    EXPECT_EQ(library.VoiceCount(), 1);
}

// With no frames a repeat never gets any further, so the voice has to end instead of looping for
// ever.
TEST_F(MediaMixer, AnEmptySoundEndsAtOnceEvenWhenRepeating) {
    const kavo_handle h = Add(WriteWav16(2, 44100, {}));
    auto& v = Voice(h);
    v.SetAutoRepeat(true);
    v.Play();
    EXPECT_EQ(Mix(10), std::vector<int16_t>(20, 0));
    EXPECT_TRUE(v.IsEnd());
}

TEST_F(MediaMixer, DeletingStopsEveryUseOfTheStreamWhileTheThreadDecodes) {
    library.SetUseThread(true);
    std::atomic<bool> stop{false};
    // Stands in for the device, mixing on its own thread.
    std::thread device([&] {
        std::vector<int16_t> out(512 * 2);
        while (!stop) {
            library.Mixer().Mix(out.data(), 512);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    // The sleep of 0 to 3 ms and the seek in every third round make the deletion meet the decoding
    // at different stages.
    for (int round = 0; round < 40; ++round) {
        TCallbackStream* stream = NewStream(WriteWav16(2, 22050, StereoRamp(30000)));
        const kavo_handle h = library.AddVoice(stream, false);
        ASSERT_NE(h, 0);
        library.Voice(h)->SetAutoRepeat(true);
        library.Voice(h)->Play();
        if (round % 3 == 0) library.Voice(h)->SetPositionMs(round * 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 4));
        library.DeleteVoice(h);
        // Once DeleteVoice has returned the stream must not be called again, so the count has to
        // stay the same through the pause.
        const int calls = stream->calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(stream->calls, calls) << "round " << round;
        // The player may free its stream now.
        stream->bytes.clear();
        stream->bytes.shrink_to_fit();
    }
    stop = true;
    // The thread uses the library's mixer and this function's locals, so it must have ended before
    // they go.
    device.join();
    EXPECT_EQ(library.VoiceCount(), 0);
}

TEST_F(MediaMixer, WithoutASoundDeviceSoundsStillEndInRealTime) {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    // A copy, since the setenv below may invalidate the pointer that getenv returned.
    const std::string saved = driver ? driver : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const bool opened = library.Init({TCallbackStream::GetSize, TCallbackStream::Read,
                                      TCallbackStream::GetPosition, TCallbackStream::SetPosition});
    // Put back before anything is checked, so the made-up driver does not reach later tests.
    if (driver)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    EXPECT_FALSE(opened);
    // Nobody calls Update or Mix in this test, so the library itself has to move the sound along.
    library.SetUseThread(true);
    auto& v = Voice(Add(WriteWav16(2, 44100, StereoRamp(4410))));  // 0.1 s
    const auto start = std::chrono::steady_clock::now();
    v.Play();
    while (!v.IsEnd() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(v.IsEnd());
    // Half the sound's 100 ms, a loose lower bound: it fails if the frames are run through at once
    // instead of at the speed of playing.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    library.Final();
}

TEST_F(MediaMixer, FinalFreesEverythingAndForgetsTheCallbacks) {
    const kavo_handle h = Add(WriteWav16(2, 44100, StereoRamp(100)));
    library.SetUseThread(true);
    library.Final();
    EXPECT_EQ(library.Voice(h), nullptr);
    EXPECT_EQ(library.VoiceCount(), 0);
    // The same kind of data was accepted above. It is refused now because the library has no
    // callbacks left to read a stream with.
    EXPECT_EQ(Add(WriteWav16(2, 44100, StereoRamp(100))), 0);
}

}  // namespace
}  // namespace kavo::test
