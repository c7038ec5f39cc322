#include "graphics/pixel_rows.h"

#include <cstring>

#include "graphics/pixel_rows_ref.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kavo::rows {

#if defined(__SSE2__)

namespace {

#if defined(__x86_64__)
const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

// Whether a row's destination starts less than `ahead` bytes after its source, as in a picture drawn
// onto itself a few pixels to the right. A vector step loads all its source pixels before it stores
// any, where each pixel must read its source as the pixels before it have left it: such a row goes a
// pixel at a time. One comparison a row; a destination before its source, on it or farther on is safe.
inline bool ReadsAheadOfWrites(const void* d, const void* s, uintptr_t ahead) {
    return reinterpret_cast<uintptr_t>(d) - reinterpret_cast<uintptr_t>(s) - 1 < ahead - 1;
}

// The most a row step reads before it stores: eight pixels.
constexpr uintptr_t kStepBytes = 32;

// The transition rows copy runs of sixteen pixels with memcpy, which takes no overlap either way.
inline bool RunsOverlap(const void* d, const void* s) {
    constexpr uintptr_t kRunBytes = 64;
    return ReadsAheadOfWrites(d, s, kRunBytes) || ReadsAheadOfWrites(s, d, kRunBytes);
}

// Four pixels a step, in 16-bit lanes: every product (at most 255 × 255) and every sum of two of them
// fits a lane unsigned, so the arithmetic is exact.
inline __m128i Load(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
inline void Store(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}
inline __m128i Select(__m128i mask, __m128i ifSet, __m128i ifClear) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// Four mask bytes as 16-bit lanes 0 to 3.
inline __m128i LoadMask4(const uint8_t* m, uint32_t& raw) {
    std::memcpy(&raw, m, 4);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(raw)), _mm_setzero_si128());
}

// One weight per pixel (16-bit lanes 0 to 3) spread over the four byte lanes of each pixel.
inline void SpreadWeights(__m128i w4, __m128i& lo, __m128i& hi) {
    __m128i t = _mm_unpacklo_epi16(w4, w4);
    lo = _mm_unpacklo_epi32(t, t);
    hi = _mm_unpackhi_epi32(t, t);
}

// The per-pixel lane mask of 16-bit lanes 0 to 3.
inline __m128i PixelMask(__m128i lanes16) {
    return _mm_unpacklo_epi16(lanes16, lanes16);
}

inline __m128i BlendHalf(__m128i d, __m128i s, __m128i w) {
    const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), w);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, inv), _mm_mullo_epi16(s, w)), 8);
}

inline __m128i Blend(__m128i d, __m128i s, __m128i wlo, __m128i whi) {
    const __m128i zero = _mm_setzero_si128();
    __m128i lo = BlendHalf(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero), wlo);
    __m128i hi = BlendHalf(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero), whi);
    return _mm_packus_epi16(lo, hi);
}

// Per pixel (m × a) >> 8, or a itself where m is 255.
inline __m128i MaskWeights(__m128i m4, __m128i a) {
    return Select(_mm_cmpeq_epi16(m4, _mm_set1_epi16(255)), a, _mm_srli_epi16(_mm_mullo_epi16(m4, a), 8));
}

// Bytewise (s × w) >> 8.
inline __m128i Scale(__m128i s, __m128i wlo, __m128i whi) {
    const __m128i zero = _mm_setzero_si128();
    __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), wlo), 8);
    __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), whi), 8);
    return _mm_packus_epi16(lo, hi);
}

#if defined(__x86_64__)
// Eight pixels a step with AVX2, where the processor has it, for the blends of whole pictures (an image
// at one opacity, a picture through its mask): half the instructions of the four-pixel rows. The bytes
// stay in place, as in the colour draw below: the even bytes masked and the odd ones shifted down are
// 16-bit lanes already, so nothing is unpacked or packed.
__attribute__((target("avx2"))) inline __m256i Load8(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}
__attribute__((target("avx2"))) inline void Store8(void* p, __m256i v) {
    _mm256_storeu_si256(static_cast<__m256i*>(p), v);
}

