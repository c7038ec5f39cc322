#pragma once
// Bytes in memory behind the media library's four stream callbacks, standing in for the player's
// streams. The callbacks count their calls, so a test can tell when the library stops using a stream.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/media_library/kavo_api.h"

namespace kavo::test {

struct TCallbackStream {
    explicit TCallbackStream(std::string data) : bytes(std::move(data)) {}

    std::string bytes;
    int64_t position = 0;
    std::atomic<int> calls{0};

    static int32_t GetSize(void* stream) {
        if (!stream) return 0;
        auto* self = static_cast<TCallbackStream*>(stream);
        ++self->calls;
        return static_cast<int32_t>(self->bytes.size());
    }
    static int32_t Read(void* stream, void* buffer, int32_t count) {
        if (!stream || count <= 0) return 0;
        auto* self = static_cast<TCallbackStream*>(stream);
        ++self->calls;
        const int64_t n =
            std::clamp<int64_t>(static_cast<int64_t>(self->bytes.size()) - self->position, 0, count);
        std::memcpy(buffer, self->bytes.data() + self->position, static_cast<size_t>(n));
        self->position += n;
        return static_cast<int32_t>(n);
    }
    static int32_t GetPosition(void* stream) {
        if (!stream) return 0;
        auto* self = static_cast<TCallbackStream*>(stream);
        ++self->calls;
        return static_cast<int32_t>(self->position);
    }
    static int32_t SetPosition(void* stream, int32_t position) {
        if (!stream) return 0;
        auto* self = static_cast<TCallbackStream*>(stream);
        ++self->calls;
        self->position = std::clamp<int64_t>(position, 0, static_cast<int64_t>(self->bytes.size()));
        return static_cast<int32_t>(self->position);
    }
};

}  // namespace kavo::test
