#pragma once
// The floors' plain rows, shared by the benchmarks that measure a draw beside the least program doing it.
// Each blend gives exactly the draws' result (the pairs check it), so that the floor does the same work.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kavo::bench {

// The C library's memcpy, called: inlined where the compiler knows a bound of the size, these short
// copies become string moves that take longer than the call.
__attribute__((noinline)) inline void CopyBytes(uint8_t* d, const uint8_t* s, size_t n) {
    std::memcpy(d, s, n);
}

// A blend at weight w by the draws' rule, written plainly: each byte of d becomes
// (d × (255 − w) + s × w) >> 8, except where the pixel equals the picture's, which stays.
inline void BlendWeightPlain(uint8_t* d, const uint8_t* s, size_t n, uint32_t w) {
    for (size_t i = 0; i + 4 <= n; i += 4) {
        if (std::memcmp(d + i, s + i, 4) == 0) continue;
        for (size_t b = i; b < i + 4; ++b)
            d[b] = static_cast<uint8_t>((d[b] * (255 - w) + s[b] * w) >> 8);
    }
}

#if defined(__x86_64__)
__attribute__((noinline, target("avx2"))) inline void BlendWeightAvx2(uint8_t* d, const uint8_t* s, size_t n,
                                                                      uint32_t w) {
    const __m256i zero = _mm256_setzero_si256(), weight = _mm256_set1_epi16(static_cast<int16_t>(w)),
                  inverse = _mm256_set1_epi16(static_cast<int16_t>(255 - w));
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        auto mix = [&](__m256i a, __m256i b) __attribute__((target("avx2"))) {
            return _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_mullo_epi16(a, inverse), _mm256_mullo_epi16(b, weight)), 8);
        };
        const __m256i lo = mix(_mm256_unpacklo_epi8(dv, zero), _mm256_unpacklo_epi8(sv, zero));
        const __m256i hi = mix(_mm256_unpackhi_epi8(dv, zero), _mm256_unpackhi_epi8(sv, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                            _mm256_blendv_epi8(_mm256_packus_epi16(lo, hi), dv, _mm256_cmpeq_epi32(dv, sv)));
    }
    BlendWeightPlain(d + i, s + i, n - i, w);
}
#endif

inline void BlendWeight(uint8_t* d, const uint8_t* s, size_t n, uint32_t w) {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) return BlendWeightAvx2(d, s, n, w);
#endif
    BlendWeightPlain(d, s, n, w);
}

// The same at 128.
inline void BlendHalf(uint8_t* d, const uint8_t* s, size_t n) {
    BlendWeight(d, s, n, 128);
}

// A blend of n 32-bit pixels through an 8-bit mask by the draws' rule, written plainly: where m is 0 or
// the pixel equals the picture's it stays, where m is 255 it becomes the picture's, else each byte becomes
// (d × (255 − m) + s × m) >> 8.
inline void BlendMaskPlain(uint32_t* d, const uint32_t* s, const uint8_t* m, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (m[i] == 0 || d[i] == s[i]) continue;
        if (m[i] == 255) {
            d[i] = s[i];
            continue;
        }
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |= ((((d[i] >> shift) & 0xFF) * (255u - m[i]) + ((s[i] >> shift) & 0xFF) * m[i]) >> 8)
                   << shift;
        d[i] = out;
    }
}

// A solid colour through an 8-bit mask at full opacity by the draws' rule, written plainly: where m is 0
// or the pixel equals the colour it stays, else each byte becomes (d × (255 − m) + c × m) >> 8.
inline void BlendColourMaskPlain(uint32_t* d, const uint8_t* m, size_t n, uint32_t colour) {
    for (size_t i = 0; i < n; ++i) {
        if (m[i] == 0 || d[i] == colour) continue;
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |= ((((d[i] >> shift) & 0xFF) * (255u - m[i]) + ((colour >> shift) & 0xFF) * m[i]) >> 8)
                   << shift;
        d[i] = out;
    }
}

#if defined(__x86_64__)
// Eight pixels of d blended with eight of s by the draws' arithmetic, each weighed by its w, given in
// both 16-bit lanes of the pixel: the even bytes masked and the odd ones shifted down are 16-bit lanes
// already, so nothing is unpacked or packed.
__attribute__((target("avx2"))) inline __m256i BlendEight(__m256i d, __m256i s, __m256i w) {
    const __m256i low = _mm256_set1_epi16(0x00FF);
    const __m256i inverse = _mm256_sub_epi16(low, w);
    const __m256i even = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(d, low), inverse),
                                          _mm256_mullo_epi16(_mm256_and_si256(s, low), w));
    const __m256i odd = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(d, 8), inverse),
                                         _mm256_mullo_epi16(_mm256_srli_epi16(s, 8), w));
    return _mm256_or_si256(_mm256_srli_epi16(even, 8), _mm256_andnot_si256(low, odd));
}