// Bytewise (d × (255 − w) + s × w) >> 8, w given per pixel in both 16-bit lanes of its 32 bits.
__attribute__((target("avx2"))) inline __m256i BlendInPlace(__m256i d, __m256i s, __m256i w) {
    const __m256i low = _mm256_set1_epi16(0x00FF);
    const __m256i inv = _mm256_sub_epi16(low, w);
    const __m256i even = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(d, low), inv),
                                          _mm256_mullo_epi16(_mm256_and_si256(s, low), w));
    const __m256i odd = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(d, 8), inv),
                                         _mm256_mullo_epi16(_mm256_srli_epi16(s, 8), w));
    return _mm256_or_si256(_mm256_srli_epi16(even, 8), _mm256_andnot_si256(low, odd));
}

// Eight mask bytes, each to both 16-bit lanes of its pixel.
__attribute__((target("avx2"))) inline __m256i SpreadMask8(const uint8_t* m) {
    const __m256i spread = _mm256_setr_epi8(0, -1, 0, -1, 1, -1, 1, -1, 2, -1, 2, -1, 3, -1, 3, -1, 4, -1, 4,
                                            -1, 5, -1, 5, -1, 6, -1, 6, -1, 7, -1, 7, -1);
    return _mm256_shuffle_epi8(_mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m))),
                               spread);
}

// Blend32's eight pixels: a pixel equal to its source, or a keyed source pixel, stays as it is.
__attribute__((target("avx2"))) inline __m256i BlendKeeping(__m256i dv, __m256i sv, __m256i wv, __m256i kv,
                                                            __m256i keyOn) {
    const __m256i keep =
        _mm256_or_si256(_mm256_cmpeq_epi32(dv, sv), _mm256_and_si256(keyOn, _mm256_cmpeq_epi32(sv, kv)));
    return _mm256_blendv_epi8(BlendInPlace(dv, sv, wv), dv, keep);
}

// The rows of a whole picture in one call: a small picture's rows are a few vectors each, where a call
// and its set-up per row would cost as much as the blend.
__attribute__((target("avx2"))) void Blend32RowsAvx2(uint8_t* rows, ptrdiff_t pitch, const uint8_t* sourceRows,
                                                     ptrdiff_t sourcePitch, int n, int height, uint32_t w,
                                                     bool keyed, uint32_t key) {
    const __m256i wv = _mm256_set1_epi16(static_cast<int16_t>(w));
    const __m256i kv = _mm256_set1_epi32(static_cast<int>(key));
    const __m256i keyOn = keyed ? _mm256_set1_epi32(-1) : _mm256_setzero_si256();
    for (int y = 0; y < height; ++y) {
        Pixel32* d = Pixels32(rows + y * pitch);
        const Pixel32* s = Pixels32(sourceRows + y * sourcePitch);
        int i = 0;
        if (!ReadsAheadOfWrites(d, s, kStepBytes))
            for (; i + 8 <= n; i += 8)
                Store8(d + i, BlendKeeping(Load8(d + i), Load8(s + i), wv, kv, keyOn));
        rows_ref::Blend32(d + i, s + i, n - i, w, keyed, key);
    }
}

__attribute__((target("avx2"))) void Mask32Avx2(Pixel32* d, const Pixel32* s, const uint8_t* m, int n) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi32(0x00FF00FF);
    auto group = [&](int at) __attribute__((target("avx2"))) {
        const __m256i w = SpreadMask8(m + at);
        const __m256i dv = Load8(d + at), sv = Load8(s + at);
        const __m256i keep = _mm256_or_si256(_mm256_cmpeq_epi32(dv, sv), _mm256_cmpeq_epi32(w, zero));
        const __m256i copy = _mm256_cmpeq_epi32(w, full);
        const __m256i out = _mm256_blendv_epi8(BlendInPlace(dv, sv, w), sv, copy);
        Store8(d + at, _mm256_blendv_epi8(out, dv, keep));
    };
    int i = 0;
    // Runs of 32 transparent or opaque pixels (the outside and inside of a shape) skip or copy at once.
    for (; i + 32 <= n; i += 32) {
        const __m256i mv = Load8(m + i);
        if (_mm256_testz_si256(mv, mv)) continue;
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(mv, _mm256_set1_epi8(-1))) == -1) {
            for (int j = 0; j < 32; j += 8)
                Store8(d + i + j, Load8(s + i + j));
            continue;
        }
        for (int j = 0; j < 32; j += 8)
            group(i + j);
    }
    for (; i + 8 <= n; i += 8)
        group(i);
    rows_ref::Mask32(d + i, s + i, m + i, n - i);
}
#endif

}  // namespace

