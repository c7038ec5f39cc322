// A 640 x 480 MPEG-4 clip of 300 pictures played through the media library as the movie component shows
// it (demux, decode, conversion to 32-bit rows, the component's copy into its surface and the draw onto an
// 800 x 600 screen), interleaved in one loop with libavcodec decoding the same packets alone. Goal: at
// most 1.5 times the plain decode, and both far faster than the clip's 10 s.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/movie_clip.h"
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

void BM_MovieAgainstDecodeAlone(benchmark::State& state) {
    static const Packets packets;
    double ours = 0, reference = 0;
    int shown = 0, decoded = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        shown = PlayThroughLibrary();
        auto t1 = Clock::now();
        decoded = DecodeAlone(packets);
        auto t2 = Clock::now();
        ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
        reference += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / n;
    state.counters["decode_ms"] = reference / n;
    state.counters["ratio"] = ours / reference;
    state.counters["goal"] = 1.5;
    state.counters["shown"] = shown;
    state.counters["decoded"] = decoded;
    std::printf(
        "ratio movie / decode alone = %.2f (goal: at most 1.5); %.0f ms and %.0f ms for a 10 s clip\n",
        ours / reference, ours / n, reference / n);
}

BENCHMARK(BM_MovieAgainstDecodeAlone)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
