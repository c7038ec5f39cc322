#pragma once
// What the processor offers, asked once at start-up.
#include <cstddef>

namespace kavo::platform {

// The MMX feature bit (CPUID function 1, EDX bit 23); false where the processor cannot be asked.
bool ProcessorHasMmx();

// The level-2 cache of one core in bytes; 0 where the system does not say.
size_t Level2CacheBytes();

// Whether the string move (REP MOVSB) copies blocks that overflow the level-2 cache faster than vector
// loops do: so on AMD processors from family 17h, where it was measured (about twice as fast for rows of
// a few kilobytes). Elsewhere the C library's copy stays.
bool StringMoveBeatsVectors();

}  // namespace kavo::platform
