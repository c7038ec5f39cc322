#pragma once
// One demuxer over a byte source of ours: libavformat reads only through our I/O context, never opens a
// name or a nested resource, probes a bounded amount of data and knows only the container formats a
// movie or a sound of a project comes in. It hands out the packets of one chosen stream.
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "platform/av_decoder/av_source.h"

struct AVFormatContext;
struct AVIOContext;
struct AVPacket;
struct AVStream;

namespace kavo::av {

enum class TStreamKind { Audio, Video };


// Keeps FFmpeg's own messages off the standard error; idempotent.
void QuietAvLog();

class TAvInput {
public:
    // Opens the container and picks the best stream of the kind. Raises EAvError when the data is no
    // container we read or has no such stream.
    TAvInput(std::shared_ptr<IAvSource> source, TStreamKind kind);
    ~TAvInput();
    TAvInput(const TAvInput&) = delete;
    TAvInput& operator=(const TAvInput&) = delete;

    AVStream* Stream() const { return stream_; }
    // Of the whole container, from its first timestamp; 0 when unknown.
    int64_t DurationMs() const { return duration_ms_; }
    // The container's first timestamp, in microseconds: times are counted from it.
    int64_t StartUs() const { return start_us_; }
    // The stream's timestamp in ms (us) from the start; INT64_MIN when ts carries none.
    int64_t ToMs(int64_t ts) const;
    int64_t ToUs(int64_t ts) const;

    // The next packet of the stream; false at the end of the data or on a read error.
    bool ReadPacket(AVPacket* packet);
    // To the key frame at or before ms; false when the data cannot be positioned.
    bool SeekMs(int64_t ms);

private:
    static int ReadCallback(void* self, uint8_t* buffer, int size);
    static int64_t SeekCallback(void* self, int64_t offset, int whence);
    int64_t MeasureDurationUs();

    std::shared_ptr<IAvSource> source_;
    int64_t size_ = 0;
    int64_t position_ = 0;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
    AVStream* stream_ = nullptr;
    int64_t start_us_ = 0;
    int64_t duration_ms_ = 0;
};

}  // namespace kavo::av
