// The software mixer on a fake wave-out device and a fake clock: the pump is called by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "files/stream.h"
#include "media/midi_player.h"
#include "media/wav_out.h"
#include "platform/sound_output.h"
#include "tests/support/fake_wave_out.h"

namespace kavo {
namespace {

class TFakeClock : public IMidiClock {
public:
    uint32_t now = 100000;
    uint32_t slept = 0;
    uint32_t Now() override { return now; }
    void Sleep(uint32_t ms) override {
        now += ms;
        slept += ms;
    }
};

KavoWaveFormat Format(int channels, int rate, int bits) {
    const auto align = static_cast<uint16_t>(channels * bits / 8);
    return KavoWaveFormat{1,
                          static_cast<uint16_t>(channels),
                          static_cast<uint32_t>(rate),
                          static_cast<uint32_t>(rate) * align,
                          align,
                          static_cast<uint16_t>(bits),
                          0};
}

std::string Bytes16(const std::vector<int16_t>& samples) {
    std::string bytes(samples.size() * 2, '\0');
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

// A stream that yields nothing, whatever its stated size.
class TEmptyReadStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    int64_t Read(void*, int64_t) override { return 0; }
};

// A stream that counts its reads and gives up after many, so that a read that would go on for ever ends.
class TCountingStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    static constexpr int kGiveUp = 10000;
    int reads = 0;
    int64_t Read(void* buffer, int64_t count) override {
        return ++reads > kGiveUp ? 0 : TMemoryStream::Read(buffer, count);
    }
};

class WavOutTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mixer.Open()); }

    TWavBuffer& Add(TStream& stream, const KavoWaveFormat& format = Format(2, 44100, 16)) {
        return mixer.AddStream(format, stream);
    }
    // A pump; Head then reads the first block it wrote.
    void Pump() {
        first_ = device.written.size();
        mixer.Pump();
    }
    std::vector<int16_t> Head(size_t samples) const {
        const auto& block = device.written.at(first_);
        return {block.begin(), block.begin() + static_cast<long>(samples)};
    }

    platform::TFakeWaveOut device;
    TFakeClock clock;
    TWavOut mixer{device, clock, false};
    size_t first_ = 0;
};

TEST_F(WavOutTest, ConvertsEveryFormatOfTheTableAndNothingElse) {
    EXPECT_EQ(TWavOut::kBlockBytes, 88200u);
    struct Case {
        int channels, rate, bits;
        std::string data;  // two source frames
        std::vector<int16_t> head;
        int64_t bytesPerBlock;
    };
    const std::string s16 = Bytes16({100, -200, 300, -400});
    const std::string u8 = "\x81\x7F\x82\x7E";
    const std::vector<Case> cases = {
        {2, 44100, 16, s16, {100, -200, 300, -400}, 88200},
        {1, 44100, 16, s16, {100, 100, -200, -200}, 44100},
        {2, 22050, 16, s16, {100, -200, 100, -200, 300, -400, 300, -400}, 44100},
        {2, 44100, 8, u8, {256, -256, 512, -512}, 44100},
        {1, 44100, 8, u8, {256, 256, -256, -256}, 22050},
        {2, 22050, 8, u8, {256, -256, 256, -256, 512, -512}, 22050},
        {1, 22050, 16, s16, {100, 100, 100, 100, -200, -200}, 22050},
        {1, 22050, 8, u8, {256, 256, 256, 256, -256, -256}, 11025},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + "ch " + std::to_string(c.rate) + " " +
                     std::to_string(c.bits));
        // Long enough for more than a block: the data repeated.
        std::string data;
        while (data.size() < 200000)
            data += c.data;
        TMemoryStream stream(data);
        TWavBuffer& source = Add(stream, Format(c.channels, c.rate, c.bits));
        EXPECT_TRUE(source.CanPlay());
        source.Play();
        Pump();
        ASSERT_EQ(mixer.QueuedBlocks(), 2);
        EXPECT_EQ(Head(c.head.size()), c.head);
        EXPECT_EQ(device.written.back().size(), TWavOut::kBlockFrames * 2);
        clock.now += 2000;
        EXPECT_EQ(source.GetPosition(), 2 * c.bytesPerBlock);
        mixer.RemoveBuffer(&source);
        device.PlayAll();
        Pump();
    }
    for (const KavoWaveFormat& format : {Format(2, 48000, 16), Format(2, 44100, 24), Format(3, 44100, 16)}) {
        TMemoryStream stream(std::string(1000, '\x40'));
        TWavBuffer& source = Add(stream, format);
        source.Play();
        EXPECT_FALSE(source.CanPlay());
        // Silent, and ended at once rather than never.
        EXPECT_TRUE(source.IsFinished());
        const size_t before = device.written.size();
        Pump();
        EXPECT_EQ(device.written.size(), before);
        mixer.RemoveBuffer(&source);
    }
}