void Blend32Rows(uint8_t* d, ptrdiff_t pitch, const uint8_t* s, ptrdiff_t sourcePitch, int n, int height,
                 uint32_t w, bool keyed, uint32_t key) {
#if defined(__x86_64__)
    if (kHasAvx2) return Blend32RowsAvx2(d, pitch, s, sourcePitch, n, height, w, keyed, key);
#endif
    for (int y = 0; y < height; ++y)
        Blend32(Pixels32(d + y * pitch), Pixels32(s + y * sourcePitch), n, w, keyed, key);
}

void Blend32(Pixel32* d, const Pixel32* s, int n, uint32_t w, bool keyed, uint32_t key) {
    if (ReadsAheadOfWrites(d, s, kStepBytes)) return rows_ref::Blend32(d, s, n, w, keyed, key);
#if defined(__x86_64__)
    if (kHasAvx2)
        return Blend32RowsAvx2(reinterpret_cast<uint8_t*>(d), 0, reinterpret_cast<const uint8_t*>(s), 0, n, 1,
                               w, keyed, key);
#endif
    const __m128i wv = _mm_set1_epi16(static_cast<int16_t>(w));
    const __m128i kv = _mm_set1_epi32(static_cast<int>(key));
    const __m128i keyOn = keyed ? _mm_set1_epi32(-1) : _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i dv = Load(d + i), sv = Load(s + i);
        __m128i keep = _mm_or_si128(_mm_cmpeq_epi32(dv, sv), _mm_and_si128(keyOn, _mm_cmpeq_epi32(sv, kv)));
        Store(d + i, Select(keep, dv, Blend(dv, sv, wv, wv)));
    }
    rows_ref::Blend32(d + i, s + i, n - i, w, keyed, key);
}

void Mask32(Pixel32* d, const Pixel32* s, const uint8_t* m, int n) {
    if (ReadsAheadOfWrites(d, s, kStepBytes)) return rows_ref::Mask32(d, s, m, n);
#if defined(__x86_64__)
    if (kHasAvx2) return Mask32Avx2(d, s, m, n);
#endif
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t raw;
        __m128i m4 = LoadMask4(m + i, raw);
        if (raw == 0) continue;
        __m128i sv = Load(s + i);
        if (raw == 0xFFFFFFFFu) {
            Store(d + i, sv);
            continue;
        }
        __m128i dv = Load(d + i);
        __m128i wlo, whi;
        SpreadWeights(m4, wlo, whi);
        __m128i keep = _mm_or_si128(_mm_cmpeq_epi32(dv, sv), PixelMask(_mm_cmpeq_epi16(m4, zero)));
        __m128i copy = PixelMask(_mm_cmpeq_epi16(m4, full));
        Store(d + i, Select(copy, sv, Select(keep, dv, Blend(dv, sv, wlo, whi))));
    }
    rows_ref::Mask32(d + i, s + i, m + i, n - i);
}

void MaskAlpha32(Pixel32* d, const Pixel32* s, const uint8_t* m, int n, uint32_t a) {
    if (ReadsAheadOfWrites(d, s, kStepBytes)) return rows_ref::MaskAlpha32(d, s, m, n, a);
    const __m128i zero = _mm_setzero_si128();
    const __m128i av = _mm_set1_epi16(static_cast<int16_t>(a));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t raw;
        __m128i m4 = LoadMask4(m + i, raw);
        if (raw == 0) continue;
        __m128i dv = Load(d + i), sv = Load(s + i);
        __m128i wlo, whi;
        SpreadWeights(MaskWeights(m4, av), wlo, whi);
        __m128i keep = _mm_or_si128(_mm_cmpeq_epi32(dv, sv), PixelMask(_mm_cmpeq_epi16(m4, zero)));
        Store(d + i, Select(keep, dv, Blend(dv, sv, wlo, whi)));
    }
    rows_ref::MaskAlpha32(d + i, s + i, m + i, n - i, a);
}

void Add32(Pixel32* d, const Pixel32* s, int n, uint32_t f, uint32_t key) {
    if (ReadsAheadOfWrites(d, s, kStepBytes)) return rows_ref::Add32(d, s, n, f, key);
    const __m128i fv = _mm_set1_epi16(static_cast<int16_t>(f));
    const __m128i kv = _mm_set1_epi32(static_cast<int>(key));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i dv = Load(d + i), sv = Load(s + i);
        __m128i sum = _mm_adds_epu8(dv, Scale(sv, fv, fv));
        Store(d + i, Select(_mm_cmpeq_epi32(sv, kv), dv, sum));
    }
    rows_ref::Add32(d + i, s + i, n - i, f, key);
}

