// The movie host on the rendering path: a 640 x 480 clip of 300 pictures played through the player
// control (demux, decode, conversion), every picture grabbed as bottom-up RGB24, copied into the
// grabber's bitmap and handed over on the main thread; interleaved in one loop with libavcodec decoding
// the same packets and swscale converting each picture to 32-bit rows. Goal: at most 1.2 times.
#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench/movie_clip.h"
#include "bench/side_by_side.h"
#include "media/active_movie.h"
#include "platform/posted_calls.h"
#include "platform/sound_output.h"

namespace {

using kavo::bench::kFps;
using kavo::bench::kPictures;

const std::string& ClipFile() {
    static const std::string path = [] {
        const auto file = std::filesystem::temp_directory_path() / "kavo_bench_movie_host.avi";
        std::ofstream(file, std::ios::binary) << kavo::bench::Clip();
        return file.string();
    }();
    return path;
}

int PlayThroughHost() {
    kavo::platform::TSoundOutput output(false);
    kavo::TActiveMovie movie(output, false);
    int captured = 0;
    movie.OnFGrabberCaptureCompleted = [&](const kavo::TDIBSurface&, int32_t, const std::string&, bool) {
        ++captured;
    };
    // As the rendering item places it: out of sight, so only the grabber takes the pictures.
    movie.SetBounds(-10, 0, 0, 0);
    movie.FGrabber_Enabled = true;
    movie.AutoStart = false;
    movie.SetFGrabber_BurstCount(0);
    movie.SetFGrabber_BurstMode(true);
    movie.SetFileName(ClipFile());
    movie.Open();
    uint32_t now = 0;
    kavo::platform::PostedCalls().RunDue(now);
    movie.StartCapture(0);
    movie.Play();
    std::vector<int16_t> out(44100 / kFps * 2);
    for (int i = 0; i < kPictures; ++i) {
        output.Mix(out.data(), 44100 / kFps);
        movie.Control().Decode();
        now += 1000 / kFps;
        kavo::platform::PostedCalls().RunDue(now);
    }
    return captured;
}

void BM_MovieHostAgainstDecodeAndScale(benchmark::State& state) {
    static const kavo::bench::Packets packets;
    std::vector<uint8_t> rows(640 * 480 * 4);
    SwsContext* scaler = nullptr;
    const auto scale = [&](const AVFrame& frame) {
        scaler = sws_getCachedContext(scaler, frame.width, frame.height,
                                      static_cast<AVPixelFormat>(frame.format), frame.width, frame.height,
                                      AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
        uint8_t* const planes[4] = {rows.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {frame.width * 4, 0, 0, 0};
        sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
    };
    int captured = 0, decoded = 0;
    kavo::bench::Compare(
        state, 1.2, [&] { captured = PlayThroughHost(); },
        [&] { decoded = kavo::bench::DecodeAlone(packets, scale); });
    sws_freeContext(scaler);
    state.counters["captured"] = captured;
    state.counters["decoded"] = decoded;
}

BENCHMARK(BM_MovieHostAgainstDecodeAndScale)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
