// TDIB's box blur: each pixel becomes the rounded average of the pixels of the (2r + 1) x (2r + 1)
// window around it that lie inside the picture. Running sums, first along the rows, then down the
// columns; 16-bit pixels are blurred per channel under the pixel-format record, 24 and 32-bit pixels per
// colour byte (the fourth byte of a 32-bit pixel is kept).
//
// A blur transition blurs two screens while it sets up, so this is written for speed: the row sums of
// only the rows inside the window are kept (a ring, so the image is blurred in place a row at a time),
// and each mean is divided by a multiplication (exact, below) instead of a division per channel. The
// screens' own depth, 32 bits, has a vectorised form where the processor has AVX2.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "graphics/dib.h"
#include "graphics/pixel_access.h"

namespace kavo {
namespace {

struct Channel {
    uint32_t shift, max;
};

// The pixels of the window around i along a line of count pixels.
int64_t Span(int64_t i, int64_t radius, int64_t count) {
    return std::min(i + radius, count - 1) - std::max<int64_t>(i - radius, 0) + 1;
}

// Division of n by d, for n below 256 d (a channel's rounded mean is below 256): with m = ceil(2^55 / d),
// n m / 2^55 differs from n / d by n e / (d 2^55) for some e < d, less than 1 / d while 256 d² <= 2^55,
// so the floor is exact; n m stays below 2^64.
constexpr int kReciprocalShift = 55;
constexpr int64_t kLargestReciprocalCount = 11863283;  // 256 d² <= 2^55

uint64_t Reciprocal(uint64_t d) {
    return ((uint64_t{1} << kReciprocalShift) + d - 1) / d;
}

// Pixels of Bytes bytes read and written in place.
template <int Bytes>
uint32_t Read(const uint8_t* p) {
    if constexpr (Bytes == 2)
        return *Pixels16(p);
    else if constexpr (Bytes == 3)
        return Load24(p);
    else
        return *Pixels32(p);
}

template <int Bytes>
void Write(uint8_t* p, uint32_t v) {
    if constexpr (Bytes == 2)
        *Pixels16(p) = static_cast<uint16_t>(v);
    else if constexpr (Bytes == 3)
        Store24(p, v);
    else
        *Pixels32(p) = v;
}

// Sum is the type of a column's running sum: 32 bits wherever every window's sum fits, else 64.
template <int Bytes, typename Sum>
void BlurRows(TDIB& image, int64_t rx, int64_t ry, const Channel (&channels)[3]) {
    const int64_t width = image.Width(), height = image.Height();
    const size_t stride = static_cast<size_t>(width) * 3;
    uint32_t kept = ~uint32_t{0};
    for (const Channel& c : channels)
        kept &= ~(c.max << c.shift);

    // The row sums of rows y - ry .. y + ry + 1, row i in slot i mod (2 ry + 2).
    const int64_t slots = std::min(2 * ry + 2, height);
    std::vector<uint32_t> ring(stride * static_cast<size_t>(slots));
    auto slot = [&](int64_t y) { return ring.data() + stride * static_cast<size_t>(y % slots); };
    std::vector<uint32_t> values(stride);
    auto sumRow = [&](int64_t y) {
        const uint8_t* row = image.ScanLine(static_cast<int32_t>(y));
        for (int64_t x = 0; x < width; ++x) {
            const uint32_t v = Read<Bytes>(row + x * Bytes);
            for (int c = 0; c < 3; ++c)
                values[static_cast<size_t>(x * 3 + c)] = (v >> channels[c].shift) & channels[c].max;
        }
        uint32_t* sums = slot(y);
        for (int c = 0; c < 3; ++c) {
            uint32_t sum = 0;
            for (int64_t x = 0; x <= rx; ++x)
                sum += values[static_cast<size_t>(x * 3 + c)];
            for (int64_t x = 0; x < width; ++x) {
                sums[x * 3 + c] = sum;
                if (x + rx + 1 < width) sum += values[static_cast<size_t>((x + rx + 1) * 3 + c)];
                if (x - rx >= 0) sum -= values[static_cast<size_t>((x - rx) * 3 + c)];
            }
        }
    };

    // The divisor of a pixel is the rows of its window times its columns; the reciprocals of a row's
    // divisors change only with the rows, and between the edges not with the columns.
    std::vector<uint64_t> reciprocal(static_cast<size_t>(width));
    std::vector<uint32_t> half(static_cast<size_t>(width));
    std::vector<uint32_t> divisor(static_cast<size_t>(width));
    int64_t divisorsFor = -1;
    auto setDivisors = [&](int64_t rowsIn) {
        if (rowsIn == divisorsFor) return;
        divisorsFor = rowsIn;
        const uint64_t inner = static_cast<uint64_t>(rowsIn * Span(rx, rx, width));
        const uint64_t innerReciprocal = Reciprocal(inner);
        for (int64_t x = 0; x < width; ++x) {
            const bool edge = x < rx || x >= width - rx;
            const uint64_t d = edge ? static_cast<uint64_t>(rowsIn * Span(x, rx, width)) : inner;
            divisor[x] = static_cast<uint32_t>(d);
            half[x] = static_cast<uint32_t>(d / 2);
            reciprocal[x] = edge ? Reciprocal(d) : innerReciprocal;
        }
    };

    std::vector<Sum> columns(stride, 0);
    for (int64_t y = 0; y <= ry; ++y) {
        sumRow(y);
        const uint32_t* sums = slot(y);
        for (size_t i = 0; i < stride; ++i)
            columns[i] += sums[i];
    }
    for (int64_t y = 0; y < height; ++y) {
        // Row y + ry + 1 is summed before row y is overwritten by its means.
        if (y + ry + 1 < height) sumRow(y + ry + 1);
        setDivisors(Span(y, ry, height));
        uint8_t* row = image.ScanLine(static_cast<int32_t>(y));
        for (int64_t x = 0; x < width; ++x) {
            uint8_t* p = row + x * Bytes;
            uint32_t v = Read<Bytes>(p) & kept;
            const Sum* sum = columns.data() + x * 3;
            for (int c = 0; c < 3; ++c) {
                uint32_t mean;
                if constexpr (sizeof(Sum) == 4)
                    mean = static_cast<uint32_t>(((uint64_t{sum[c]} + half[x]) * reciprocal[x]) >>
                                                 kReciprocalShift);
                else
                    mean = static_cast<uint32_t>((sum[c] + half[x]) / divisor[x]);
                v |= mean << channels[c].shift;
            }
            Write<Bytes>(p, v);
        }
        if (y + ry + 1 < height) {
            const uint32_t* sums = slot(y + ry + 1);
            for (size_t i = 0; i < stride; ++i)
                columns[i] += sums[i];
        }
        if (y - ry >= 0) {
            const uint32_t* sums = slot(y - ry);
            for (size_t i = 0; i < stride; ++i)
                columns[i] -= sums[i];
        }
    }
}

#if defined(__x86_64__)
const bool kHasAvx2 = __builtin_cpu_supports("avx2");

// The vectorised form holds a column's sum in 16 bits, so at most 257 rows of 255, and divides by the
// high half of n ceil(2^32 / d), exact for n below 256 d while 256 d² <= 2^32; the multiplier fits 32 bits
// from d = 2 on (a window of one pixel, in a picture of one, goes the plain way).
constexpr int64_t kVectorRows = 257;
constexpr int64_t kVectorWindow = 4096;

// The 32-bit blur with AVX2: the window's rows summed down each column byte first (one row added and
// one taken away per row), then along the row (one pixel in and one out per pixel, the columns padded
// with zeros past both edges); the means 8 bytes at a time. In place: the rows above that the window
// still takes away are kept as they were before their means replaced them.
__attribute__((target("avx2"))) void Blur32Avx2(TDIB& image, int64_t rx, int64_t ry) {
    const int64_t width = image.Width(), height = image.Height();
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const size_t pad = static_cast<size_t>(rx + 1) * 4;
    std::vector<uint16_t> columns(rowBytes + 2 * pad, 0);
    uint16_t* const column = columns.data() + pad;
    std::vector<uint32_t> sums(rowBytes), reciprocal(rowBytes), half(rowBytes);
    std::vector<std::pair<uint32_t, uint32_t>> byColumns(static_cast<size_t>(2 * rx + 2));
    // Rows y - ry .. y as they were, row i in slot i mod (ry + 1).
    const size_t slots = static_cast<size_t>(ry + 1);
    std::vector<uint8_t> before(rowBytes * slots);
    auto kept = [&](int64_t y) { return before.data() + rowBytes * (static_cast<size_t>(y) % slots); };
    auto addRow = [&](const uint8_t* row, bool add) __attribute__((target("avx2"))) {
        size_t i = 0;
        for (; i + 16 <= rowBytes; i += 16) {
            auto* c = reinterpret_cast<__m256i*>(column + i);
            const __m256i bytes =
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)));
            const __m256i now = _mm256_loadu_si256(c);
            _mm256_storeu_si256(c, add ? _mm256_add_epi16(now, bytes) : _mm256_sub_epi16(now, bytes));
        }
        for (; i < rowBytes; ++i)
            column[i] = static_cast<uint16_t>(add ? column[i] + row[i] : column[i] - row[i]);
    };
    for (int64_t y = 0; y <= ry; ++y)
        addRow(image.ScanLine(static_cast<int32_t>(y)), true);
    int64_t divisorsFor = -1;
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i fourth = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    for (int64_t y = 0; y < height; ++y) {
        const int64_t rowsIn = Span(y, ry, height);
        if (rowsIn != divisorsFor) {
            divisorsFor = rowsIn;
            for (int64_t columnsIn = 1; columnsIn <= 2 * rx + 1; ++columnsIn) {
                const auto d = static_cast<uint64_t>(rowsIn * columnsIn);
                byColumns[static_cast<size_t>(columnsIn)] = {
                    static_cast<uint32_t>(((uint64_t{1} << 32) + d - 1) / d), static_cast<uint32_t>(d / 2)};
            }
            for (int64_t x = 0; x < width; ++x) {
                const auto [r, h] = byColumns[static_cast<size_t>(Span(x, rx, width))];
                for (size_t c = 0; c < 4; ++c) {
                    reciprocal[static_cast<size_t>(x) * 4 + c] = r;
                    half[static_cast<size_t>(x) * 4 + c] = h;
                }
            }
        }
        __m128i sum = _mm_setzero_si128();
        for (int64_t x = -rx - 1; x < rx; ++x)
            sum = _mm_add_epi32(
                sum, _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(column + 4 * x))));
        for (int64_t x = 0; x < width; ++x) {
            const uint16_t* c = column + 4 * x;
            sum = _mm_add_epi32(
                sum, _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c + 4 * rx))));
            sum = _mm_sub_epi32(
                sum, _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c - 4 * (rx + 1)))));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sums.data() + 4 * x), sum);
        }
        uint8_t* const row = image.ScanLine(static_cast<int32_t>(y));
        uint8_t* const was = kept(y);
        std::memcpy(was, row, rowBytes);
        auto means = [&](size_t i) __attribute__((target("avx2"))) {
            const __m256i n =
                _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums.data() + i)),
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(half.data() + i)));
            const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(reciprocal.data() + i));
            const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(n, m), 32);
            const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(n, 32), _mm256_srli_epi64(m, 32));
            return _mm256_blend_epi32(even, odd, 0xAA);
        };
        size_t i = 0;
        for (; i + 32 <= rowBytes; i += 32) {
            const __m256i packed = _mm256_packus_epi16(_mm256_packus_epi32(means(i), means(i + 8)),
                                                       _mm256_packus_epi32(means(i + 16), means(i + 24)));
            const __m256i blurred = _mm256_permutevar8x32_epi32(packed, order);
            const __m256i fourthBytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(was + i));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i),
                                _mm256_blendv_epi8(blurred, fourthBytes, fourth));
        }
        for (; i < rowBytes; ++i)
            row[i] = i % 4 == 3 ? was[i]
                                : static_cast<uint8_t>((uint64_t{sums[i] + half[i]} * reciprocal[i]) >> 32);
        if (y + ry + 1 < height) addRow(image.ScanLine(static_cast<int32_t>(y + ry + 1)), true);
        if (y - ry >= 0) addRow(kept(y - ry), false);
    }
}
#endif

