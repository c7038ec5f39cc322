// A 640 x 480 MPEG-4 clip of 300 pictures played through the media library as the movie component shows
// it (demux, decode, conversion to 32-bit rows, the component's copy into its surface and the draw onto an
// 800 x 600 screen), interleaved in one loop with libavcodec decoding the same packets alone, and both far
// faster than the clip's 10 s.
//
// The plain decode leaves out what the movie cannot: reading its packets out of the container as it goes
// (the plain decode's were read once before the loop), and three passes over every picture, the
// conversion to 32-bit rows, the copy into the component's surface and the draw onto the screen. Those
// passes alone cost more than half the decode (the two copies of 1.2 MB a picture most), and their share
// depends on the machine's memory more than on its processor. So the first pair also times that work done
// by the libraries alone (libavformat demuxing the clip from memory, swscale's conversion, then the two
// copies as plain memcpy rows) in the same loop, and its goal against the plain decode is the second
// pair's own allowance over that work: 1.2 times its ratio to the plain decode. The second pair holds our
// code to that work directly.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstdio>
#include <cstring>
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

using Clock = std::chrono::steady_clock;
using kavo::bench::Clip;
using kavo::bench::DecodeAlone;
using kavo::bench::kFps;
using kavo::bench::kPictures;
using kavo::bench::Packets;

// Ours: the movie played picture by picture, each one copied and drawn as the component does.
int PlayThroughLibrary() {
    using kavo::test::TCallbackStream;
    TCallbackStream stream(Clip());
    kavo::medialib::TMediaLibrary library({false, false});
    library.SetStreamCallbacks({TCallbackStream::GetSize, TCallbackStream::Read, TCallbackStream::GetPosition,
                                TCallbackStream::SetPosition});
    const auto movie = library.Movie(library.AddMovie(nullptr, &stream, true));
    kavo::TDIBX surface, screen;
    surface.SetSize(640, 480, 32);
    screen.SetSize(800, 600, 32);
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
    static std::vector<uint8_t> converted(640 * 480 * 4), surface(640 * 480 * 4), screen(800 * 600 * 4);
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
            std::memcpy(&screen[((599 - 60 - y) * 800 + 80) * 4], &surface[(479 - y) * 640 * 4], 640 * 4);
    });
    sws_freeContext(scaler);
    return decoded;
}

// Our overhead over the work the libraries do alone (the second pair's goal).
constexpr double kOverheadGoal = 1.2;

void BM_MovieAgainstDecodeAlone(benchmark::State& state) {
    static const Packets packets;
    double ours = 0, reference = 0, required = 0;
    int shown = 0, decoded = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        shown = PlayThroughLibrary();
        auto t1 = Clock::now();
        decoded = DecodeAlone(packets);
        auto t2 = Clock::now();
        DemuxDecodeConvertAndCopy();
        auto t3 = Clock::now();
        ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
        reference += std::chrono::duration<double, std::milli>(t2 - t1).count();
        required += std::chrono::duration<double, std::milli>(t3 - t2).count();
    }
    const double n = static_cast<double>(state.iterations());
    const double goal = kOverheadGoal * required / reference;
    state.counters["ours_ms"] = ours / n;
    state.counters["decode_ms"] = reference / n;
    state.counters["required_ms"] = required / n;
    state.counters["ratio"] = ours / reference;
    state.counters["goal"] = goal;
    state.counters["shown"] = shown;
    state.counters["decoded"] = decoded;
    std::printf(
        "ratio movie / decode alone = %.2f (goal: at most %.2f, %.1f times the %.2f of the required work by "
        "the libraries alone); %.0f ms, %.0f ms and %.0f ms for a 10 s clip\n",
        ours / reference, goal, kOverheadGoal, required / reference, ours / n, reference / n, required / n);
}

BENCHMARK(BM_MovieAgainstDecodeAlone)->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_MovieAgainstDemuxDecodeConvertAndCopies(benchmark::State& state) {
    Clip();  // written before the loop, not in its first turn
    int shown = 0, decoded = 0;
    kavo::bench::Compare(
        state, kOverheadGoal, [&] { shown = PlayThroughLibrary(); },
        [&] { decoded = DemuxDecodeConvertAndCopy(); });
    state.counters["shown"] = shown;
    state.counters["decoded"] = decoded;
}

BENCHMARK(BM_MovieAgainstDemuxDecodeConvertAndCopies)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
