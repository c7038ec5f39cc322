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

#include "components/kavo_custom_image.h"
#include "components/kavo_video.h"
#include "graphics/dibx.h"
#include "platform/media_library/media_library.h"
#include "tests/support/av_writer.h"
#include "tests/support/callback_stream.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFps = 30;
constexpr int kPictures = 300;

const std::string& Clip() {
    static const std::string clip = [] {
        kavo::test::ClipDesc desc;
        desc.width = 640;
        desc.height = 480;
        desc.fps = kFps;
        desc.colours.assign(kPictures / kFps, 0);
        for (size_t i = 0; i < desc.colours.size(); ++i)
            desc.colours[i] = static_cast<uint32_t>(0x203040 * (i + 1)) & 0xFFFFFF;
        desc.toneHz = 0;
        desc.grain = true;
        return kavo::test::WriteClip(desc);
    }();
    return clip;
}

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

// The reference: the clip's packets, read once, decoded by libavcodec alone.
struct Packets {
    Packets() {
        AVFormatContext* format = nullptr;
        const std::string& clip = Clip();
        auto* buffer = static_cast<uint8_t*>(av_malloc(clip.size()));
        std::copy(clip.begin(), clip.end(), buffer);
        struct Reader {
            const std::string* bytes;
            size_t at = 0;
        } reader{&clip};
        AVIOContext* io = avio_alloc_context(
            static_cast<uint8_t*>(av_malloc(65536)), 65536, 0, &reader,
            [](void* opaque, uint8_t* out, int size) -> int {
                auto* r = static_cast<Reader*>(opaque);
                const int n =
                    static_cast<int>(std::min<size_t>(static_cast<size_t>(size), r->bytes->size() - r->at));
                std::copy_n(r->bytes->data() + r->at, n, out);
                r->at += static_cast<size_t>(n);
                return n > 0 ? n : AVERROR_EOF;
            },
            nullptr, nullptr);
        av_free(buffer);
        format = avformat_alloc_context();
        format->pb = io;
        avformat_open_input(&format, "", nullptr, nullptr);
        avformat_find_stream_info(format, nullptr);
        parameters = avcodec_parameters_alloc();
        avcodec_parameters_copy(parameters, format->streams[0]->codecpar);
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == 0) list.push_back(av_packet_clone(packet));
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        avformat_close_input(&format);
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
    std::vector<AVPacket*> list;
    AVCodecParameters* parameters = nullptr;
};

int DecodeAlone(const Packets& packets) {
    const AVCodec* codec = avcodec_find_decoder(packets.parameters->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, packets.parameters);
    context->thread_count = 1;
    avcodec_open2(context, codec, nullptr);
    AVFrame* frame = av_frame_alloc();
    int decoded = 0;
    for (AVPacket* packet : packets.list) {
        avcodec_send_packet(context, packet);
        while (avcodec_receive_frame(context, frame) == 0)
            ++decoded;
    }
    avcodec_send_packet(context, nullptr);
    while (avcodec_receive_frame(context, frame) == 0)
        ++decoded;
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return decoded;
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
    state.counters["shown"] = shown;
    state.counters["decoded"] = decoded;
    std::printf(
        "ratio movie / decode alone = %.2f (goal: at most 1.5); %.0f ms and %.0f ms for a 10 s clip\n",
        ours / reference, ours / n, reference / n);
}

BENCHMARK(BM_MovieAgainstDecodeAlone)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