template <int Bytes>
void BlurAt(TDIB& image, int64_t rx, int64_t ry, const Channel (&channels)[3]) {
    // The largest window holds (2 rx + 1) (2 ry + 1) pixels (the radii are cut to the picture).
#if defined(__x86_64__)
    if (Bytes == 4 && kHasAvx2 && rx + ry > 0 && 2 * ry + 1 <= kVectorRows &&
        (2 * rx + 1) * (2 * ry + 1) <= kVectorWindow)
        return Blur32Avx2(image, rx, ry);
#endif
    if ((2 * rx + 1) * (2 * ry + 1) <= kLargestReciprocalCount)
        BlurRows<Bytes, uint32_t>(image, rx, ry, channels);
    else
        BlurRows<Bytes, uint64_t>(image, rx, ry, channels);
}

}  // namespace

void TDIB::Blur(int32_t radius) {
    if (radius <= 0 || Empty() || (bitCount_ != 16 && bitCount_ != 24 && bitCount_ != 32)) return;
    Channel channels[3];
    if (bitCount_ == 16) {
        channels[0] = {static_cast<uint32_t>(format_.BShift()), (1u << format_.BBitCount) - 1};
        channels[1] = {static_cast<uint32_t>(format_.GShift()), (1u << format_.GBitCount) - 1};
        channels[2] = {static_cast<uint32_t>(format_.RShift()), (1u << format_.RBitCount) - 1};
    } else {
        channels[0] = {0, 255};
        channels[1] = {8, 255};
        channels[2] = {16, 255};
    }
    // A window wider than the picture holds the whole line, as one reaching just across it does.
    const int64_t rx = std::min<int64_t>(radius, width_ - 1), ry = std::min<int64_t>(radius, height_ - 1);
    if (bitCount_ == 16)
        BlurAt<2>(*this, rx, ry, channels);
    else if (bitCount_ == 24)
        BlurAt<3>(*this, rx, ry, channels);
    else
        BlurAt<4>(*this, rx, ry, channels);
}

}  // namespace kavo
