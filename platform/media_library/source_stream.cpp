/*
 * Keeps a read position over a source that is read by offset, and exposes the two through four
 * static callbacks, which get the object back from the untyped stream pointer. SetPosition clamps
 * to the size seen, and Read moves the position by the bytes that really came, so a short read
 * leaves it right after them.
 */
#include "platform/media_library/source_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace kavo::medialib {
namespace {

// Positions are 32-bit at the callbacks: a source is seen no larger than that.
struct TSourceStream {
    std::shared_ptr<av::IAvSource> source;
    int64_t position = 0;

    static TSourceStream& Of(void* stream) { return *static_cast<TSourceStream*>(stream); }
    int64_t Size() const {
        return std::clamp<int64_t>(source->Size(), 0, std::numeric_limits<int32_t>::max());
    }

    static int32_t GetSize(void* stream) { return static_cast<int32_t>(Of(stream).Size()); }
    static int32_t Read(void* stream, void* buffer, int32_t count) {
        TSourceStream& self = Of(stream);
        // At the end want is 0, and a negative count makes it negative: both read nothing.
        const int64_t want = std::min<int64_t>(count, self.Size() - self.position);
        if (want <= 0 || !buffer) return 0;
        // A negative result counts as nothing read, so the position cannot move backwards.
        const int64_t got = std::clamp<int64_t>(self.source->ReadAt(self.position, buffer, want), 0, want);
        self.position += got;
        return static_cast<int32_t>(got);
    }
    static int32_t GetPosition(void* stream) { return static_cast<int32_t>(Of(stream).position); }
    static int32_t SetPosition(void* stream, int32_t position) {
        TSourceStream& self = Of(stream);
        self.position = std::clamp<int64_t>(position, 0, self.Size());
        return static_cast<int32_t>(self.position);
    }
};

const TStreamCallbacks kSourceCallbacks{TSourceStream::GetSize, TSourceStream::Read,
                                        TSourceStream::GetPosition, TSourceStream::SetPosition};

}  // namespace

std::unique_ptr<TPlayerStream> OpenSourceStream(std::shared_ptr<av::IAvSource> source) {
    auto stream = std::make_shared<TSourceStream>();
    stream->source = std::move(source);
    // The callbacks take the raw address; the shared pointer passed beside it is its owner.
    void* address = stream.get();
    return std::make_unique<TPlayerStream>(kSourceCallbacks, address, std::move(stream));
}

bool StartsAsOgg(av::IAvSource& source) {
    char head[4];
    // A source shorter than four bytes fails the count before head is compared.
    return source.ReadAt(0, head, sizeof head) == sizeof head && std::memcmp(head, "OggS", 4) == 0;
}

}  // namespace kavo::medialib
