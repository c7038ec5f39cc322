#pragma once
// The movie benchmarks' clip: 640 x 480 MPEG-4 of 300 pictures at 30 a second with drifting grain, and
// the references' decode by libavcodec alone: of its packets read once before, or demuxed as it goes.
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

// The clip opened by libavformat from the bytes in memory through an I/O context of 32 KiB, as a movie
// reads its stream, the picture stream analysed and the others discarded.
class ClipDemuxer {
public:
    ClipDemuxer() {
        io_ = avio_alloc_context(static_cast<uint8_t*>(av_malloc(32768)), 32768, 0, this, &ClipDemuxer::Read,
                                 nullptr, nullptr);
        format_ = avformat_alloc_context();
        format_->pb = io_;
        avformat_open_input(&format_, "", nullptr, nullptr);
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        for (unsigned i = 0; i < format_->nb_streams; ++i)
            format_->streams[i]->discard = static_cast<int>(i) == stream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        avformat_find_stream_info(format_, nullptr);
    }
    ~ClipDemuxer() {
        avformat_close_input(&format_);
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    ClipDemuxer(const ClipDemuxer&) = delete;
    ClipDemuxer& operator=(const ClipDemuxer&) = delete;

    const AVCodecParameters* Parameters() const { return format_->streams[stream_]->codecpar; }
    // The picture stream's next packet; false at the end.
    bool Next(AVPacket* packet) {
        while (av_read_frame(format_, packet) >= 0) {
            if (packet->stream_index == stream_) return true;
            av_packet_unref(packet);
        }
        return false;
    }

private:
    static int Read(void* opaque, uint8_t* out, int size) {
        auto* self = static_cast<ClipDemuxer*>(opaque);
        const std::string& clip = Clip();
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(size), clip.size() - self->at_));
        std::copy_n(clip.data() + self->at_, n, out);
        self->at_ += static_cast<size_t>(n);
        return n > 0 ? n : AVERROR_EOF;
    }

    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
    int stream_ = 0;
    size_t at_ = 0;
};

// The plain decode's input: the picture stream's packets, read once.
struct Packets {
    Packets() {
        ClipDemuxer demuxer;
        parameters = avcodec_parameters_alloc();
        avcodec_parameters_copy(parameters, demuxer.Parameters());
        AVPacket* packet = av_packet_alloc();
        while (demuxer.Next(packet)) {
            list.push_back(av_packet_clone(packet));
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    std::vector<AVPacket*> list;
    AVCodecParameters* parameters = nullptr;
};

// libavcodec alone on one thread: the packets next gives until it gives null, each picture decoded going
// to picture when given.
inline int Decode(const AVCodecParameters* parameters, const std::function<const AVPacket*()>& next,
                  const std::function<void(const AVFrame&)>& picture) {
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, parameters);
    context->thread_count = 1;
    avcodec_open2(context, codec, nullptr);
    AVFrame* frame = av_frame_alloc();
    int decoded = 0;
    const auto receive = [&] {
        while (avcodec_receive_frame(context, frame) == 0) {
            ++decoded;
            if (picture) picture(*frame);
        }
    };
    while (const AVPacket* packet = next()) {
        avcodec_send_packet(context, packet);
        receive();
    }
    avcodec_send_packet(context, nullptr);
    receive();
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return decoded;
}

// The plain decode: the packets read before.
inline int DecodeAlone(const Packets& packets, const std::function<void(const AVFrame&)>& picture = {}) {
    size_t at = 0;
    return Decode(
        packets.parameters, [&] { return at < packets.list.size() ? packets.list[at++] : nullptr; }, picture);
}

// As a movie must: the clip opened and its packets read while they are decoded.
inline int DemuxAndDecode(const std::function<void(const AVFrame&)>& picture = {}) {
    ClipDemuxer demuxer;
    AVPacket* packet = av_packet_alloc();
    const int decoded = Decode(
        demuxer.Parameters(),
        [&]() -> const AVPacket* {
            av_packet_unref(packet);
            return demuxer.Next(packet) ? packet : nullptr;
        },
        picture);
    av_packet_free(&packet);
    return decoded;
}

}  // namespace kavo::bench