void AddMask32(Pixel32* d, const Pixel32* s, const uint8_t* m, int n, uint32_t f) {
    if (ReadsAheadOfWrites(d, s, kStepBytes)) return rows_ref::AddMask32(d, s, m, n, f);
    const __m128i fv = _mm_set1_epi16(static_cast<int16_t>(f));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t raw;
        __m128i m4 = LoadMask4(m + i, raw);
        if (raw == 0) continue;
        __m128i dv = Load(d + i), sv = Load(s + i);
        // Mask value 0 weighs 0 and so adds nothing: it needs no select of its own.
        __m128i wlo, whi;
        SpreadWeights(MaskWeights(m4, fv), wlo, whi);
        Store(d + i, _mm_adds_epu8(dv, Scale(sv, wlo, whi)));
    }
    rows_ref::AddMask32(d + i, s + i, m + i, n - i, f);
}

// The colour draw of a coverage mask keeps the bytes of a pixel in place: the even bytes masked and the
// odd ones shifted down are 16-bit lanes already, so one weight per pixel, in both 16-bit lanes of its
// 32 bits, serves both, and the destination needs no unpacking or packing.
void MaskColor32Narrow(Pixel32* d, const uint8_t* m, int n, uint32_t colour, uint32_t a) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i cv = _mm_set1_epi32(static_cast<int>(colour));
    const __m128i low = _mm_set1_epi16(0x00FF);
    const __m128i high = _mm_set1_epi16(static_cast<int16_t>(0xFF00));
    const __m128i ce = _mm_and_si128(cv, low), co = _mm_srli_epi16(cv, 8);
    const __m128i full = _mm_set1_epi16(255);
    const __m128i av = _mm_set1_epi16(static_cast<int16_t>(a));
    const bool opaque = a >= 255;
    auto group = [&](int at) {
        uint32_t raw;
        __m128i m4 = LoadMask4(m + at, raw);
        if (raw == 0) return;
        __m128i w = _mm_unpacklo_epi16(m4, m4);
        const __m128i uncovered = _mm_cmpeq_epi32(w, zero);
        if (!opaque) w = MaskWeights(w, av);
        const __m128i inv = _mm_sub_epi16(full, w);
        const __m128i dv = Load(d + at);
        const __m128i even =
            _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(dv, low), inv), _mm_mullo_epi16(ce, w));
        const __m128i odd =
            _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(dv, 8), inv), _mm_mullo_epi16(co, w));
        const __m128i out = _mm_or_si128(_mm_srli_epi16(even, 8), _mm_and_si128(odd, high));
        Store(d + at, Select(_mm_or_si128(_mm_cmpeq_epi32(dv, cv), uncovered), dv, out));
    };
    int i = 0;
    // Text leaves most of its coverage empty: sixteen empty pixels are passed over at once.
    for (; i + 16 <= n; i += 16) {
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(Load(m + i), zero)) == 0xFFFF) continue;
        for (int j = 0; j < 16; j += 4)
            group(i + j);
    }
    for (; i + 4 <= n; i += 4)
        group(i);
    rows_ref::MaskColor32(d + i, m + i, n - i, colour, a);
}

