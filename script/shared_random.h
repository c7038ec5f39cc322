#pragma once
// The process-wide random generator that the script's Random, the fire, the particles and the random
// transitions draw from. Its 32-bit state steps as
//     state := state * 0x2C9277B5 + 0xAC564B05 (mod 2^32)
// (a full-period linear congruential step: every seed runs through all 2^32 states), and a draw below n
// is the upper half of the 64-bit product of n and the new state, so the high bits decide and no
// division is made. The main window seeds it from the time of day; tests seed it to fixed values.
// Main thread only.
#include <cstdint>

#include "files/stream_io.h"

namespace kavo {

void SeedRandom(uint32_t seed);
uint32_t RandomState();

// Advances the state once and returns the new state.
uint32_t NextRandomState();
// One step: 0 <= r < range for a positive range, 0 for 0; a negative range is read as the unsigned
// range of its bits and the result read back as signed.
int32_t Random(int32_t range);
// One step: a real in [0, 1).
Extended RandomReal();

}  // namespace kavo
