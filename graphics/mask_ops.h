#pragma once
// Whole-surface operations on 8-bit masks: the complement, and the bitwise AND with another mask.
#include "graphics/custom_dibx.h"

namespace kavo {

// Every value v becomes 255 - v.
void InvertMask(TCustomDIBX& mask);
// Every value of target is ANDed with the value at the same place in source, where both have pixels.
void AndMask(TCustomDIBX& target, TCustomDIBX& source);

}  // namespace kavo
