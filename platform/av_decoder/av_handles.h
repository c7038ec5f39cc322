#pragma once
// Owning handles of FFmpeg's objects, and the opening of a stream's decoder.
#include <memory>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;
struct SwsContext;

namespace kavo::av {

struct TAvFree {
    void operator()(AVCodecContext* context) const;
    void operator()(AVFrame* frame) const;
    void operator()(AVPacket* packet) const;
    void operator()(SwrContext* context) const;
    void operator()(SwsContext* context) const;
};
using TCodecContext = std::unique_ptr<AVCodecContext, TAvFree>;
using TFrame = std::unique_ptr<AVFrame, TAvFree>;
using TPacket = std::unique_ptr<AVPacket, TAvFree>;
using TResampler = std::unique_ptr<SwrContext, TAvFree>;
using TScaler = std::unique_ptr<SwsContext, TAvFree>;

TFrame NewFrame();
TPacket NewPacket();
// The stream's decoder, opened on one thread. Raises EAvError when there is none for its codec.
TCodecContext OpenDecoder(const AVStream& stream);

// What a decoder does with one packet after another has failed: damaged packets are skipped, and
// this many in a row end the stream.
inline constexpr int kMaxBadPackets = 64;

}  // namespace kavo::av
