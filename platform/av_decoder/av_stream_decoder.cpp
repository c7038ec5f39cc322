/*
 * Turns the packets of one stream into decoded frames through libavcodec's send and receive calls.
 * Next asks the decoder for a frame first and reads another packet only when it wants more input,
 * so a packet may give several frames or none. After the last packet input_ended_ is set while
 * held-back frames still come out; ended_ then keeps Next at false until a Seek succeeds.
 */
#include "platform/av_decoder/av_stream_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>

namespace kavo::av {

TAvStreamDecoder::TAvStreamDecoder(std::shared_ptr<IAvSource> source, TStreamKind kind)
    : source_(source),
      kind_(kind),
      input_(std::make_unique<TAvInput>(std::move(source), kind)),
      codec_(OpenDecoder(*input_->Stream())),
      packet_(NewPacket()),
      frame_(NewFrame()) {}

TAvStreamDecoder::~TAvStreamDecoder() = default;

bool TAvStreamDecoder::Next() {
    av_frame_unref(frame_.get());
    while (!ended_) {
        const int received = avcodec_receive_frame(codec_.get(), frame_.get());
        if (received == 0) return true;
        if (received != AVERROR(EAGAIN) || input_ended_) {
            ended_ = true;
            break;
        }
        if (!input_->ReadPacket(packet_.get())) {
            input_ended_ = true;
            // A null packet starts draining: the frames the decoder still holds come out before it
            // reports the end.
            avcodec_send_packet(codec_.get(), nullptr);
            continue;
        }
        const int sent = avcodec_send_packet(codec_.get(), packet_.get());
        av_packet_unref(packet_.get());
        // Only failures in a row count towards kMaxBadPackets; one accepted packet starts the
        // count anew.
        if (sent >= 0)
            bad_packets_ = 0;
        else if (++bad_packets_ >= kMaxBadPackets)
            ended_ = true;
    }
    return false;
}

bool TAvStreamDecoder::Seek(int64_t ms) {
    av_frame_unref(frame_.get());
    input_ended_ = false;
    bad_packets_ = 0;
    bool sought = input_->SeekMs(std::max<int64_t>(ms, 0));
    if (!sought) {
        // Some containers cannot seek at all: read them again from the start.
        try {
            input_ = std::make_unique<TAvInput>(source_, kind_);
            sought = true;
        } catch (const std::exception&) {
            sought = false;
        }
    }
    // Besides dropping what belongs to the old position, the flush ends draining; without it a
    // decoder that had reached its end would take no more packets.
    avcodec_flush_buffers(codec_.get());
    ended_ = !sought;
    return sought;
}

}  // namespace kavo::av
