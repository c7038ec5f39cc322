#pragma once
// The player's stream, reached only through the callbacks it handed to kavoInit. Nothing the callbacks
// answer is trusted: sizes and positions are clamped, and a read never reports more than was asked.
#include <cstdint>
#include <memory>

#include "platform/media_library/kavo_api.h"

namespace kavo::medialib {

struct TStreamCallbacks {
    KavoStreamGetSizeFn get_size = nullptr;
    KavoStreamReadFn read = nullptr;
    KavoStreamGetPositionFn get_position = nullptr;
    KavoStreamSetPositionFn set_position = nullptr;

    bool Complete() const { return get_size && read && get_position && set_position; }
};

class TPlayerStream {
public:
    // The size is taken once: the stream belongs to one item and nothing else writes it.
    // keep, when given, is the object behind stream: kept alive as long as this stream.
    TPlayerStream(const TStreamCallbacks& callbacks, void* stream, std::shared_ptr<void> keep = nullptr);

    int64_t Size() const { return size_; }
    int64_t Position() const { return position_; }
    // Moves to the position clamped to 0 .. size; gives the position the stream reports back.
    int64_t Seek(int64_t position);
    // Reads up to count bytes at the position; gives the bytes read.
    int64_t Read(void* buffer, int64_t count);
    // Reads exactly count bytes at the offset, or gives false.
    bool ReadAt(int64_t offset, void* buffer, int64_t count);

private:
    TStreamCallbacks callbacks_;
    std::shared_ptr<void> keep_;
    void* stream_;
    int64_t size_ = 0;
    int64_t position_ = 0;
    bool positioned_ = false;  // the player's stream stands at position_
};

}  // namespace kavo::medialib
