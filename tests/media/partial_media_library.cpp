// A media library of the right version lacking one entry point, kavoSoundSetPan: the binding must refuse
// it. Every other name the binding looks up is exported (their signatures do not matter to a lookup).
#include <cstdint>

#include "media/media_entry_list.h"

#define KAVO_EXPORT extern "C" __attribute__((visibility("default")))

KAVO_EXPORT int32_t kavoVersion(void) {
    return 108;
}

// The name pasted for the entry left out is taken over by this macro, so it is exported under another.
#define kavoSoundSetPan leftOutSoundSetPan
#define KAVO_STAND_IN(word) \
    KAVO_EXPORT void kavo##word(void) {}
KAVO_MEDIA_ENTRIES(KAVO_STAND_IN)
