#pragma once
// The movie benchmarks' clip: 640 x 480 MPEG-4 of 300 pictures at 30 a second with drifting grain, and
// its packets read once for the reference decode by libavcodec alone.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/av_writer.h"

namespace kavo::bench {

constexpr int kFps = 30;
constexpr int kPictures = 300;

inline const std::string& Clip() {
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

// Each picture decoded goes to picture, when given.
inline int DecodeAlone(const Packets& packets, const std::function<void(const AVFrame&)>& picture = {}) {
    const AVCodec* codec = avcodec_find_decoder(packets.parameters->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, packets.parameters);
    context->thread_count = 1;
    avcodec_open2(context, codec, nullptr);
    AVFrame* frame = av_frame_alloc();
    int decoded = 0;
    for (AVPacket* packet : packets.list) {
        avcodec_send_packet(context, packet);
        while (avcodec_receive_frame(context, frame) == 0) {
            ++decoded;
            if (picture) picture(*frame);
        }
    }
    avcodec_send_packet(context, nullptr);
    while (avcodec_receive_frame(context, frame) == 0) {
        ++decoded;
        if (picture) picture(*frame);
    }
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return decoded;
}

}  // namespace kavo::bench