#if defined(__x86_64__)
namespace {

// Eight pixels a step with AVX2, where the processor has it, as the narrow row does four: a list draws
// a screenful of labels this way every frame it scrolls. Whether the strength is full is decided once,
// outside the loop.
template <bool kOpaque>
__attribute__((target("avx2"))) void MaskColor32Avx2(uint8_t* rows, ptrdiff_t pitch, const uint8_t* maskRows,
                                                     ptrdiff_t maskPitch, int n, int height, uint32_t colour,
                                                     uint32_t a) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i cv = _mm256_set1_epi32(static_cast<int>(colour));
    const __m256i low = _mm256_set1_epi16(0x00FF);
    const __m256i high = _mm256_set1_epi16(static_cast<int16_t>(0xFF00));
    const __m256i ce = _mm256_and_si256(cv, low), co = _mm256_srli_epi16(cv, 8);
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i av = _mm256_set1_epi16(static_cast<int16_t>(a));
    // Mask byte k to both 16-bit lanes of pixel k; each 128-bit half holds the eight bytes.
    const __m256i spread = _mm256_setr_epi8(0, -1, 0, -1, 1, -1, 1, -1, 2, -1, 2, -1, 3, -1, 3, -1, 4, -1, 4,
                                            -1, 5, -1, 5, -1, 6, -1, 6, -1, 7, -1, 7, -1);
    Pixel32* d = nullptr;
    const uint8_t* m = nullptr;
    auto group = [&](int at) __attribute__((target("avx2"))) {
        const __m256i bytes =
            _mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + at)));
        __m256i w = _mm256_shuffle_epi8(bytes, spread);
        const __m256i uncovered = _mm256_cmpeq_epi32(w, zero);
        if constexpr (!kOpaque)
            w = _mm256_blendv_epi8(_mm256_srli_epi16(_mm256_mullo_epi16(w, av), 8), av,
                                   _mm256_cmpeq_epi16(w, full));
        const __m256i inv = _mm256_sub_epi16(full, w);
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + at));
        const __m256i even =
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(dv, low), inv), _mm256_mullo_epi16(ce, w));
        const __m256i odd =
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(dv, 8), inv), _mm256_mullo_epi16(co, w));
        const __m256i out = _mm256_or_si256(_mm256_srli_epi16(even, 8), _mm256_and_si256(odd, high));
        const __m256i keep = _mm256_or_si256(_mm256_cmpeq_epi32(dv, cv), uncovered);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + at), _mm256_blendv_epi8(out, dv, keep));
    };
    for (int y = 0; y < height; ++y) {
        d = Pixels32(rows + y * pitch);
        m = maskRows + y * maskPitch;
        int i = 0;
        for (; i + 32 <= n; i += 32) {
            const __m256i mv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m + i));
            if (_mm256_testz_si256(mv, mv)) continue;
            for (int j = 0; j < 32; j += 8)
                group(i + j);
        }
        for (; i + 8 <= n; i += 8)
            group(i);
        // A call for fewer than four pixels costs more than it saves.
        if (n - i >= 4)
            MaskColor32Narrow(d + i, m + i, n - i, colour, a);
        else
            rows_ref::MaskColor32(d + i, m + i, n - i, colour, a);
    }
}

}  // namespace
#endif

void MaskColor32Rows(uint8_t* d, ptrdiff_t pitch, const uint8_t* m, ptrdiff_t maskPitch, int n, int height,
                     uint32_t colour, uint32_t a) {
#if defined(__x86_64__)
    if (kHasAvx2) {
        if (a >= 255)
            MaskColor32Avx2<true>(d, pitch, m, maskPitch, n, height, colour, a);
        else
            MaskColor32Avx2<false>(d, pitch, m, maskPitch, n, height, colour, a);
        return;
    }
#endif
    for (int y = 0; y < height; ++y)
        MaskColor32Narrow(Pixels32(d + y * pitch), m + y * maskPitch, n, colour, a);
}

void MaskColor32(Pixel32* d, const uint8_t* m, int n, uint32_t colour, uint32_t a) {
    MaskColor32Rows(reinterpret_cast<uint8_t*>(d), 0, m, 0, n, 1, colour, a);
}

void FillAlpha32(Pixel32* d, int n, uint32_t colour, uint32_t a) {
    const __m128i wv = _mm_set1_epi16(static_cast<int16_t>(a));
    const __m128i cv = _mm_set1_epi32(static_cast<int>(colour));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i dv = Load(d + i);
        Store(d + i, Select(_mm_cmpeq_epi32(dv, cv), dv, Blend(dv, cv, wv, wv)));
    }
    rows_ref::FillAlpha32(d + i, n - i, colour, a);
}

void FillAdd32(Pixel32* d, int n, uint32_t colour) {
    const __m128i cv = _mm_set1_epi32(static_cast<int>(colour));
    int i = 0;
    for (; i + 4 <= n; i += 4)
        Store(d + i, _mm_adds_epu8(Load(d + i), cv));
    rows_ref::FillAdd32(d + i, n - i, colour);
}

void FillSub32(Pixel32* d, int n, uint32_t colour) {
    const __m128i cv = _mm_set1_epi32(static_cast<int>(colour));
    int i = 0;
    for (; i + 4 <= n; i += 4)
        Store(d + i, _mm_subs_epu8(Load(d + i), cv));
    rows_ref::FillSub32(d + i, n - i, colour);
}

