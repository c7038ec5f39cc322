/*
 * Cuts the steady clock's milliseconds to 32 bits, unaffected by changes to the system time.
 */
#include "platform/timing.h"

#include <chrono>

namespace kavo::platform {

uint32_t TimeGetTime() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace kavo::platform
