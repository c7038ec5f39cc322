#pragma once
// One stream of a source with its decoder: decoded frames one after another, packets read as the decoder
// asks for them, damaged packets skipped; a seek that the container cannot make reads it again from the
// start.
#include <memory>

#include "platform/av_decoder/av_handles.h"
#include "platform/av_decoder/av_input.h"

namespace kavo::av {

class TAvStreamDecoder {
public:
    // Raises EAvError when the source holds no stream of the kind or none we can decode.
    TAvStreamDecoder(std::shared_ptr<IAvSource> source, TStreamKind kind);
    ~TAvStreamDecoder();
    TAvStreamDecoder(const TAvStreamDecoder&) = delete;
    TAvStreamDecoder& operator=(const TAvStreamDecoder&) = delete;

    const TAvInput& Input() const { return *input_; }
    // The frame Next decoded, valid until the next call.
    AVFrame& Frame() const { return *frame_; }
    // Decodes the next frame; false at the end of the stream.
    bool Next();
    // The next frame comes from the key frame at or before ms; false when the data cannot be positioned.
    bool Seek(int64_t ms);

private:
    std::shared_ptr<IAvSource> source_;
    TStreamKind kind_;
    std::unique_ptr<TAvInput> input_;
    TCodecContext codec_;
    TPacket packet_;
    TFrame frame_;
    bool input_ended_ = false;
    bool ended_ = false;
    int bad_packets_ = 0;
};

}  // namespace kavo::av