void CopyKeyed32(Pixel32* d, const Pixel32* s, int n, uint32_t key) {
    if (ReadsAheadOfWrites(d, s, kStepBytes)) return rows_ref::CopyKeyed32(d, s, n, key);
    const __m128i kv = _mm_set1_epi32(static_cast<int>(key));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i sv = Load(s + i);
        __m128i transparent = _mm_cmpeq_epi32(sv, kv);
        int bits = _mm_movemask_epi8(transparent);
        if (bits == 0xFFFF) continue;
        Store(d + i, bits == 0 ? sv : Select(transparent, Load(d + i), sv));
    }
    rows_ref::CopyKeyed32(d + i, s + i, n - i, key);
}

void MaskCopy32(Pixel32* d, const Pixel32* s, const uint8_t* m, int n) {
    if (ReadsAheadOfWrites(d, s, kStepBytes)) return rows_ref::MaskCopy32(d, s, m, n);
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t raw;
        __m128i m4 = LoadMask4(m + i, raw);
        if (raw == 0) continue;
        __m128i sv = Load(s + i);
        if (raw == 0xFFFFFFFFu) {
            Store(d + i, sv);
            continue;
        }
        __m128i dv = Load(d + i);
        __m128i wlo, whi;
        SpreadWeights(m4, wlo, whi);
        __m128i keep = PixelMask(_mm_cmpeq_epi16(m4, zero));
        __m128i copy = PixelMask(_mm_cmpeq_epi16(m4, full));
        Store(d + i, Select(copy, sv, Select(keep, dv, Blend(dv, sv, wlo, whi))));
    }
    rows_ref::MaskCopy32(d + i, s + i, m + i, n - i);
}

void MaskBlend32(Pixel32* d, const Pixel32* s, const uint8_t* m, int n, uint32_t a) {
    if (ReadsAheadOfWrites(d, s, kStepBytes)) return rows_ref::MaskBlend32(d, s, m, n, a);
    const __m128i zero = _mm_setzero_si128();
    const __m128i av = _mm_set1_epi16(static_cast<int16_t>(a));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t raw;
        __m128i m4 = LoadMask4(m + i, raw);
        if (raw == 0) continue;
        __m128i dv = Load(d + i), sv = Load(s + i);
        __m128i wlo, whi;
        SpreadWeights(MaskWeights(m4, av), wlo, whi);
        __m128i keep = PixelMask(_mm_cmpeq_epi16(m4, zero));
        Store(d + i, Select(keep, dv, Blend(dv, sv, wlo, whi)));
    }
    rows_ref::MaskBlend32(d + i, s + i, m + i, n - i, a);
}

void AddUnkeyed32(Pixel32* d, const Pixel32* s, int n, uint32_t f) {
    if (ReadsAheadOfWrites(d, s, kStepBytes)) return rows_ref::AddUnkeyed32(d, s, n, f);
    int i = 0;
    if (f == 256) {
        // The whole source: a plain saturating add.
        for (; i + 4 <= n; i += 4)
            Store(d + i, _mm_adds_epu8(Load(d + i), Load(s + i)));
        rows_ref::AddUnkeyed32(d + i, s + i, n - i, f);
        return;
    }
    const __m128i fv = _mm_set1_epi16(static_cast<int16_t>(f));
    for (; i + 4 <= n; i += 4)
        Store(d + i, _mm_adds_epu8(Load(d + i), Scale(Load(s + i), fv, fv)));
    rows_ref::AddUnkeyed32(d + i, s + i, n - i, f);
}