TEST_F(WavOutTest, EveryFormatFillsTheWholeBlockSampleBySample) {
    // Noise of an odd number of frames, looping many times within a block, at a scaling volume and at
    // full: every sample of the block, against the table written out per sample.
    struct Case {
        int channels, rate, bits;
    } cases[] = {{2, 44100, 16}, {1, 44100, 16}, {2, 22050, 16}, {2, 44100, 8},
                 {1, 44100, 8},  {2, 22050, 8},  {1, 22050, 16}, {1, 22050, 8}};
    uint32_t seed = 7;
    for (const Case& c : cases)
        for (int32_t volume : {200, 256}) {
            SCOPED_TRACE(std::to_string(c.channels) + "ch " + std::to_string(c.rate) + " " +
                         std::to_string(c.bits) + " volume " + std::to_string(volume));
            const size_t frameBytes = static_cast<size_t>(c.channels * c.bits / 8), frames = 777;
            std::string data(frames * frameBytes, '\0');
            for (char& b : data)
                b = static_cast<char>((seed = seed * 1664525 + 1013904223) >> 24);
            TMemoryStream stream(data);
            TWavBuffer& source = Add(stream, Format(c.channels, c.rate, c.bits));
            source.SetLoop(true);
            source.SetVolume(volume);
            source.Play();
            device.PlayAll();
            Pump();
            std::vector<int16_t> expected;
            const size_t repeat = static_cast<size_t>(44100 / c.rate);
            for (size_t i = 0; i < TWavOut::kBlockFrames; ++i)
                for (int channel = 0; channel < 2; ++channel) {
                    const auto* at = reinterpret_cast<const uint8_t*>(data.data()) +
                                     (i / repeat % frames) * frameBytes +
                                     (c.channels == 2 ? channel * c.bits / 8 : 0);
                    int32_t sample;
                    if (c.bits == 8) {
                        sample = (at[0] - 128) * 256;
                    } else {
                        int16_t word;
                        std::memcpy(&word, at, 2);
                        sample = word;
                    }
                    expected.push_back(static_cast<int16_t>(volume < 255 ? (sample * volume) >> 8 : sample));
                }
            ASSERT_EQ(device.written.at(first_), expected);
            mixer.RemoveBuffer(&source);
        }
}

TEST_F(WavOutTest, AddsSourcesWithSaturationAndScalesByVolume) {
    TMemoryStream loud(Bytes16(std::vector<int16_t>(8, 30000))),
        low(Bytes16({20000, -30000, -3, 3, 5, -5, 7, 7}));
    TMemoryStream silent(Bytes16(std::vector<int16_t>(8, 1000)));
    TWavBuffer& a = Add(loud);
    TWavBuffer& b = Add(low);
    Add(silent);  // never played: not heard
    a.Play();
    b.Play();
    Pump();
    EXPECT_EQ(Head(8), (std::vector<int16_t>{32767, 0, 29997, 30003, 30005, 29995, 30007, 30007}));
    for (int volume : {255, 256, 128, 0}) {
        SCOPED_TRACE(volume);
        device.PlayAll();
        TMemoryStream stream(Bytes16({20000, -30000, -3, 3}));
        TWavBuffer& c = Add(stream);
        c.SetVolume(volume);
        c.Play();
        Pump();
        const std::vector<int16_t> expected = volume >= 255   ? std::vector<int16_t>{20000, -30000, -3, 3}
                                              : volume == 128 ? std::vector<int16_t>{10000, -15000, -2, 1}
                                                              : std::vector<int16_t>{0, 0, 0, 0};
        EXPECT_EQ(Head(4), expected);
        mixer.RemoveBuffer(&c);
    }
}

