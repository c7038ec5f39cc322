// A 640 x 480 MPEG-4 clip of 300 pictures played through the media library as the movie component shows
// it (demux, decode, conversion to 32-bit rows, the component's copy into its surface and the draw onto an
// 800 x 600 screen), beside the same work done by the libraries alone, and both far faster than the
// clip's 10 s.
//
// The pair with a goal holds our code to the least program doing that work (goal: at most 1.1 times):
// libavformat demuxing the clip from memory as the movie reads its stream, libavcodec decoding it on one
// thread, swscale converting each picture to 32-bit rows as our decoder does, then the rows copied into
// a 640 x 480 picture and those onto the screen as plain memcpy rows. Each side makes, per play, what a
// movie makes (the converter's output, the component's surface); the screen exists before, as the
// scene's does. The copy into the component's surface stays on both sides: the library converts
// pictures ahead of their time into a queue of its own, and the component takes the one due when it
// draws, into a surface of the screen's depth.
//
// For information only, the first pair sets the movie beside libavcodec decoding the same packets
// alone (read out of the container once before the loop): the passes over every picture that the
// plain decode leaves out cost more than half the decode, and their share depends on the machine's
// memory more than on its processor; the work by the libraries alone is timed beside it.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/movie_clip.h"
#include "bench/side_by_side.h"
#include "components/kavo_custom_image.h"
#include "components/kavo_video.h"
#include "graphics/dibx.h"
#include "platform/media_library/media_library.h"
#include "tests/support/callback_stream.h"

namespace {

using kavo::bench::Clip;
using kavo::bench::DecodeAlone;
using kavo::bench::kFps;
using kavo::bench::kPictures;
using kavo::bench::Packets;

// The scene's screen, made once: both sides draw onto one of their own.
constexpr int kScreenWidth = 800, kScreenHeight = 600;

// Ours: the movie played picture by picture, each one copied and drawn as the component does.
int PlayThroughLibrary() {
    static kavo::TDIBX screen;
    if (screen.GetWidth() != kScreenWidth) screen.SetSize(kScreenWidth, kScreenHeight, 32);
    using kavo::test::TCallbackStream;
    TCallbackStream stream(Clip());
    kavo::medialib::TMediaLibrary library({false, false});
    library.SetStreamCallbacks({TCallbackStream::GetSize, TCallbackStream::Read, TCallbackStream::GetPosition,
                                TCallbackStream::SetPosition});
    const auto movie = library.Movie(library.AddMovie(nullptr, &stream, true));
    kavo::TDIBX surface;
    surface.SetSize(640, 480, 32);
    movie->Voice()->Play();
    std::vector<int16_t> out(44100 / kFps * 2);
    int shown = 0;
    const void* last = nullptr;
    for (int i = 0; i < kPictures; ++i) {
        library.Update();
        if (const KavoFrame* frame = movie->GetFrame()) {
            shown += frame->pixels != last;
            last = frame->pixels;
            kavo::CopyMoviePicture(*frame, surface);
            kavo::DrawPictureByAlpha(screen, 80, 60, surface, nullptr, surface.GetBoundsRect(), false, false,
                                     255);
        }
        library.Mixer().Mix(out.data(), 44100 / kFps);
    }
    library.DeleteMovie(1);
    return shown;
}

// The same work by the libraries: the clip demuxed, each picture decoded, converted to 32-bit rows by
// swscale, its rows copied into a 640 x 480 picture and those onto an 800 x 600 screen at (80, 60).
int DemuxDecodeConvertAndCopy() {
    static std::vector<uint8_t> screen(size_t{kScreenWidth} * kScreenHeight * 4);
    std::vector<uint8_t> converted(640 * 480 * 4), surface(640 * 480 * 4);
    SwsContext* scaler = nullptr;
    const int decoded = kavo::bench::DemuxAndDecode([&](const AVFrame& frame) {
        scaler = sws_getCachedContext(scaler, frame.width, frame.height,
                                      static_cast<AVPixelFormat>(frame.format), frame.width, frame.height,
                                      AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
        uint8_t* const planes[4] = {converted.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {640 * 4, 0, 0, 0};
        sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
        for (size_t y = 0; y < 480; ++y)
            std::memcpy(&surface[(479 - y) * 640 * 4], &converted[y * 640 * 4], 640 * 4);
        for (size_t y = 0; y < 480; ++y)
            std::memcpy(&screen[((kScreenHeight - 1 - 60 - y) * kScreenWidth + 80) * 4],
                        &surface[(479 - y) * 640 * 4], 640 * 4);
    });
    sws_freeContext(scaler);
    return decoded;
}

// For information: the movie beside the plain decode, and the work by the libraries alone beside it too.
void BM_MovieAgainstDecodeAlone(benchmark::State& state) {
    static const Packets packets;
    int shown = 0, decoded = 0;
    const std::array<std::function<void()>, 3> sides = {[&] { shown = PlayThroughLibrary(); },
                                                        [&] { decoded = DecodeAlone(packets); },
                                                        [] { DemuxDecodeConvertAndCopy(); }};
    std::array<double, 3> seconds{};
    size_t first = 0;
    for (auto _ : state) {
        kavo::bench::RunInTurns(first, sides, seconds);
        first = (first + 1) % sides.size();
    }
    const auto [ours, reference, required] = seconds;
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["decode_ms"] = reference / n * 1e3;
    state.counters["required_ms"] = required / n * 1e3;
    state.counters["ratio"] = ours / reference;
    state.counters["required_to_decode"] = required / reference;
    state.counters["shown"] = shown;
    state.counters["decoded"] = decoded;
}

BENCHMARK(BM_MovieAgainstDecodeAlone)->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_MovieAgainstDemuxDecodeConvertAndCopies(benchmark::State& state) {
    Clip();  // written before the loop, not in its first turn
    int shown = 0, decoded = 0;
    kavo::bench::Compare(
        state, 1.1, [&] { shown = PlayThroughLibrary(); }, [&] { decoded = DemuxDecodeConvertAndCopy(); });
    state.counters["shown"] = shown;
    state.counters["decoded"] = decoded;
}

BENCHMARK(BM_MovieAgainstDemuxDecodeConvertAndCopies)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
