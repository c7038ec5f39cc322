#pragma once
// PrefetchObject: asks for the memory of an object that a loop over many objects reaches a few steps on.
// Such loops (the scene's update, an emitter's particles) visit objects that lie all over the heap, each a
// few cache lines read and then left: without the request each visit waits on its lines in turn.
#include <cstddef>

namespace kavo {

// How many objects ahead the loops ask: enough for the lines to arrive before their object's turn.
inline constexpr size_t kPrefetchAhead = 6;

// Bytes, rounded up to whole lines, from object. A request never faults, past the object's end too.
template <size_t Bytes>
inline void PrefetchObject(const void* object) {
    const char* p = static_cast<const char*>(object);
    for (size_t at = 0; at < Bytes; at += 64)
        __builtin_prefetch(p + at);
}

}  // namespace kavo