TEST_F(WavOutTest, KeepsTwoBlocksQueuedAndFinishesWhenTheLastHasPlayed) {
    // Three blocks and a half of sound.
    TMemoryStream stream(Bytes16(std::vector<int16_t>(TWavOut::kBlockFrames * 7, 1)));
    TWavBuffer& source = Add(stream);
    Pump();
    EXPECT_EQ(mixer.QueuedBlocks(), 0);  // nothing active
    source.Play();
    Pump();
    EXPECT_EQ(mixer.QueuedBlocks(), 2);
    Pump();
    EXPECT_EQ(device.written.size(), 2u);
    device.PlayOne();
    Pump();
    EXPECT_EQ(device.written.size(), 3u);
    EXPECT_FALSE(source.IsFinished());
    device.PlayOne();
    Pump();
    ASSERT_EQ(device.written.size(), 4u);
    // The last block holds half a block of sound, then silence.
    EXPECT_EQ(device.written.back()[TWavOut::kBlockFrames - 1], 1);
    EXPECT_EQ(device.written.back()[TWavOut::kBlockFrames + 1], 0);
    clock.now += 2 * kWavOutLatency + 10;
    EXPECT_FALSE(source.IsFinished());
    clock.now += 1;
    EXPECT_TRUE(source.IsFinished());
    device.PlayAll();
    Pump();
    EXPECT_EQ(mixer.QueuedBlocks(), 0);

    // Paused: silent; played again from where it was.
    source.SetPosition(7);  // inside a frame: rounded down to 4
    source.Play();
    source.Pause();
    Pump();
    EXPECT_EQ(mixer.QueuedBlocks(), 0);
    source.Play();
    Pump();
    clock.now += 2000;
    EXPECT_EQ(source.GetPosition(), 4 + 2 * int64_t{TWavOut::kBlockBytes});
}

// Empty data is never mixed, so it must end at once rather than play silence for ever.
TEST_F(WavOutTest, EmptyDataEndsAtOnce) {
    TMemoryStream stream;
    TWavBuffer& source = Add(stream);
    source.Play();
    Pump();
    EXPECT_TRUE(source.IsFinished());
}

TEST_F(WavOutTest, HeardPositionLagsTheReadByTheLatency) {
    TMemoryStream stream(std::string(TWavOut::kBlockBytes * 4, '\0'));
    TWavBuffer& source = Add(stream);
    source.Play();
    Pump();  // two blocks read at this moment
    EXPECT_EQ(source.GetPosition(), 2 * 88200 - 88200);
    clock.now += 250;
    EXPECT_EQ(source.GetPosition(), 88200 + 44100);
    clock.now += 1000;
    EXPECT_EQ(source.GetPosition(), 2 * 88200);
}

TEST_F(WavOutTest, LoopsWithoutSpinningOrShiftingFrames) {
    // Two frames 1,2 and 3,4 and a trailing odd byte.
    std::string data = Bytes16({1, 2, 3, 4}) + "\x05";
    {
        TMemoryStream stream(data);
        TWavBuffer& source = Add(stream);
        source.SetLoop(true);
        source.SetLoopStart(6);  // inside the second frame: it starts there
        EXPECT_EQ(source.LoopStart(), 4);
        source.Play();
        Pump();
        EXPECT_EQ(Head(8), (std::vector<int16_t>{1, 2, 3, 4, 3, 4, 3, 4}));
        mixer.RemoveBuffer(&source);
    }
    {
        // A loop start at the end restarts at the beginning.
        TMemoryStream stream(data);
        TWavBuffer& source = Add(stream);
        source.SetLoop(true);
        source.SetLoopStart(100);
        source.Play();
        device.PlayAll();
        Pump();
        EXPECT_EQ(Head(8), (std::vector<int16_t>{1, 2, 3, 4, 1, 2, 3, 4}));
        mixer.RemoveBuffer(&source);
    }
    {
        // Without a loop the odd byte is not half a sample.
        TMemoryStream stream(data);
        TWavBuffer& source = Add(stream);
        source.Play();
        device.PlayAll();
        Pump();
        EXPECT_EQ(Head(6), (std::vector<int16_t>{1, 2, 3, 4, 0, 0}));
        mixer.RemoveBuffer(&source);
    }
    {
        // Less than a frame between the loop start and the end: a round that adds no whole frame ends
        // the read.
        TCountingStream stream(std::string("\x90"));
        TWavBuffer& source = Add(stream, Format(2, 44100, 8));
        source.SetLoop(true);
        source.Play();
        device.PlayAll();
        Pump();
        EXPECT_LT(stream.reads, 10);
        EXPECT_EQ(Head(4), (std::vector<int16_t>{0, 0, 0, 0}));
        mixer.RemoveBuffer(&source);
    }
    {
        // A stream that yields nothing ends the read, looping or not.
        TEmptyReadStream stream(std::string(1000, '\0'));
        TWavBuffer& source = Add(stream);
        source.SetLoop(true);
        source.Play();
        device.PlayAll();
        Pump();
        EXPECT_EQ(mixer.QueuedBlocks(), 2);
        mixer.RemoveBuffer(&source);
    }
}

