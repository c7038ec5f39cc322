#pragma once
// The row operations of the vector paths in their plain per-pixel form. The 32-bit ones work on all
// four bytes of a pixel (the top byte included); the 16-bit ones on the three channels in place under
// their masks. graphics/pixel_rows.h has the fast forms of the 32-bit rows, which must give exactly
// these results; the 16-bit rows are used as they are.
#include <algorithm>
#include <cstdint>

#include "graphics/pixel_access.h"

namespace kavo::rows_ref {

// Bytewise (d × (255 − w) + s × w) >> 8 over the four bytes of a 32-bit pixel.
inline uint32_t BlendBytes(uint32_t d, uint32_t s, uint32_t w) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t db = (d >> shift) & 0xFF, sb = (s >> shift) & 0xFF;
        out |= ((db * (255 - w) + sb * w) >> 8) << shift;
    }
    return out;
}

// Bytewise min(255, d + ((s × w) >> 8)).
inline uint32_t AddBytes(uint32_t d, uint32_t s, uint32_t w) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t t = ((d >> shift) & 0xFF) + ((((s >> shift) & 0xFF) * w) >> 8);
        out |= std::min<uint32_t>(t, 255) << shift;
    }
    return out;
}

// Bytewise max(0, d − s).
inline uint32_t SubBytes(uint32_t d, uint32_t s) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int32_t t = static_cast<int32_t>((d >> shift) & 0xFF) - static_cast<int32_t>((s >> shift) & 0xFF);
        out |= static_cast<uint32_t>(std::max(t, 0)) << shift;
    }
    return out;
}

// Skips source pixels equal to the key (when keyed) and destination pixels equal to the source.
inline void Blend32(Pixel32* d, const Pixel32* s, int n, uint32_t w, bool keyed, uint32_t key) {
    for (int i = 0; i < n; ++i) {
        if ((keyed && s[i] == key) || d[i] == s[i]) continue;
        d[i] = BlendBytes(d[i], s[i], w);
    }
}

inline void Mask32(Pixel32* d, const Pixel32* s, const uint8_t* m, int n) {
    for (int i = 0; i < n; ++i) {
        if (m[i] == 0 || d[i] == s[i]) continue;
        d[i] = m[i] == 255 ? s[i] : BlendBytes(d[i], s[i], m[i]);
    }
}

inline void MaskAlpha32(Pixel32* d, const Pixel32* s, const uint8_t* m, int n, uint32_t a) {
    for (int i = 0; i < n; ++i) {
        if (m[i] == 0 || d[i] == s[i]) continue;
        d[i] = BlendBytes(d[i], s[i], m[i] == 255 ? a : (m[i] * a) >> 8);
    }
}

inline void Add32(Pixel32* d, const Pixel32* s, int n, uint32_t f, uint32_t key) {
    for (int i = 0; i < n; ++i)
        if (s[i] != key) d[i] = AddBytes(d[i], s[i], f);
}

inline void AddMask32(Pixel32* d, const Pixel32* s, const uint8_t* m, int n, uint32_t f) {
    for (int i = 0; i < n; ++i)
        if (m[i] != 0) d[i] = AddBytes(d[i], s[i], m[i] == 255 ? f : (m[i] * f) >> 8);
}

// a is at most 255; at 255 the mask value itself is the weight.
inline void MaskColor32(Pixel32* d, const uint8_t* m, int n, uint32_t colour, uint32_t a) {
    for (int i = 0; i < n; ++i) {
        if (m[i] == 0 || d[i] == colour) continue;
        uint32_t w = a >= 255 ? m[i] : m[i] == 255 ? a : (m[i] * a) >> 8;
        d[i] = BlendBytes(d[i], colour, w);
    }
}

inline void FillAlpha32(Pixel32* d, int n, uint32_t colour, uint32_t a) {
    for (int i = 0; i < n; ++i)
        if (d[i] != colour) d[i] = BlendBytes(d[i], colour, a);
}

inline void FillAdd32(Pixel32* d, int n, uint32_t colour) {
    for (int i = 0; i < n; ++i)
        d[i] = AddBytes(d[i], colour, 256);
}