#if defined(__x86_64__)
namespace {

// Eight pixels a step with AVX2, runs of 32 mask bytes of 0 or 255 a copy of one picture: a soft
// transition's frame is bound by how fast it blends, twice as fast as four pixels a step.
__attribute__((target("avx2"))) void Compose32Avx2(Pixel32* d, const Pixel32* from, const Pixel32* to,
                                                   const uint8_t* m, int n) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi32(0x00FF00FF);
    auto group = [&](int at) __attribute__((target("avx2"))) {
        const __m256i w = SpreadMask8(m + at);
        const __m256i f = Load8(from + at), t = Load8(to + at);
        const __m256i out = _mm256_blendv_epi8(BlendInPlace(f, t, w), t, _mm256_cmpeq_epi32(w, full));
        Store8(d + at, _mm256_blendv_epi8(out, f, _mm256_cmpeq_epi32(w, zero)));
    };
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i mv = Load8(m + i);
        const bool none = _mm256_testz_si256(mv, mv);
        if (none || _mm256_movemask_epi8(_mm256_cmpeq_epi8(mv, _mm256_set1_epi8(-1))) == -1) {
            const Pixel32* whole = none ? from + i : to + i;
            for (int j = 0; j < 32; j += 8)
                Store8(d + i + j, Load8(whole + j));
            continue;
        }
        for (int j = 0; j < 32; j += 8)
            group(i + j);
    }
    for (; i + 8 <= n; i += 8)
        group(i);
    rows_ref::Compose32(d + i, from + i, to + i, m + i, n - i);
}

}  // namespace
#endif

// Sixteen mask bytes at a time: runs of 0 or 255 are plain copies of one picture.
void Compose32(Pixel32* d, const Pixel32* from, const Pixel32* to, const uint8_t* m, int n) {
    if (RunsOverlap(d, from) || RunsOverlap(d, to)) return rows_ref::Compose32(d, from, to, m, n);
#if defined(__x86_64__)
    if (kHasAvx2) return Compose32Avx2(d, from, to, m, n);
#endif
    const __m128i zero8 = _mm_setzero_si128();
    const __m128i full8 = _mm_set1_epi8(static_cast<char>(0xFF));
    const __m128i full16 = _mm_set1_epi16(255);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i mv = Load(m + i);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(mv, zero8)) == 0xFFFF) {
            std::memcpy(d + i, from + i, 64);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(mv, full8)) == 0xFFFF) {
            std::memcpy(d + i, to + i, 64);
            continue;
        }
        for (int j = i; j < i + 16; j += 4) {
            uint32_t raw;
            const __m128i m4 = LoadMask4(m + j, raw);
            const __m128i fv = Load(from + j), tv = Load(to + j);
            __m128i wlo, whi;
            SpreadWeights(m4, wlo, whi);
            const __m128i keep = PixelMask(_mm_cmpeq_epi16(m4, _mm_setzero_si128()));
            const __m128i copy = PixelMask(_mm_cmpeq_epi16(m4, full16));
            Store(d + j, Select(copy, tv, Select(keep, fv, Blend(fv, tv, wlo, whi))));
        }
    }
    rows_ref::Compose32(d + i, from + i, to + i, m + i, n - i);
}

#if defined(__x86_64__)
namespace {

// Eight pixels a step with AVX2, where the processor has it: a transition's binary frame is a choice
// per pixel between two whole pictures, bound by how fast the rows go through.
__attribute__((target("avx2"))) void Select32Avx2(Pixel32* d, const Pixel32* from, const Pixel32* to,
                                                  const uint8_t* m, int n) {
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const int zeros = _mm256_movemask_epi8(
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(m + i)), zero));
        if (zeros == -1 || zeros == 0) {
            const Pixel32* whole = zeros ? from + i : to + i;
            for (int j = 0; j < 32; j += 8)
                Store8(d + i + j, Load8(whole + j));
            continue;
        }
        for (int j = i; j < i + 32; j += 8) {
            const __m256i keep = _mm256_cmpeq_epi32(
                _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + j))), zero);
            const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + j));
            const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + j));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + j), _mm256_blendv_epi8(t, f, keep));
        }
    }
    rows_ref::Select32(d + i, from + i, to + i, m + i, n - i);
}

}  // namespace
#endif

// Sixteen pixels a step: the byte compare of the mask widened to one lane mask per pixel.
void Select32(Pixel32* d, const Pixel32* from, const Pixel32* to, const uint8_t* m, int n) {
    if (RunsOverlap(d, from) || RunsOverlap(d, to)) return rows_ref::Select32(d, from, to, m, n);
#if defined(__x86_64__)
    if (kHasAvx2) return Select32Avx2(d, from, to, m, n);
#endif
    const __m128i zero8 = _mm_setzero_si128();
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i keep8 = _mm_cmpeq_epi8(Load(m + i), zero8);
        const int zeros = _mm_movemask_epi8(keep8);
        if (zeros == 0xFFFF || zeros == 0) {
            std::memcpy(d + i, zeros ? from + i : to + i, 64);
            continue;
        }
        const __m128i lo = _mm_unpacklo_epi8(keep8, keep8), hi = _mm_unpackhi_epi8(keep8, keep8);
        Store(d + i, Select(_mm_unpacklo_epi16(lo, lo), Load(from + i), Load(to + i)));
        Store(d + i + 4, Select(_mm_unpackhi_epi16(lo, lo), Load(from + i + 4), Load(to + i + 4)));
        Store(d + i + 8, Select(_mm_unpacklo_epi16(hi, hi), Load(from + i + 8), Load(to + i + 8)));
        Store(d + i + 12, Select(_mm_unpackhi_epi16(hi, hi), Load(from + i + 12), Load(to + i + 12)));
    }
    rows_ref::Select32(d + i, from + i, to + i, m + i, n - i);
}

