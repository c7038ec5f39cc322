#pragma once
// The 32-bit rows of the vector paths, written for speed. Each gives exactly the result of its
// namesake in graphics/pixel_rows_ref.h, also where the destination overlaps the source (the tests hold
// them to it).
#include <cstddef>
#include <cstdint>

#include "graphics/pixel_access.h"

namespace kavo::rows {

void Blend32(Pixel32* d, const Pixel32* s, int n, uint32_t w, bool keyed, uint32_t key);
// Blend32 over rows of n pixels, first row first: each destination row pitch bytes after the one before,
// each source row sourcePitch bytes (either may be negative).
void Blend32Rows(uint8_t* d, ptrdiff_t pitch, const uint8_t* s, ptrdiff_t sourcePitch, int n, int height,
                 uint32_t w, bool keyed, uint32_t key);
void Mask32(Pixel32* d, const Pixel32* s, const uint8_t* m, int n);
void MaskAlpha32(Pixel32* d, const Pixel32* s, const uint8_t* m, int n, uint32_t a);
void Add32(Pixel32* d, const Pixel32* s, int n, uint32_t f, uint32_t key);
void AddMask32(Pixel32* d, const Pixel32* s, const uint8_t* m, int n, uint32_t f);
void MaskColor32(Pixel32* d, const uint8_t* m, int n, uint32_t colour, uint32_t a);
// MaskColor32 without the AVX2 path it takes where the processor has one.
void MaskColor32Narrow(Pixel32* d, const uint8_t* m, int n, uint32_t colour, uint32_t a);
// MaskColor32 over rows of n pixels: each destination row pitch bytes after the one before, each mask
// row maskPitch bytes (either may be negative).
void MaskColor32Rows(uint8_t* d, ptrdiff_t pitch, const uint8_t* m, ptrdiff_t maskPitch, int n, int height,
                     uint32_t colour, uint32_t a);
void FillAlpha32(Pixel32* d, int n, uint32_t colour, uint32_t a);
void FillAdd32(Pixel32* d, int n, uint32_t colour);
void FillSub32(Pixel32* d, int n, uint32_t colour);
void CopyKeyed32(Pixel32* d, const Pixel32* s, int n, uint32_t key);
void MaskCopy32(Pixel32* d, const Pixel32* s, const uint8_t* m, int n);
void MaskBlend32(Pixel32* d, const Pixel32* s, const uint8_t* m, int n, uint32_t a);
void AddUnkeyed32(Pixel32* d, const Pixel32* s, int n, uint32_t f);
void Compose32(Pixel32* d, const Pixel32* from, const Pixel32* to, const uint8_t* m, int n);
void Select32(Pixel32* d, const Pixel32* from, const Pixel32* to, const uint8_t* m, int n);

}  // namespace kavo::rows