// Eight mask bytes, each to both 16-bit lanes of its pixel.
__attribute__((target("avx2"))) inline __m256i SpreadEight(const uint8_t* m) {
    const __m256i spread = _mm256_setr_epi8(0, -1, 0, -1, 1, -1, 1, -1, 2, -1, 2, -1, 3, -1, 3, -1, 4, -1, 4,
                                            -1, 5, -1, 5, -1, 6, -1, 6, -1, 7, -1, 7, -1);
    return _mm256_shuffle_epi8(_mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m))),
                               spread);
}

__attribute__((noinline, target("avx2"))) inline void BlendMaskAvx2(uint32_t* d, const uint32_t* s,
                                                                    const uint8_t* m, size_t n) {
    const __m256i zero = _mm256_setzero_si256(), opaque = _mm256_set1_epi32(0x00FF00FF);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i w = SpreadEight(m + i);
        const __m256i keep = _mm256_or_si256(_mm256_cmpeq_epi32(w, zero), _mm256_cmpeq_epi32(dv, sv));
        const __m256i blended = _mm256_blendv_epi8(BlendEight(dv, sv, w), sv, _mm256_cmpeq_epi32(w, opaque));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_blendv_epi8(blended, dv, keep));
    }
    BlendMaskPlain(d + i, s + i, m + i, n - i);
}

__attribute__((noinline, target("avx2"))) inline void BlendColourMaskAvx2(uint32_t* d, const uint8_t* m,
                                                                          size_t n, uint32_t colour) {
    const __m256i zero = _mm256_setzero_si256(), cv = _mm256_set1_epi32(static_cast<int32_t>(colour));
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i w = SpreadEight(m + i);
        const __m256i keep = _mm256_or_si256(_mm256_cmpeq_epi32(w, zero), _mm256_cmpeq_epi32(dv, cv));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                            _mm256_blendv_epi8(BlendEight(dv, cv, w), dv, keep));
    }
    BlendColourMaskPlain(d + i, m + i, n - i, colour);
}
#endif

// A transition's frame row by the wipes' rule, written plainly: where m is 0 the from-pixel, where 255 the
// to-pixel, else each byte (to × m + from × (255 − m)) >> 8.
inline void ComposeMaskPlain(uint32_t* d, const uint32_t* from, const uint32_t* to, const uint8_t* m,
                             size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (m[i] == 0 || m[i] == 255) {
            d[i] = m[i] == 0 ? from[i] : to[i];
            continue;
        }
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |= ((((to[i] >> shift) & 0xFF) * m[i] + ((from[i] >> shift) & 0xFF) * (255u - m[i])) >> 8)
                   << shift;
        d[i] = out;
    }
}

// A row of a glyph's coverage composited into a 32-bit colour row and an 8-bit alpha row as text is
// painted, written plainly: the text colour where the glyph covers, the greater coverage in the alpha.
inline void CompositeCoveragePlain(uint32_t* colour, uint8_t* alpha, const uint8_t* coverage, size_t n,
                                   uint32_t text) {
    for (size_t i = 0; i < n; ++i) {
        colour[i] = coverage[i] != 0 ? text : colour[i];
        alpha[i] = std::max(alpha[i], coverage[i]);
    }
}