#else
// no SSE2: the plain forms

void Blend32(Pixel32* d, const Pixel32* s, int n, uint32_t w, bool keyed, uint32_t key) {
    rows_ref::Blend32(d, s, n, w, keyed, key);
}
void Blend32Rows(uint8_t* d, ptrdiff_t pitch, const uint8_t* s, ptrdiff_t sourcePitch, int n, int height,
                 uint32_t w, bool keyed, uint32_t key) {
    for (int y = 0; y < height; ++y)
        rows_ref::Blend32(Pixels32(d + y * pitch), Pixels32(s + y * sourcePitch), n, w, keyed, key);
}
void Mask32(Pixel32* d, const Pixel32* s, const uint8_t* m, int n) {
    rows_ref::Mask32(d, s, m, n);
}
void MaskAlpha32(Pixel32* d, const Pixel32* s, const uint8_t* m, int n, uint32_t a) {
    rows_ref::MaskAlpha32(d, s, m, n, a);
}
void Add32(Pixel32* d, const Pixel32* s, int n, uint32_t f, uint32_t key) {
    rows_ref::Add32(d, s, n, f, key);
}
void AddMask32(Pixel32* d, const Pixel32* s, const uint8_t* m, int n, uint32_t f) {
    rows_ref::AddMask32(d, s, m, n, f);
}
void MaskColor32(Pixel32* d, const uint8_t* m, int n, uint32_t colour, uint32_t a) {
    rows_ref::MaskColor32(d, m, n, colour, a);
}
void MaskColor32Narrow(Pixel32* d, const uint8_t* m, int n, uint32_t colour, uint32_t a) {
    rows_ref::MaskColor32(d, m, n, colour, a);
}
void MaskColor32Rows(uint8_t* d, ptrdiff_t pitch, const uint8_t* m, ptrdiff_t maskPitch, int n, int height,
                     uint32_t colour, uint32_t a) {
    for (int y = 0; y < height; ++y)
        rows_ref::MaskColor32(Pixels32(d + y * pitch), m + y * maskPitch, n, colour, a);
}
void FillAlpha32(Pixel32* d, int n, uint32_t colour, uint32_t a) {
    rows_ref::FillAlpha32(d, n, colour, a);
}
void FillAdd32(Pixel32* d, int n, uint32_t colour) {
    rows_ref::FillAdd32(d, n, colour);
}
void FillSub32(Pixel32* d, int n, uint32_t colour) {
    rows_ref::FillSub32(d, n, colour);
}
void CopyKeyed32(Pixel32* d, const Pixel32* s, int n, uint32_t key) {
    rows_ref::CopyKeyed32(d, s, n, key);
}
void MaskCopy32(Pixel32* d, const Pixel32* s, const uint8_t* m, int n) {
    rows_ref::MaskCopy32(d, s, m, n);
}
void MaskBlend32(Pixel32* d, const Pixel32* s, const uint8_t* m, int n, uint32_t a) {
    rows_ref::MaskBlend32(d, s, m, n, a);
}
void AddUnkeyed32(Pixel32* d, const Pixel32* s, int n, uint32_t f) {
    rows_ref::AddUnkeyed32(d, s, n, f);
}
void Compose32(Pixel32* d, const Pixel32* from, const Pixel32* to, const uint8_t* m, int n) {
    rows_ref::Compose32(d, from, to, m, n);
}
void Select32(Pixel32* d, const Pixel32* from, const Pixel32* to, const uint8_t* m, int n) {
    rows_ref::Select32(d, from, to, m, n);
}

#endif

}  // namespace kavo::rows
