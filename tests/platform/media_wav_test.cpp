/*
 * Checks the WAV reader and the rate converter on their own, without the library or the mixer. WAV
 * files are built in memory, some of them then altered byte by byte, and reach the decoder through
 * a player stream made of callbacks; the decoder parses the headers when it is constructed and
 * throws on what it refuses. Its samples are then read in small blocks and compared with known
 * values. The converter gets frames in blocks of varying size and must be finished once to give
 * out its tail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/media_library/media_error.h"
#include "platform/media_library/player_stream.h"
#include "platform/media_library/rate_converter.h"
#include "platform/media_library/wav_reader.h"
#include "tests/support/callback_stream.h"
#include "tests/support/wav_writer.h"

namespace kavo::test {
namespace {

using medialib::TPlayerStream;
using medialib::TRateConverter;
using medialib::TWavDecoder;

// The order is that of the struct: size, read, get position, set position. Each callback serves
// the stream whose address OpenWav passes along.
const medialib::TStreamCallbacks kCallbacks{TCallbackStream::GetSize, TCallbackStream::Read,
                                            TCallbackStream::GetPosition, TCallbackStream::SetPosition};

// The decoder owns the player stream, which holds just the address of the callback stream, so that
// one must outlive the decoder. A refused file throws EMediaError from here.
std::unique_ptr<TWavDecoder> OpenWav(TCallbackStream& stream) {
    return std::make_unique<TWavDecoder>(std::make_unique<TPlayerStream>(kCallbacks, &stream));
}

std::vector<int16_t> ReadAll(TWavDecoder& decoder) {
    // Read is asked for 3 frames even near the end, up to 6 samples past the stated length, so the
    // buffer needs the 16 spare ones.
    std::vector<int16_t> out(static_cast<size_t>(decoder.LengthFrames() * decoder.Channels()) + 16);
    size_t frames = 0;
    // Read counts frames, not samples, and 0 means the end. Steps of 3 put block borders inside
    // the data.
    while (size_t got = decoder.Read(out.data() + frames * decoder.Channels(), 3))
        frames += got;
    // Trimmed to what really arrived, which can be less than LengthFrames promised.
    out.resize(frames * decoder.Channels());
    return out;
}

TEST(WavReader, DecodesEveryPcmLayout) {
    struct Case {
        TWavSpec desc;
    } cases[] = {{{1, 44100, 8}}, {{2, 44100, 8}}, {{1, 22050, 16}}, {{2, 8000, 16}}, {{2, 48000, 16}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.desc.channels << "ch " << c.desc.rate << "Hz " << c.desc.bits << "bit");
        std::string data;
        std::vector<int16_t> expected;
        for (int i = 0; i < 10 * c.desc.channels; ++i) {
            if (c.desc.bits == 8) {
                // For stereo the product passes 255 and wraps: i = 11 gives 275, stored as 19. The
                // expected value is made from the wrapped byte, so both sides agree.
                const uint8_t b = static_cast<uint8_t>(i * 25);
                data.push_back(static_cast<char>(b));
                expected.push_back(static_cast<int16_t>((b - 128) * 256));
            } else {
                // The values run from -30000 to 27019 at i = 19, so they cover both signs without
                // overflowing 16 bits.
                const int16_t s = static_cast<int16_t>(i * 3001 - 30000);
                data += Pcm16Bytes({s});
                expected.push_back(s);
            }
        }
        TCallbackStream stream(WriteWav(c.desc, data));
        auto decoder = OpenWav(stream);
        EXPECT_EQ(decoder->Channels(), c.desc.channels);
        EXPECT_EQ(decoder->Rate(), c.desc.rate);
        EXPECT_EQ(decoder->LengthFrames(), 10);
        EXPECT_EQ(ReadAll(*decoder), expected);
        // Seek counts frames, so in stereo frame 7 begins at sample 14. The decoder stood at its
        // end, so this is also a seek backwards.
        ASSERT_TRUE(decoder->Seek(7));
        int16_t frame[2];
        ASSERT_EQ(decoder->Read(frame, 1), 1u);
        EXPECT_EQ(frame[0], expected[7 * c.desc.channels]);
    }
}

TEST(WavReader, WalksChunksInAnyOrderAndCutsAnOverlongData) {
    const std::string data = Pcm16Bytes({1, 2, 3, 4, 5, 6});
    {  // an odd-sized chunk before the data is padded to an even length
        TCallbackStream stream(WriteWav({2, 44100, 16}, data, "odd"));
        auto decoder = OpenWav(stream);
        EXPECT_EQ(ReadAll(*decoder), (std::vector<int16_t>{1, 2, 3, 4, 5, 6}));
    }
    {  // data before format
        const std::string file = WriteWav({1, 11025, 16}, data);
        const size_t fmt = file.find("fmt "), data_at = file.find("data");
        // The 12-byte RIFF header stays in front and the two chunks change places, so the reader
        // has to remember where the data lies until it has found the format.
        const std::string reordered =
            file.substr(0, 12) + file.substr(data_at) + file.substr(fmt, data_at - fmt);
        TCallbackStream stream(reordered);
        auto decoder = OpenWav(stream);
        EXPECT_EQ(decoder->Rate(), 11025);
        EXPECT_EQ(ReadAll(*decoder).size(), 6u);
    }
    {  // the data chunk claims more than the file holds, and ends in half a frame
        std::string file = WriteWav({2, 44100, 16}, data + std::string(1000, '\0'));
        // The chunk still claims 1012 bytes, but 14 remain: three stereo frames of 4 bytes and 2
        // bytes of a fourth, which must be dropped.
        file.resize(file.size() - 1000 + 2);
        TCallbackStream stream(file);
        auto decoder = OpenWav(stream);
        EXPECT_EQ(decoder->LengthFrames(), 3);
        EXPECT_EQ(ReadAll(*decoder), (std::vector<int16_t>{1, 2, 3, 4, 5, 6}));
    }
}

TEST(WavReader, ReadsTheExtensibleFormWithPcmInside) {
    std::string file = WriteWav({2, 44100, 16}, Pcm16Bytes({7, 8}));
    // Turn the 16-byte format into a 40-byte extensible one naming PCM as its sub-format.
    const size_t fmt = file.find("fmt ");
    std::string ext = file.substr(fmt + 8, 16);
    // The format tag is little-endian, so these two bytes make 0xFFFE, the tag of the extensible
    // form.
    ext[0] = static_cast<char>(0xFE);
    ext[1] = static_cast<char>(0xFF);
    // In order: 22 bytes of extension, 16 valid bits, channel mask 3 for front left and right,
    // then a sub-format that begins with 1 for PCM. With the 14 zeros this adds 24 bytes to the
    // first 16.
    ext += std::string("\x16\x00\x10\x00\x03\x00\x00\x00\x01\x00", 10) + std::string(14, '\0');
    // 0x28 is the new chunk size, 40. The old chunk of 8 + 16 bytes is skipped; the size in the
    // RIFF header is not updated.
    file = file.substr(0, fmt) + "fmt " + std::string("\x28\x00\x00\x00", 4) + ext + file.substr(fmt + 24);
    TCallbackStream stream(file);
    auto decoder = OpenWav(stream);
    EXPECT_EQ(ReadAll(*decoder), (std::vector<int16_t>{7, 8}));
}

TEST(WavReader, RefusesWhatItCannotPlay) {
    const std::string good = WriteWav({2, 44100, 16}, Pcm16Bytes({1, 2}));
    // Points at the body of the format chunk: the chunk's size lies 4 bytes before it, the tag at
    // 0, the channels at 2, the rate at 4 and the bits at 14.
    const size_t fmt = good.find("fmt ") + 8;
    // Overwrites bytes in place and keeps the length, so such a case differs from the good file in
    // one field and must be refused for that field alone.
    auto with = [&](size_t at, std::string bytes) {
        return good.substr(0, at) + bytes + good.substr(at + bytes.size());
    };
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"empty", ""},
        {"header only", "RIFF"},
        {"not WAVE", with(8, "AVI ")},
        {"no format", WriteWav({2, 44100, 16}, "").substr(0, 12) + good.substr(good.find("data"))},
        {"no data", good.substr(0, good.find("data"))},
        {"format too short", with(fmt - 4, std::string("\x0A\x00\x00\x00", 4))},
        {"float samples", with(fmt, std::string("\x03\x00", 2))},
        {"three channels", with(fmt + 2, std::string("\x03\x00", 2))},
        {"no channels", with(fmt + 2, std::string("\x00\x00", 2))},
        {"rate 0", with(fmt + 4, std::string(4, '\0'))},
        {"24 bits", with(fmt + 14, std::string("\x18\x00", 2))},
        {"format past the end", with(fmt - 4, std::string("\xF0\xFF\x00\x00", 4))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCallbackStream stream(c.file);
        EXPECT_THROW(OpenWav(stream), medialib::EMediaError);
    }
}

TEST(WavReader, AStreamShorterThanItsSizeEndsTheSound) {
    TCallbackStream stream(WriteWav({1, 44100, 16}, Pcm16Bytes(std::vector<int16_t>(100, 5))));
    auto decoder = OpenWav(stream);
    // The decoder has already read the headers and counts on 200 bytes of samples. Now 99 are
    // left, 49 whole frames and one odd byte, and the sound has to end there without an error.
    stream.bytes.resize(stream.bytes.size() - 101);  // the player's stream now delivers less than it said
    const auto samples = ReadAll(*decoder);
    EXPECT_EQ(samples.size(), 49u);
    // And a seek back reads again what is there.
    ASSERT_TRUE(decoder->Seek(0));
    int16_t frame;
    EXPECT_EQ(decoder->Read(&frame, 1), 1u);
}

// The whole input in blocks, then its end.
std::vector<int16_t> Convert(int channels, int rate, const std::vector<int16_t>& in, size_t block) {
    // One converter takes all blocks, since it has to carry its place between two input frames
    // from one call to the next. Both calls append to out.
    TRateConverter converter(channels, rate);
    std::vector<int16_t> out;
    const size_t frames = in.size() / channels;
    for (size_t at = 0; at < frames; at += block)
        converter.Convert(in.data() + at * channels, std::min(block, frames - at), out);
    // Gives out what the last frame still owes; without it the end of the sound would be missing.
    converter.Finish(out);
    return out;
}

TEST(RateConverter, PassesTheOutputRateThroughAndWidensMono) {
    const std::vector<int16_t> stereo = {1, -1, 2, -2, 3, -3};
    EXPECT_EQ(Convert(2, 44100, stereo, 2), stereo);
    // Each mono sample is written to both sides, so two frames become four samples.
    EXPECT_EQ(Convert(1, 44100, {5, 6}, 1), (std::vector<int16_t>{5, 5, 6, 6}));
}

TEST(RateConverter, InterpolatesAcrossBlocks) {
    // 22,050 Hz doubles the frames, each new one half-way between its neighbours.
    std::vector<int16_t> ramp;
    // Steps of 100 make the half-way values exact: output frame 3 lies between 100 and 200 and
    // must be 150.
    for (int i = 0; i < 100; ++i)
        ramp.push_back(static_cast<int16_t>(i * 100));
    const auto whole = Convert(1, 22050, ramp, 100);
    ASSERT_GE(whole.size(), 2u * 197);
    for (size_t i = 0; i < 197; ++i)
        EXPECT_EQ(whole[2 * i], static_cast<int16_t>(i * 50)) << i;
    // Cut into odd blocks, the stream converts to the same frames.
    EXPECT_EQ(Convert(1, 22050, ramp, 7), whole);
    // With blocks of one frame, each interpolated value needs neighbours from two different calls.
    EXPECT_EQ(Convert(1, 22050, ramp, 1), whole);
}

// N frames at rate R last N × 44,100 ÷ R output frames, the last frame's own span included (301 frames at
// 1,000 Hz lasted 300 ms); below the output rate the last frame holds its level to the end.
TEST(RateConverter, KeepsTheDurationToTheLastFrameAndBoundsItsOutput) {
    const struct {
        int rate, frames;
    } cases[] = {{1, 3},         {1000, 301},    {8000, 8000},   {11025, 11025},
                 {32000, 32001}, {48000, 48000}, {96000, 96000}, {500000, 500001}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames at " << c.rate << " Hz");
        // Only the last frame is not silent, and its two sides differ, so losing it or swapping
        // the channels would show.
        std::vector<int16_t> in(static_cast<size_t>(c.frames) * 2, 0);
        in[in.size() - 2] = 1000;
        in[in.size() - 1] = -1000;
        const auto out = Convert(2, c.rate, in, 1000);
        // 301 frames at 1000 Hz should give 13274.1 output frames; the tolerance of one covers the
        // rounding to whole frames.
        EXPECT_NEAR(static_cast<double>(out.size() / 2), static_cast<double>(c.frames) * 44100 / c.rate, 1.0);
        if (c.rate < 44100) {  // the last frame spans output frames of its own
            EXPECT_EQ(out[out.size() - 2], 1000);
            EXPECT_EQ(out[out.size() - 1], -1000);
        }
        TRateConverter converter(2, c.rate);
        std::vector<int16_t> block;
        // InputFor tells how many input frames fit a wanted output block. A block of 8192 is less
        // than one frame's span at 1 Hz, so at least one frame is forced.
        const size_t input = std::max<size_t>(1, converter.InputFor(8192));
        const std::vector<int16_t> silence(input * 2, 0);
        // Both calls append to the same block, so the bound is 2 * 8192 = 16384 frames, or 2 *
        // 44100 + 1 = 88201 at 1 Hz.
        converter.Convert(silence.data(), input, block);
        converter.Convert(silence.data(), input, block);
        // A frame at 1 Hz alone makes a second; every other rate keeps to the block asked for.
        EXPECT_LE(block.size() / 2, std::max<size_t>(2 * 8192, 2 * 44100 / c.rate + 1));
    }
}

}  // namespace
}  // namespace kavo::test
