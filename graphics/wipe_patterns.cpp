/*
 * Paints the masks for blinds, curtains, grids and dither. DrawMaskStep turns the elapsed time
 * into a step count, stops when NewStep finds it unchanged, sets BinaryMask and writes the mask,
 * which is then composed with the pictures. Blinds, curtains and grids give each column, row or
 * cell a start step and share Ramp for its fade. The dither opens the pixels of a tile in a fixed
 * order and also keeps lanes_, a 32-bit copy of that tile; the two must agree, because its AVX2
 * composer reads lanes_ instead of the mask.
 */
#include "graphics/wipe_patterns.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "files/qr_random.h"
#include "graphics/dibx.h"
#include "graphics/pixel_access.h"
#include "graphics/surface_lock.h"

namespace kavo {
namespace {

#if defined(__x86_64__)
// ComposeFast asks this before it enters the AVX2 code, whose instructions are illegal on a
// processor without them.
const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#else
constexpr bool kHasAvx2 = false;
#endif

// The generator's parameter for the dither order: any constant gives a valid order, this one keeps the
// order the same in every run.
constexpr int32_t kDitherSeed = 0x2F6B1D3;

// 0 until step d, then rising to 255 over p1 more steps.
uint8_t Ramp(int64_t s, int64_t d, int64_t p1) {
    if (s < d) return 0;
    // With d = 10 and p1 = 4, steps 10 to 14 give 0, 63, 127, 191 and 255. With p1 = 1 the value
    // jumps from 0 to 255, which is why p1 < 2 makes a mask binary.
    return static_cast<uint8_t>(std::min<int64_t>((s - d) * 255 / p1, 255));
}

// Bytes of a locked mask row, padding included.
size_t RowBytes(const TSurfaceLock& lock) {
    // The pitch is negative on a bottom-up surface, hence the absolute value.
    return static_cast<size_t>(std::abs(lock.Pitch()));
}

int64_t RoundedDistance(int64_t a, int64_t b) {
    return static_cast<int64_t>(std::nearbyint(std::sqrt(static_cast<double>(a * a + b * b))));
}

}  // namespace

// --- blinds

bool TWipeBlindH::DrawMaskStep() {
    const int64_t p0 = Params[0], p1 = Params[1];
    // The last column of a slat starts at 2 * (p0 - 1) and needs p1 more steps. With p0 = 16 and
    // p1 = 8 that is 30 + 8 = 38.
    const int64_t s = Scaled(p1 + 2 * p0 - 2);
    if (!NewStep(s)) return false;
    BinaryMask = p1 < 2;
    TSurfaceLock mask(Mask(), 0, 0);
    if (!mask) return false;
    // Only row 0 is written, so the pattern reaches the whole screen only if the mask is one row
    // high and repeats.
    uint8_t* row = mask.Row(0);
    const int32_t width = Mask().GetWidth();
    for (int32_t x = 0; x < width; ++x) {
        const int64_t column = x % p0;
        row[x] = Ramp(s, Reverse ? 2 * (p0 - 1 - column) : 2 * column, p1);
    }
    return true;
}

int32_t TWipeBlindV::GetMaskHeight() {
    // The mask is one slat high and repeats down the screen, so DrawMaskStep can use y as the
    // place within the slat without a modulo.
    return std::min(Params[0], Dest().GetHeight());
}

bool TWipeBlindV::DrawMaskStep() {
    const int64_t p0 = Params[0], p1 = Params[1];
    const int64_t s = Scaled(p1 + 2 * p0 - 2);
    if (!NewStep(s)) return false;
    BinaryMask = p1 < 2;
    TSurfaceLock mask(Mask(), 0, 0);
    if (!mask) return false;
    const int32_t height = Mask().GetHeight();
    for (int32_t y = 0; y < height; ++y)
        std::memset(mask.Row(y), Ramp(s, Reverse ? 2 * (p0 - 1 - y) : 2 * int64_t{y}, p1), RowBytes(mask));
    return true;
}

// --- curtains

void TWipeOrderHMask::SetParam(int index, int32_t value) {
    // Calls TCustomWipe directly, past TWipeMask's minimum of 2 for parameter 0: a p0 of 1 is
    // valid here and makes the elements open one after another.
    TCustomWipe::SetParam(index, std::max(value, 1));
}

int32_t TWipeOrderHMask::ElementCount() {
    return Mask().GetWidth();
}

void TWipeOrderHMask::WriteElement(const TSurfaceLock& mask, int32_t i, uint8_t value) {
    mask.Row(0)[i] = value;
}

bool TWipeOrderHMask::DrawMaskStep() {
    const int64_t p0 = Params[0], p1 = Params[1];
    const int64_t n = ElementCount();
    // The last start is the greatest group number plus the greatest place in a group, times 16.
    // With n = 800 and p0 = 16 that is (49 + 15) * 16 = 1024, and p1 steps follow for the fade.
    const int64_t s = Scaled(((n + p0 - 1) / p0 + p0 - 2) * 16 + p1);
    if (!NewStep(s)) return false;
    BinaryMask = p1 < 2;
    TSurfaceLock mask(Mask(), 0, 0);
    if (!mask) return false;
    for (int64_t i = 0; i < n; ++i) {
        const int64_t f = Reverse ? n - 1 - i : i;
        // Groups of p0 elements start one beat of 16 steps apart, as do the elements within a
        // group: with p0 = 16, element 35 is place 3 of group 2 and starts at 5 * 16 = 80.
        WriteElement(mask, static_cast<int32_t>(i), Ramp(s, (f / p0 + f % p0) * 16, p1));
    }
    return true;
}

int32_t TWipeOrderVMask::GetMaskHeight() {
    return Dest().GetHeight();
}

int32_t TWipeOrderVMask::ElementCount() {
    return Mask().GetHeight();
}

void TWipeOrderVMask::WriteElement(const TSurfaceLock& mask, int32_t i, uint8_t value) {
    std::memset(mask.Row(i), value, RowBytes(mask));
}

// --- grids

int64_t TWipeGrid::Span(int64_t rows, int64_t cols) const {
    return RoundedDistance(rows - 1, cols - 1) * 4;
}

int64_t TWipeGrid::Order(int64_t i, int64_t j, int64_t rows, int64_t cols) const {
    // Cells open outward from the top left corner, or from the bottom right one with Reverse, by
    // their rounded straight distance.
    return Reverse ? RoundedDistance(rows - 1 - i, cols - 1 - j) : RoundedDistance(i, j);
}

int32_t TWipeGridH::GetMaskHeight() {
    return std::min(Params[0], Dest().GetHeight());
}

int64_t TWipeGridH::Span(int64_t, int64_t cols) const {
    // Columns start 4 steps apart, the last at 4 * (cols - 1). DrawMaskStep takes 4 off this span,
    // which leaves exactly p1 steps for the last column.
    return cols * 4;
}

int64_t TWipeGridH::Order(int64_t, int64_t j, int64_t, int64_t cols) const {
    return Reverse ? cols - 1 - j : j;
}

int64_t TWipeGridV::Span(int64_t rows, int64_t) const {
    return rows * 4;
}

int64_t TWipeGridV::Order(int64_t i, int64_t, int64_t rows, int64_t) const {
    return Reverse ? rows - 1 - i : i;
}

bool TWipeGrid::DrawMaskStep() {
    const int64_t p0 = Params[0], p1 = Params[1];
    const int64_t width = Mask().GetWidth(), height = Mask().GetHeight();
    // Rounded up, so that a cell cut off by the edge counts: width 800 with p0 = 48 gives 17
    // columns.
    const int64_t cols = (width + p0 - 1) / p0, rows = (height + p0 - 1) / p0;
    // With one cell and little softness the count is negative; every step below 0 opens nothing, as 0
    // does, and 0 makes sure the first frame is composed.
    const int64_t s = std::max<int64_t>(Scaled(p1 + Span(rows, cols) - 4), 0);
    if (!NewStep(s)) return false;
    BinaryMask = p1 < 2;
    TSurfaceLock mask(Mask(), 0, 0);
    if (!mask) return false;
    // Only open cells are written below, so everything else has to be cleared first.
    for (int64_t y = 0; y < height; ++y)
        std::memset(mask.Row(static_cast<ptrdiff_t>(y)), 0, RowBytes(mask));
    for (int64_t i = 0; i < rows; ++i) {
        for (int64_t j = 0; j < cols; ++j) {
            const int64_t start = 4 * Order(i, j, rows, cols);
            const uint8_t v = Ramp(s, start, p1);
            if (v == 0) continue;
            // The square grows from the cell's centre while it brightens. With p0 = 32 and p1 =
            // 16, 4 steps after the start v is 63 and the square is 8 wide, 12 in from the cell's
            // left edge.
            const int64_t size = std::min((s - start) * p0 / p1, p0);
            // When p0 is smaller than p1 the fade can begin before the square is one pixel wide.
            if (size <= 0) continue;
            const int64_t left = j * p0 + (p0 - size) / 2, top = i * p0 + (p0 - size) / 2;
            // Cells cut by the edge reach past the mask; a centred square may even lie wholly
            // outside it, and then x0 is not below x1.
            const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min(left + size, width);
            const int64_t y1 = std::min(top + size, height);
            for (int64_t y = std::max<int64_t>(top, 0); y < y1 && x0 < x1; ++y)
                std::memset(mask.Row(static_cast<ptrdiff_t>(y)) + x0, v, static_cast<size_t>(x1 - x0));
        }
    }
    return true;
}

// --- dither

void TWipeDither::Prepare() {
    TWipeMask::Prepare();
    // The mask has just been cleared while lanes_ may hold an earlier run, so the first step must
    // rebuild both.
    drawnStep_ = -1;
    TQrRandom random(kDitherSeed);
    random.FillPool(kTile * kTile);
    // order_[i] is the tile pixel that opens at step i, its row and column packed as row * kTile +
    // column.
    for (auto& entry : order_)
        entry = static_cast<int16_t>(random.Draw());
}

bool TWipeDither::DrawMaskStep() {
    const int64_t s = Scaled(kTile * kTile);
    if (!NewStep(s)) return false;
    BinaryMask = true;
    const int64_t open = std::clamp<int64_t>(s, 0, kTile * kTile);
    const int64_t drawn = drawnStep_;
    // Cleared before the lock is tried, so that a failed lock leads to a full rebuild next time
    // instead of a partial update from a state that was not drawn.
    drawnStep_ = -1;
    TSurfaceLock mask(Mask(), 0, 0);
    if (!mask) return false;
    const int32_t width = Mask().GetWidth();
    // A frame moves on a few steps: only the pixels that changed are written, in every copy of the tile,
    // instead of the whole mask again.
    constexpr int64_t kFewSteps = 256;
    if (drawn >= 0 && std::abs(open - drawn) <= kFewSteps) {
        // Going from 1000 to 1010 opens entries 1000 to 1009; going back closes the same ones.
        const uint8_t value = open > drawn ? 255 : 0;
        for (int64_t i = std::min(open, drawn); i < std::max(open, drawn); ++i) {
            const int32_t v = order_[static_cast<size_t>(i)];
            lanes_[static_cast<size_t>(v)] = value == 255 ? ~0u : 0u;
            uint8_t* row = mask.Row(v / kTile);
            for (int32_t x = v & (kTile - 1); x < width; x += kTile)
                row[x] = value;
        }
        drawnStep_ = open;
        return true;
    }
    const size_t tileBytes = static_cast<size_t>(std::min(width, kTile));
    // A screen narrower than the tile keeps the tile's pixels that fall on it.
    auto set = [&](int32_t v, uint8_t value) {
        if ((v & (kTile - 1)) < width) mask.Row(v / kTile)[v & (kTile - 1)] = value;
    };
    // Starting from the nearer of all open and all closed keeps the single writes to about half
    // the tile: at 3000 of 4096 open, only 1096 pixels are cleared.
    const bool mostlyOpen = open > kTile * kTile / 2 - 1;
    for (int32_t y = 0; y < kTile; ++y)
        std::memset(mask.Row(y), mostlyOpen ? 255 : 0, tileBytes);
    if (mostlyOpen) {
        for (int64_t i = kTile * kTile - 1; i >= open; --i)
            set(order_[static_cast<size_t>(i)], 0);
    } else {
        for (int64_t i = 0; i < open; ++i)
            set(order_[static_cast<size_t>(i)], 255);
    }
    // The first tile is copied across the row and the last copy is cut: at width 800 the one at
    // 768 is 32 bytes wide.
    for (int32_t x = kTile; x < width; x += kTile)
        for (int32_t y = 0; y < kTile; ++y)
            std::memcpy(mask.Row(y) + x, mask.Row(y), static_cast<size_t>(std::min(kTile, width - x)));
    for (size_t i = 0; i < order_.size(); ++i)
        lanes_[static_cast<size_t>(order_[i])] = static_cast<int64_t>(i) < open ? ~0u : 0u;
    drawnStep_ = open;
    return true;
}

void TWipeDither::ComposeFast() {
    // Each lane is as wide as one 32-bit pixel, so 16-bit pictures go through the common path.
    if (kHasAvx2 && Dest().GetNativeBitCount() == 32)
        ComposeThroughTile();
    else
        TWipeMask::ComposeFast();
}

#if defined(__x86_64__)
__attribute__((target("avx2")))
#endif
void TWipeDither::ComposeThroughTile() {
    TCustomDIBX& dest = Dest();
    TSurfaceLock d(dest, 0, 0);
    if (!d) return;
    TSurfaceLock t(To(), 0, 0);
    if (!t) return;
    TSurfaceLock f(From(), 0, 0);
    if (!f) return;
    const int32_t width = dest.GetWidth(), height = dest.GetHeight();
    // The rows in the order of their addresses, as the other masks' frames go.
    const bool upward = d.Pitch() < 0;
    for (int32_t i = 0; i < height; ++i) {
        const int32_t y = upward ? height - 1 - i : i;
        // Rows repeat every kTile here and every mask height in the other composers, so the frames
        // match only if the mask is kTile rows high.
        const uint32_t* lane = lanes_.data() + static_cast<size_t>(y % kTile) * kTile;
        Pixel32* dr = Pixels32(d.Row(y));
        const Pixel32* fr = Pixels32(f.Row(y));
        const Pixel32* tr = Pixels32(t.Row(y));
        int32_t x = 0;
#if defined(__x86_64__)
        // The row's 64 lanes stay in registers across the whole tiles of the row.
        __m256i keep[kTile / 8];
        for (int32_t k = 0; k < kTile / 8; ++k)
            keep[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lane + 8 * k));
        for (; x + kTile <= width; x += kTile)
            for (int32_t k = 0; k < kTile / 8; ++k) {
                const __m256i from = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fr + x + 8 * k));
                const __m256i to = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tr + x + 8 * k));
                // The blend chooses by the top bit of each byte, so a lane must be all ones or all
                // zeros to take a pixel whole.
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dr + x + 8 * k),
                                    _mm256_blendv_epi8(from, to, keep[k]));
            }
#endif
        // Handles the cut tile at the end of the row: at width 803, 35 pixels remain, drawn as
        // four groups of 8 and 3 single ones. Without the vector code this loop does the entire
        // row.
        for (; x < width; x += kTile) {
            const int32_t n = std::min(kTile, width - x);
            int32_t j = 0;
#if defined(__x86_64__)
            for (; j + 8 <= n; j += 8) {
                const __m256i keep = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lane + j));
                const __m256i from = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fr + x + j));
                const __m256i to = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tr + x + j));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dr + x + j),
                                    _mm256_blendv_epi8(from, to, keep));
            }
#endif
            for (; j < n; ++j)
                dr[x + j] = lane[j] ? tr[x + j] : fr[x + j];
        }
    }
}

}  // namespace kavo
