#pragma once
// The floors' plain rows, shared by the benchmarks that measure a draw beside the least program doing it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kavo::bench {

// The C library's memcpy, called: inlined where the compiler knows a bound of the size, these short
// copies become string moves that take longer than the call.
__attribute__((noinline)) inline void CopyBytes(uint8_t* d, const uint8_t* s, size_t n) {
    std::memcpy(d, s, n);
}

// A blend at 128 by the draws' rule, written plainly: each byte of d becomes (d × 127 + s × 128) >> 8,
// except where the pixel equals the picture's, which stays.
inline void BlendHalfPlain(uint8_t* d, const uint8_t* s, size_t n) {
    for (size_t i = 0; i + 4 <= n; i += 4) {
        if (std::memcmp(d + i, s + i, 4) == 0) continue;
        for (size_t b = i; b < i + 4; ++b)
            d[b] = static_cast<uint8_t>((d[b] * 127 + s[b] * 128) >> 8);
    }
}

#if defined(__x86_64__)
__attribute__((noinline, target("avx2"))) inline void BlendHalfAvx2(uint8_t* d, const uint8_t* s, size_t n) {
    const __m256i zero = _mm256_setzero_si256(), w = _mm256_set1_epi16(128), inverse = _mm256_set1_epi16(127);
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        auto mix = [&](__m256i a, __m256i b) __attribute__((target("avx2"))) {
            return _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_mullo_epi16(a, inverse), _mm256_mullo_epi16(b, w)), 8);
        };
        const __m256i lo = mix(_mm256_unpacklo_epi8(dv, zero), _mm256_unpacklo_epi8(sv, zero));
        const __m256i hi = mix(_mm256_unpackhi_epi8(dv, zero), _mm256_unpackhi_epi8(sv, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                            _mm256_blendv_epi8(_mm256_packus_epi16(lo, hi), dv, _mm256_cmpeq_epi32(dv, sv)));
    }
    BlendHalfPlain(d + i, s + i, n - i);
}
#endif

inline void BlendHalf(uint8_t* d, const uint8_t* s, size_t n) {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) return BlendHalfAvx2(d, s, n);
#endif
    BlendHalfPlain(d, s, n);
}

}  // namespace kavo::bench
