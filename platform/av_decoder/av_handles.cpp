/*
 * Ties FFmpeg objects to owning handles and prepares a decoder from a stream's parameters.
 * Failures become exceptions, so a returned handle is never null, and a handle still held when one
 * is thrown frees its object.
 */
#include "platform/av_decoder/av_handles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <new>

#include "platform/av_decoder/av_input.h"

namespace kavo::av {

// The pointer's type picks the overload, so one deleter serves all five kinds. The FFmpeg calls
// that take an address clear only this local copy.
void TAvFree::operator()(AVCodecContext* context) const {
    avcodec_free_context(&context);
}
void TAvFree::operator()(AVFrame* frame) const {
    av_frame_free(&frame);
}
void TAvFree::operator()(AVPacket* packet) const {
    av_packet_free(&packet);
}
void TAvFree::operator()(SwrContext* context) const {
    swr_free(&context);
}
void TAvFree::operator()(SwsContext* context) const {
    sws_freeContext(context);
}

TFrame NewFrame() {
    TFrame frame(av_frame_alloc());
    if (!frame) throw std::bad_alloc();
    return frame;
}

TPacket NewPacket() {
    TPacket packet(av_packet_alloc());
    if (!packet) throw std::bad_alloc();
    return packet;
}

TCodecContext OpenDecoder(const AVStream& stream) {
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec) throw EAvError("no decoder for the codec");
    TCodecContext context(avcodec_alloc_context3(codec));
    if (!context) throw std::bad_alloc();
    if (avcodec_parameters_to_context(context.get(), stream.codecpar) < 0)
        throw EAvError("bad codec parameters");
    // Packet timestamps count in the stream's time base, which the decoder cannot know by itself;
    // like the thread count, it is set before avcodec_open2.
    context->pkt_timebase = stream.time_base;
    // The library decodes on its own thread already; one thread per decoder keeps the machine free.
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) throw EAvError("the decoder refuses the stream");
    return context;
}

}  // namespace kavo::av
