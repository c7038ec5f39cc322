#pragma once
// The player's stream as a byte source for the FFmpeg decoders: reads at any offset, one at a time,
// so that a movie's sound and its pictures each read at their own place.
#include <mutex>
#include <utility>

#include "platform/av_decoder/av_source.h"
#include "platform/media_library/player_stream.h"

namespace kavo::medialib {

class TPlayerStreamSource : public av::IAvSource {
public:
    TPlayerStreamSource(const TStreamCallbacks& callbacks, void* stream) : stream_(callbacks, stream) {}
    explicit TPlayerStreamSource(TPlayerStream stream) : stream_(std::move(stream)) {}

    int64_t Size() override { return stream_.Size(); }
    int64_t ReadAt(int64_t offset, void* buffer, int64_t count) override {
        std::lock_guard lock(mutex_);
        if (offset < 0 || offset >= stream_.Size() || count <= 0) return 0;
        if (stream_.Seek(offset) != offset) return 0;
        return stream_.Read(buffer, count);
    }

private:
    std::mutex mutex_;
    TPlayerStream stream_;
};

}  // namespace kavo::medialib
