#pragma once
// Drawing one rectangle of a cached image, and repeating it over an area, with the components' opacity
// rule (up to 254 blends, 255 copies, 256 and above adds with alpha - 256) through the frame's 8-bit
// mask or, without one, its colour key. Sliders, scroll bars and gauges draw their pieces with them.
#include <cstdint>

#include "graphics/geometry.h"

namespace kavo {

class TCustomDIBX;
class TVeskItemFrame;

// The source rectangle of the frame with its top-left corner at (x, y).
void DrawPiece(const TVeskItemFrame& frame, TCustomDIBX& target, int32_t x, int32_t y,
               const TRect& sourceRect, bool flipV, bool flipH, int32_t alpha);

// Fills dest with copies of the source rectangle, the first row and column starting at the phase inside
// it; a flip mirrors the whole pattern in dest. Only the tiles that reach the target's clip rectangle
// are drawn. An empty source draws nothing; a negative phase counts back from the source's far edge.
void TilePiece(const TVeskItemFrame& frame, TCustomDIBX& target, const TRect& dest, const TRect& sourceRect,
               int32_t phaseX, int32_t phaseY, bool flipH, bool flipV, int32_t alpha);

}  // namespace kavo
