/*
 * Calls glibc's malloc_trim with a pad of 0, so no spare room is asked for at the heap's top.
 */
#include "platform/free_memory.h"

#include <malloc.h>

namespace kavo::platform {

void ReturnFreeMemory() {
    malloc_trim(0);
}

}  // namespace kavo::platform
