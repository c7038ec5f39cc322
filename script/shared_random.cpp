/*
 * Both kinds of draw step one shared state through NextRandomState, so the order of calls decides
 * which values a seed yields.
 */
#include "script/shared_random.h"

namespace kavo {
namespace {

uint32_t state = 0;

}  // namespace

void SeedRandom(uint32_t seed) {
    state = seed;
}
uint32_t RandomState() {
    return state;
}

uint32_t NextRandomState() {
    state = state * 0x2C9277B5u + 0xAC564B05u;
    return state;
}

int32_t Random(int32_t range) {
    // Widening to 64 bits keeps the upper half: range 6 with new state 0x80000000 gives 3.
    const uint64_t product = uint64_t{static_cast<uint32_t>(range)} * NextRandomState();
    return static_cast<int32_t>(static_cast<uint32_t>(product >> 32));
}

Extended RandomReal() {
    return static_cast<Extended>(NextRandomState()) / 4294967296.0L;
}

}  // namespace kavo