inline void FillSub32(Pixel32* d, int n, uint32_t colour) {
    for (int i = 0; i < n; ++i)
        d[i] = SubBytes(d[i], colour);
}

inline void CopyKeyed32(Pixel32* d, const Pixel32* s, int n, uint32_t key) {
    for (int i = 0; i < n; ++i)
        if (s[i] != key) d[i] = s[i];
}

// The rows of the scaled draws, which blend a destination pixel equal to the source like any other.
// m = 0 leaves the pixel, 255 copies, other values blend with weight m.
inline void MaskCopy32(Pixel32* d, const Pixel32* s, const uint8_t* m, int n) {
    for (int i = 0; i < n; ++i) {
        if (m[i] == 0) continue;
        d[i] = m[i] == 255 ? s[i] : BlendBytes(d[i], s[i], m[i]);
    }
}

// m = 0 leaves the pixel; otherwise blend with weight a where m = 255, else (m × a) >> 8.
inline void MaskBlend32(Pixel32* d, const Pixel32* s, const uint8_t* m, int n, uint32_t a) {
    for (int i = 0; i < n; ++i)
        if (m[i] != 0) d[i] = BlendBytes(d[i], s[i], m[i] == 255 ? a : (m[i] * a) >> 8);
}

inline void AddUnkeyed32(Pixel32* d, const Pixel32* s, int n, uint32_t f) {
    for (int i = 0; i < n; ++i)
        d[i] = AddBytes(d[i], s[i], f);
}

// The three channel masks of a 15- or 16-bit (or any) pixel.
// A transition frame through a mask: where m is 0 the from-pixel, where 255 the to-pixel, else each
// byte (to × m + from × (255 − m)) >> 8.
inline void Compose32(Pixel32* d, const Pixel32* from, const Pixel32* to, const uint8_t* m, int n) {
    for (int i = 0; i < n; ++i)
        d[i] = m[i] == 0 ? from[i] : m[i] == 255 ? to[i] : BlendBytes(from[i], to[i], m[i]);
}

// The same through a mask of 0 and 255 only: a copy from one picture or the other.
inline void Select32(Pixel32* d, const Pixel32* from, const Pixel32* to, const uint8_t* m, int n) {
    for (int i = 0; i < n; ++i)
        d[i] = m[i] != 0 ? to[i] : from[i];
}

struct Masks {
    uint32_t r, g, b;
};

// Per channel ((d & m) × (255 − w) + (s & m) × w) >> 8, ANDed with m.
inline uint32_t BlendChannels(uint32_t d, uint32_t s, uint32_t w, const Masks& k) {
    const uint32_t wd = 255 - w;
    return ((((d & k.r) * wd + (s & k.r) * w) >> 8) & k.r) | ((((d & k.g) * wd + (s & k.g) * w) >> 8) & k.g) |
           ((((d & k.b) * wd + (s & k.b) * w) >> 8) & k.b);
}

// Per channel (d & m) + (x & m), saturating at m.
inline uint32_t AddChannels(uint32_t d, uint32_t x, const Masks& k) {
    uint32_t out = 0;
    for (uint32_t m : {k.r, k.g, k.b}) {
        uint32_t t = (d & m) + (x & m);
        out |= t > m ? m : t;
    }
    return out;
}

// Per channel addend ((s & m) × w) >> 8, ANDed with m.
inline uint32_t ScaleChannels(uint32_t s, uint32_t w, const Masks& k) {
    return ((((s & k.r) * w) >> 8) & k.r) | ((((s & k.g) * w) >> 8) & k.g) | ((((s & k.b) * w) >> 8) & k.b);
}

// Per channel (d & m) − (s & m), stopping at 0.
inline uint32_t SubChannels(uint32_t d, uint32_t s, const Masks& k) {
    uint32_t out = 0;
    for (uint32_t m : {k.r, k.g, k.b}) {
        int64_t t = static_cast<int64_t>(d & m) - static_cast<int64_t>(s & m);
        out |= t < 0 ? 0 : static_cast<uint32_t>(t);
    }
    return out;
}