TEST_F(WavOutTest, ClosedMixerPlaysNothingAndCloseWaitsForBlocksABoundedTime) {
    TMemoryStream stream(std::string(TWavOut::kBlockBytes * 4, '\x10'));
    Add(stream).Play();
    Pump();
    EXPECT_FALSE(mixer.Open());  // already open
    device.returnsBlocks = false;
    mixer.Close();
    EXPECT_LE(clock.slept, 2 * kWavOutLatency + 10);
    EXPECT_GT(clock.slept, 0u);
    EXPECT_EQ(mixer.GetBufferCount(), 0);
    EXPECT_EQ(mixer.QueuedBlocks(), 0);
    EXPECT_EQ(device.closes, 1);

    device.failOpen = true;
    EXPECT_FALSE(mixer.Open());
    TWavBuffer& source = Add(stream);
    source.Play();
    EXPECT_FALSE(source.Playing());
    EXPECT_TRUE(source.IsFinished());
    Pump();
    EXPECT_EQ(device.written.size(), 2u);
}

TEST(WavOutThread, PumpsOnItsOwnThread) {
    platform::TFakeWaveOut device;
    TWavOut mixer(device, SystemMidiClock(), true);
    TMemoryStream stream(std::string(TWavOut::kBlockBytes * 4, '\x10'));
    ASSERT_TRUE(mixer.Open());
    mixer.AddStream(Format(2, 44100, 16), stream).Play();
    // The thread wakes every 125 ms; closing ends it at once.
    mixer.Close();
    EXPECT_EQ(mixer.GetBufferCount(), 0);
}

TEST(WavOutThread, TheOutputsThreadPlaysWhatTheOwnerPumpsUntilItCloses) {
    platform::TSoundOutput output(false);
    const auto device = platform::CreateWaveOut(output);
    TFakeClock clock;
    TWavOut mixer(*device, clock, false);
    TMemoryStream stream(std::string(TWavOut::kBlockBytes * 3, '\x10'));
    ASSERT_TRUE(mixer.Open());
    TWavBuffer& source = mixer.AddStream(Format(2, 44100, 16), stream);
    source.Play();
    std::atomic<bool> stop{false};
    std::atomic<size_t> heard{0};  // frames of sound, silence left out
    std::thread pull([&] {
        std::vector<int16_t> out(2 * 4096);
        while (!stop) {
            output.Mix(out.data(), 4096);
            heard += static_cast<size_t>(std::count(out.begin(), out.end(), int16_t{0x1010})) / 2;
        }
    });
    // Each pump hands back what was heard and queues the next blocks; the owner's calls go on meanwhile.
    while (heard < 3 * TWavOut::kBlockFrames) {
        mixer.Pump();
        source.SetVolume(256);
        EXPECT_GE(source.GetPosition(), 0);
        std::this_thread::yield();
    }
    mixer.Close();
    const size_t atClose = heard;
    stop = true;
    pull.join();
    EXPECT_EQ(atClose, 3 * TWavOut::kBlockFrames);
    EXPECT_EQ(heard, atClose);
    EXPECT_EQ(mixer.QueuedBlocks(), 0);
    EXPECT_EQ(output.SourceCount(), 0);
}

}  // namespace
}  // namespace kavo
