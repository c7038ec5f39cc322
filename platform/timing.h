#pragma once
// The millisecond counter every tick driver reads: monotonic, 32 bits, wrapping after 49 days, so
// differences are taken with unsigned arithmetic.
#include <cstdint>

namespace kavo::platform {

uint32_t TimeGetTime();

}  // namespace kavo::platform