// The 15/16-bit rows: the per-channel results, plus the skips of the vector paths.
inline void Blend16(Pixel16* d, const Pixel16* s, int n, uint32_t w, uint32_t key, const Masks& k) {
    for (int i = 0; i < n; ++i) {
        if (s[i] == key || d[i] == s[i]) continue;
        d[i] = static_cast<uint16_t>(BlendChannels(d[i], s[i], w, k));
    }
}

inline void Mask16(Pixel16* d, const Pixel16* s, const uint8_t* m, int n, const Masks& k) {
    for (int i = 0; i < n; ++i) {
        if (m[i] == 0 || d[i] == s[i]) continue;
        d[i] = m[i] == 255 ? s[i] : static_cast<uint16_t>(BlendChannels(d[i], s[i], m[i], k));
    }
}

inline void MaskAlpha16(Pixel16* d, const Pixel16* s, const uint8_t* m, int n, uint32_t a, const Masks& k) {
    for (int i = 0; i < n; ++i) {
        if (m[i] == 0 || d[i] == s[i]) continue;
        d[i] = static_cast<uint16_t>(BlendChannels(d[i], s[i], (m[i] * a) >> 8, k));
    }
}

inline void Add16(Pixel16* d, const Pixel16* s, int n, uint32_t f, uint32_t key, const Masks& k) {
    for (int i = 0; i < n; ++i)
        if (s[i] != key) d[i] = static_cast<uint16_t>(AddChannels(d[i], ScaleChannels(s[i], f, k), k));
}

inline void AddMask16(Pixel16* d, const Pixel16* s, const uint8_t* m, int n, uint32_t f, const Masks& k) {
    for (int i = 0; i < n; ++i)
        if (m[i] != 0)
            d[i] = static_cast<uint16_t>(AddChannels(d[i], ScaleChannels(s[i], (m[i] * f) >> 8, k), k));
}

inline void MaskColor16(Pixel16* d, const uint8_t* m, int n, uint32_t colour, uint32_t a, const Masks& k) {
    for (int i = 0; i < n; ++i) {
        if (m[i] == 0 || d[i] == colour) continue;
        d[i] = static_cast<uint16_t>(BlendChannels(d[i], colour, a >= 255 ? m[i] : (m[i] * a) >> 8, k));
    }
}

inline void FillAlpha16(Pixel16* d, int n, uint32_t colour, uint32_t a, const Masks& k) {
    for (int i = 0; i < n; ++i)
        if (d[i] != colour) d[i] = static_cast<uint16_t>(BlendChannels(d[i], colour, a, k));
}

inline void FillAdd16(Pixel16* d, int n, uint32_t colour, const Masks& k) {
    for (int i = 0; i < n; ++i)
        d[i] = static_cast<uint16_t>(AddChannels(d[i], colour, k));
}

inline void FillSub16(Pixel16* d, int n, uint32_t colour, const Masks& k) {
    for (int i = 0; i < n; ++i)
        d[i] = static_cast<uint16_t>(SubChannels(d[i], colour, k));
}

// Compose32 for 15/16 bits: blue and green blend under their masks; red is blended shifted down one
// bit and comes out with its lowest bit 0, as four 16-bit lanes compute it.
inline void Compose16(Pixel16* d, const Pixel16* from, const Pixel16* to, const uint8_t* m, int n,
                      const Masks& k) {
    const uint32_t r = k.r >> 1;
    for (int i = 0; i < n; ++i) {
        const uint32_t w = m[i];
        if (w == 0 || w == 255) {
            d[i] = w == 0 ? from[i] : to[i];
            continue;
        }
        const uint32_t f = from[i], t = to[i], wf = 255 - w;
        const uint32_t blue = (((t & k.b) * w + (f & k.b) * wf) >> 8) & k.b;
        const uint32_t green = (((t & k.g) * w + (f & k.g) * wf) >> 8) & k.g;
        const uint32_t red = (((((t & k.r) >> 1) * w + ((f & k.r) >> 1) * wf) >> 8) & r) << 1;
        d[i] = static_cast<uint16_t>(red | green | blue);
    }
}

inline void Select16(Pixel16* d, const Pixel16* from, const Pixel16* to, const uint8_t* m, int n) {
    for (int i = 0; i < n; ++i)
        d[i] = m[i] != 0 ? to[i] : from[i];
}

}  // namespace kavo::rows_ref
