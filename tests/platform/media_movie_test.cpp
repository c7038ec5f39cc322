// Movies in the library: pictures decoded ahead on the library's thread (here in Update), converted to
// 32-bit rows and timed by the movie's sound, a voice of the mixer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "platform/av_decoder/av_memory_source.h"
#include "platform/av_decoder/av_video_decoder.h"
#include "tests/platform/media_fixture.h"
#include "tests/support/av_writer.h"

namespace kavo::test {
namespace {

// Colours are 0xRRGGBB. The tests expect the three-second clip to show red at 0 ms, green at 1200
// and 1500 ms, and blue from 2100 ms to its end, so the colour of the centre tells which part of
// the movie a picture comes from.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

class MediaMovie : public TMediaFixture {
protected:
    // The null path makes the library read from the stream. With render true the pictures come out
    // through GetFrame, with false through GetOverlay. A refused movie gives handle 0.
    kavo_handle AddMovie(const std::string& bytes, bool render = true) {
        return library.AddMovie(nullptr, NewStream(bytes), render);
    }
    // The reference outlives the local pointer, so it holds only while the library keeps the
    // movie: never use it after DeleteMovie. An unknown handle throws, which fails the test
    // instead of dereferencing null.
    medialib::TMovie& Movie(kavo_handle handle) {
        auto movie = library.Movie(handle);
        if (!movie) throw std::runtime_error("no movie");
        return *movie;
    }
    // The colour (0xRRGGBB) in the middle of the picture handed out now; 0xFFFFFFFF without one.
    static uint32_t Centre(const KavoFrame* frame) {
        // Real colours have a zero top byte, so this value can't be mistaken for one.
        if (!frame) return 0xFFFFFFFF;
        // Rows are stepped by pitch, not by width, since a row may be padded. For a 16 x 8 picture
        // this is row 4, pixel 8, at byte 4 * pitch + 32.
        const auto* p = static_cast<const uint8_t*>(frame->pixels) +
                        static_cast<ptrdiff_t>(frame->height / 2) * frame->pitch + frame->width / 2 * 4;
        // Blue is the lowest byte in memory and red the third; the fourth byte of the pixel is
        // ignored.
        return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
    // Mixes up to ms of the movie's time.
    std::vector<int16_t> PlayTo(medialib::TMovie& movie, int32_t ms) {
        // The voice's position is the movie's clock, so the movie must be playing for it to
        // advance. One millisecond is 44.1 output frames: from 0 to 1500 ms gives 1500 * 441 / 10
        // = 66150. A time already passed mixes 0 frames.
        const int32_t now = movie.Voice()->PositionMs();
        return Mix(static_cast<size_t>(std::max(ms - now, 0)) * 441 / 10);
    }
};

TEST_F(MediaMovie, PicturesFollowTheSoundTrack) {
    // Fields left out keep the defaults of ClipDesc. The case with toneHz 0 checks that the clock
    // runs even when there is nothing to hear.
    const struct {
        const char* name;
        ClipDesc desc;
    } cases[] = {
        {"MPEG-4 and PCM in AVI", {.format = ClipFormat::Avi}},
        {"WMV2 and WMAv2 in ASF", {.format = ClipFormat::Asf}},
        {"a silent clip, timed by silence", {.format = ClipFormat::Avi, .toneHz = 0}},
        {"uncompressed pictures", {.format = ClipFormat::Avi, .width = 16, .height = 8, .raw = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string clip = WriteClip(c.desc);
        const kavo_handle h = AddMovie(clip);
        ASSERT_NE(h, 0);
        auto& m = Movie(h);
        EXPECT_EQ(m.SourceWidth(), c.desc.width);
        EXPECT_EQ(m.SourceHeight(), c.desc.height);
        EXPECT_NEAR(m.Voice()->LengthMs(), 3000, 120);
        // A decoder opened directly on the same bytes must give the same length as the voice, or
        // the sound and the pictures would end at different times.
        EXPECT_EQ(m.Voice()->LengthMs(),
                  av::TAvVideoDecoder(std::make_shared<av::TMemoryAvSource>(clip.data(), clip.size()))
                      .DurationMs());
        // Stopped at 0 the first picture is due already.
        library.Update();
        // NeedPaint stays true until GetFrame takes the due picture, so it has to be asked before
        // GetFrame and again after it.
        EXPECT_TRUE(m.NeedPaint());
        EXPECT_TRUE(NearColour(Centre(m.GetFrame()), kRed));
        EXPECT_FALSE(m.NeedPaint());
        m.Voice()->Play();
        const auto out = PlayTo(m, 1500);
        EXPECT_TRUE(m.NeedPaint());
        const KavoFrame* frame = m.GetFrame();
        EXPECT_TRUE(NearColour(Centre(frame), kGreen)) << std::hex << Centre(frame);
        // Centre copes with a null frame, so the colour check above can run first; this assertion
        // stops the test before the fields are read.
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->width, c.desc.width);
        EXPECT_GE(frame->pitch, c.desc.width * 4);
        // The 22050 samples measured are half a second, in which a 440 Hz tone crosses zero 440
        // times. Starting at frame 8000 leaves out the beginning of the sound. The silent clip
        // must give exact zeros.
        if (c.desc.toneHz > 0)
            EXPECT_NEAR(Crossings(out, 8000, 22050), 440, 8);
        else
            EXPECT_EQ(Rms(out, 0, out.size() / 2), 0.0);
        PlayTo(m, 2500);
        EXPECT_TRUE(NearColour(Centre(m.GetFrame()), kBlue));
        // Another second from 2500 ms runs to about 3500 ms, well past the length of some 3000 ms.
        Mix(44100);
        EXPECT_TRUE(m.Voice()->IsEnd());
        // At its end the movie keeps its last picture.
        EXPECT_TRUE(NearColour(Centre(m.GetFrame()), kBlue));
        library.DeleteMovie(h);
    }
}

TEST_F(MediaMovie, SeeksAndRepeatsWithTheirPictures) {
    const kavo_handle h = AddMovie(WriteClip({}));
    auto& m = Movie(h);
    // The voice is still stopped: a seek alone must bring up the picture of the new place at the
    // next Update.
    m.Voice()->SetPositionMs(2100);
    library.Update();
    EXPECT_TRUE(NearColour(Centre(m.GetFrame()), kBlue));
    m.Voice()->SetPositionMs(1200);
    // A picture of the old place is never handed out after the jump.
    EXPECT_TRUE(NearColour(Centre(m.GetFrame()), kBlue));
    // Until this Update has decoded at 1200 ms, GetFrame keeps returning the blue picture it
    // already gave out at 2100 ms. Only afterwards can green appear.
    library.Update();
    EXPECT_TRUE(NearColour(Centre(m.GetFrame()), kGreen));
    m.Voice()->SetAutoRepeat(true);
    m.Voice()->Play();
    PlayTo(m, 2900);
    EXPECT_TRUE(NearColour(Centre(m.GetFrame()), kBlue));
    // Round the end and into the first second again.
    Mix(44100 / 2);
    // 22050 frames are 500 ms, so from 2900 ms the voice passes the end near 3000 ms and lands at
    // about 400 ms, where the picture is red again.
    EXPECT_FALSE(m.Voice()->IsEnd());
    EXPECT_LT(m.Voice()->PositionMs(), 1000);
    library.Update();
    EXPECT_TRUE(NearColour(Centre(m.GetFrame()), kRed));
}

// The converter writes whole blocks of pixels: a width that is not a multiple of its block must neither
// write past the rows it is given nor leave the last pixels of a row unconverted.
TEST_F(MediaMovie, PicturesOfEveryWidthAreWholeAndStayInTheirRows) {
    constexpr int kHeight = 16;
    constexpr size_t kGuard = 64;
    // The colour bytes lie in the same order in 24-bit and 32-bit pixels, so one check serves
    // both.
    const auto red = [](const uint8_t* p) {
        return NearColour(uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0], kRed);
    };
    // None of these widths is a multiple of 16, and 10 is not even a multiple of 4, so each leaves
    // a rest at the end of the row for some block size.
    for (const int width : {10, 20, 24, 36}) {
        SCOPED_TRACE(width);
        // With a single colour each pixel can be compared with red, and the bottom-up order of the
        // 24-bit rows makes no difference.
        const std::string clip =
            WriteClip({.width = width, .height = kHeight, .fps = 5, .colours = {kRed}, .toneHz = 0});
        for (const int bytes : {4, 3}) {
            av::TAvVideoDecoder decoder(std::make_shared<av::TMemoryAvSource>(clip.data(), clip.size()));
            ASSERT_TRUE(decoder.Next());
            // Rows as tight as the callers' own: 32-bit pixels, or 24-bit ones padded to 4 bytes.
            const int32_t pitch = bytes == 4 ? width * 4 : (width * 3 + 3) / 4 * 4;
            // The filler is far from red, so a pixel left unconverted shows up, and the guard
            // after the last row shows a write past the buffer's rows.
            std::vector<uint8_t> rows(static_cast<size_t>(pitch) * kHeight + kGuard, 0xA5);
            ASSERT_TRUE(bytes == 4 ? decoder.Convert(rows.data(), pitch)
                                   : decoder.ConvertBottomUp24(rows.data(), pitch));
            for (size_t i = rows.size() - kGuard; i < rows.size(); ++i)
                ASSERT_EQ(rows[i], 0xA5) << "written " << i - (rows.size() - kGuard) << " past the rows";
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_TRUE(red(rows.data() + static_cast<ptrdiff_t>(y) * pitch + x * bytes))
                        << bytes << " bytes, " << x << "," << y;
        }
        // The same clip goes through the library too, where the frame brings its own pitch instead
        // of the caller's.
        const kavo_handle h = AddMovie(clip);
        ASSERT_NE(h, 0);
        library.Update();
        const KavoFrame* frame = Movie(h).GetFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->width, width);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_TRUE(red(static_cast<const uint8_t*>(frame->pixels) +
                                static_cast<ptrdiff_t>(y) * frame->pitch + x * 4))
                    << x << "," << y;
        library.DeleteMovie(h);
    }
}

TEST_F(MediaMovie, AnOverlayIsHandedOutWhenVisibleAndPlaced) {
    const kavo_handle h = AddMovie(WriteClip({}), false);
    auto& m = Movie(h);
    library.Update();
    KavoOverlay overlay{};
    // Update has run, yet a movie added without render gives nothing through GetFrame and never
    // asks for painting. GetOverlay refuses as well while the movie is neither visible nor placed;
    // being visible alone is still not enough.
    EXPECT_EQ(m.GetFrame(), nullptr);
    EXPECT_FALSE(m.NeedPaint());
    EXPECT_FALSE(m.GetOverlay(overlay));
    m.SetVisible(true);
    EXPECT_FALSE(m.GetOverlay(overlay));
    // Both rectangles are 56 x 48, so the picture is cropped by 8 pixels on the left but not
    // scaled.
    const KavoRect source{8, 0, 64, 48}, dest{100, 50, 156, 98};
    m.SetRect(&source, &dest);
    ASSERT_TRUE(m.GetOverlay(overlay));
    EXPECT_EQ(overlay.dest.left, 100);
    EXPECT_EQ(overlay.source.left, 8);
    EXPECT_TRUE(NearColour(Centre(&overlay.frame), kRed));
    // The serial lets a caller tell a new picture from one it already has; it must differ once the
    // movie has moved on from red to green.
    const uint32_t first = overlay.serial;
    m.Voice()->Play();
    PlayTo(m, 1500);
    ASSERT_TRUE(m.GetOverlay(overlay));
    EXPECT_NE(overlay.serial, first);
    EXPECT_TRUE(NearColour(Centre(&overlay.frame), kGreen));
    // The rectangles stay set, so hiding alone must be enough to withhold the overlay.
    m.SetVisible(false);
    EXPECT_FALSE(m.GetOverlay(overlay));
}

TEST_F(MediaMovie, RefusesWhatItCannotPlay) {
    const std::string clip = WriteClip({});
    // Each of these must end in handle 0, not in an exception: no bytes, a file cut after 300,
    // sound without pictures, a protected file and a picture that is too wide.
    const std::string cases[] = {
        "",
        clip.substr(0, 300),
        WriteWmaTone(2, 44100, 0.3, 440),  // sound only
        ProtectWma(WriteClip({.format = ClipFormat::Asf})),
        // A side over 8192 pixels is refused before any picture is made.
        WriteClip({.width = 8200, .height = 2, .colours = {kRed}, .toneHz = 0, .raw = true}),
    };
    for (const auto& bytes : cases)
        EXPECT_EQ(AddMovie(bytes), 0) << bytes.size();
    EXPECT_EQ(library.AddMovie("/no/such/movie.avi", nullptr, true), 0);
    // The uncut clip is accepted by the same library, so the earlier refusals came from the bytes
    // and left it usable.
    EXPECT_NE(AddMovie(clip), 0);
}

TEST_F(MediaMovie, ReadsAFileOnDiskWithoutAStream) {
    // mkstemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char path[] = "/tmp/kavo-movie-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string clip = WriteClip({});
    ASSERT_EQ(write(fd, clip.data(), clip.size()), static_cast<ssize_t>(clip.size()));
    close(fd);
    const kavo_handle h = library.AddMovie(path, nullptr, true);
    // Removing the name before the assertion leaves no file behind when AddMovie fails. On POSIX a
    // file that is still open stays readable without its name, so the later Update can go on
    // decoding.
    unlink(path);
    ASSERT_NE(h, 0);
    library.Update();
    EXPECT_TRUE(NearColour(Centre(Movie(h).GetFrame()), kRed));
}

TEST_F(MediaMovie, NoReadOfTheStreamAfterDelete) {
    // The test keeps this pointer to read the call counter after the movie is gone, so deleting
    // the movie must not destroy the stream.
    TCallbackStream* stream = NewStream(WriteClip({}));
    const kavo_handle h = library.AddMovie(nullptr, stream, true);
    ASSERT_NE(h, 0);
    Movie(h).Voice()->Play();
    Mix(4410);
    library.DeleteMovie(h);
    // The count is taken after DeleteMovie, so reads made while playing or deleting are allowed;
    // the next 100 ms of mixing must add none.
    const int calls = stream->calls;
    Mix(4410);
    EXPECT_EQ(stream->calls, calls);
}

}  // namespace
}  // namespace kavo::test