// The same in SSE2, sixteen pixels a step, then four: the compiler leaves the plain loop scalar (its rows
// mix 8- and 32-bit elements). The row's last four pixels are worked out first and stored last, over
// pixels already done, which the select and the maximum leave as they are: read after the steps before,
// they would wait for stores that only partly cover them.
inline void CompositeCoverage(uint32_t* colour, uint8_t* alpha, const uint8_t* coverage, size_t n,
                              uint32_t text) {
#if defined(__SSE2__)
    if (n >= 4) {
        const __m128i v = _mm_set1_epi32(static_cast<int32_t>(text)), zero = _mm_setzero_si128();
        auto four = [&](size_t i, __m128i& c, int32_t& a) {
            int32_t m;
            std::memcpy(&m, coverage + i, 4);
            std::memcpy(&a, alpha + i, 4);
            const __m128i mv = _mm_cvtsi32_si128(m);
            a = _mm_cvtsi128_si32(_mm_max_epu8(_mm_cvtsi32_si128(a), mv));
            __m128i bare = _mm_cmpeq_epi8(mv, zero);
            bare = _mm_unpacklo_epi8(bare, bare);
            bare = _mm_unpacklo_epi16(bare, bare);
            const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + i));
            c = _mm_or_si128(_mm_and_si128(bare, old), _mm_andnot_si128(bare, v));
        };
        auto store = [&](size_t i, __m128i c, int32_t a) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(colour + i), c);
            std::memcpy(alpha + i, &a, 4);
        };
        __m128i tailColour, c;
        int32_t tailAlpha, a;
        four(n - 4, tailColour, tailAlpha);
        size_t i = 0;
        for (; i + 16 <= n; i += 16) {
            const __m128i mv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + i));
            auto* at = reinterpret_cast<__m128i*>(alpha + i);
            _mm_storeu_si128(at, _mm_max_epu8(_mm_loadu_si128(at), mv));
            const __m128i bare = _mm_cmpeq_epi8(mv, zero);
            const __m128i lo = _mm_unpacklo_epi8(bare, bare), hi = _mm_unpackhi_epi8(bare, bare);
            const __m128i lanes[4] = {_mm_unpacklo_epi16(lo, lo), _mm_unpackhi_epi16(lo, lo),
                                      _mm_unpacklo_epi16(hi, hi), _mm_unpackhi_epi16(hi, hi)};
            for (int k = 0; k < 4; ++k) {
                auto* pk = reinterpret_cast<__m128i*>(colour + i + 4 * k);
                _mm_storeu_si128(pk, _mm_or_si128(_mm_and_si128(lanes[k], _mm_loadu_si128(pk)),
                                                  _mm_andnot_si128(lanes[k], v)));
            }
        }
        for (; i + 4 < n; i += 4) {
            four(i, c, a);
            store(i, c, a);
        }
        store(n - 4, tailColour, tailAlpha);
        return;
    }
#endif
    CompositeCoveragePlain(colour, alpha, coverage, n, text);
}

#if defined(__x86_64__)
__attribute__((noinline, target("avx2"))) inline void ComposeMaskAvx2(uint32_t* d, const uint32_t* from,
                                                                      const uint32_t* to, const uint8_t* m,
                                                                      size_t n) {
    const __m256i zero = _mm256_setzero_si256(), opaque = _mm256_set1_epi32(0x00FF00FF);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i fv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
        const __m256i tv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + i));
        const __m256i w = SpreadEight(m + i);
        const __m256i blended = _mm256_blendv_epi8(BlendEight(fv, tv, w), tv, _mm256_cmpeq_epi32(w, opaque));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                            _mm256_blendv_epi8(blended, fv, _mm256_cmpeq_epi32(w, zero)));
    }
    ComposeMaskPlain(d + i, from + i, to + i, m + i, n - i);
}

// The same at one weight for the whole row: a copy of either picture at 0 and 255.
__attribute__((noinline, target("avx2"))) inline void ComposeWeightAvx2(uint32_t* d, const uint32_t* from,
                                                                        const uint32_t* to, uint8_t w,
                                                                        size_t n) {
    if (w == 0 || w == 255)
        return CopyBytes(reinterpret_cast<uint8_t*>(d), reinterpret_cast<const uint8_t*>(w == 0 ? from : to),
                         n * 4);
    const __m256i wv = _mm256_set1_epi16(w);
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                            BlendEight(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)),
                                       _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + i)), wv));
    for (; i < n; ++i)
        ComposeMaskPlain(d + i, from + i, to + i, &w, 1);
}
#endif

inline void ComposeMask(uint32_t* d, const uint32_t* from, const uint32_t* to, const uint8_t* m, size_t n) {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) return ComposeMaskAvx2(d, from, to, m, n);
#endif
    ComposeMaskPlain(d, from, to, m, n);
}

inline void ComposeWeight(uint32_t* d, const uint32_t* from, const uint32_t* to, uint8_t w, size_t n) {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) return ComposeWeightAvx2(d, from, to, w, n);
#endif
    for (size_t i = 0; i < n; ++i)
        ComposeMaskPlain(d + i, from + i, to + i, &w, 1);
}

inline void BlendMask(uint32_t* d, const uint32_t* s, const uint8_t* m, size_t n) {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) return BlendMaskAvx2(d, s, m, n);
#endif
    BlendMaskPlain(d, s, m, n);
}

inline void BlendColourMask(uint32_t* d, const uint8_t* m, size_t n, uint32_t colour) {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) return BlendColourMaskAvx2(d, m, n, colour);
#endif
    BlendColourMaskPlain(d, m, n, colour);
}

}  // namespace kavo::bench
