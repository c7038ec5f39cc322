/*
 * Saves a string array as a count followed by its strings, and loads it back in the same order.
 */
#include "files/array_string.h"

#include "files/stream_io.h"

namespace kavo {

void TArrayString::SaveToStream(TStream& stream) const {
    WriteStreamInt(stream, GetCount());
    for (const std::string& s : items_) WriteStreamString(stream, s);
}

void TArrayString::LoadFromStream(TStream& stream) {
    items_.clear();
    const int32_t count = ReadStreamCount(stream, 4);
    // Filled apart from items_, so a raise midway leaves no partly loaded array.
    std::vector<std::string> loaded;
    loaded.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) loaded.push_back(ReadStreamString(stream));
    items_ = std::move(loaded);
}

}  // namespace kavo
