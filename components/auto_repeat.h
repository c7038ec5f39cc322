#pragma once
// Held keys, list boxes, sliders and scroll bars repeat after the first delay, then at the interval.

namespace kavo {

inline constexpr int kAutoRepeatDelayMs = 300;
inline constexpr int kAutoRepeatIntervalMs = 50;

}  // namespace kavo
