#include "graphics/clip_list.h"

#include <algorithm>
#include <cstdint>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "files/error.h"

namespace kavo {
namespace {

constexpr int64_t kNearDistance = 20;

// 64-bit sums, so that rectangles at the ends of the int32 range do not overflow.
bool Apart(const TRect& listed, const TRect& r) {
    return int64_t{listed.Right} + kNearDistance < r.Left || int64_t{listed.Bottom} + kNearDistance < r.Top ||
           r.Right < int64_t{listed.Left} - kNearDistance || r.Bottom < int64_t{listed.Top} - kNearDistance;
}

// Coordinates this far from the ends of the int32 range leave room for the distance in 32-bit sums.
constexpr int32_t kNarrowLimit = INT32_MAX - static_cast<int32_t>(kNearDistance);

bool Narrow(const TRect& r) {
    return std::max({r.Left, r.Top, r.Right, r.Bottom}) <= kNarrowLimit &&
           std::min({r.Left, r.Top, r.Right, r.Bottom}) >= -kNarrowLimit;
}

size_t FirstNearPlain(const std::vector<TRect>& rects, const TRect& r) {
    const auto near = std::find_if(rects.begin(), rects.end(), [&r](const TRect& l) { return !Apart(l, r); });
    return static_cast<size_t>(near - rects.begin());
}

#if defined(__x86_64__)
const bool kHasAvx2 = __builtin_cpu_supports("avx2");

// FirstNearPlain for narrow rectangles, two listed ones a vector: a scene's many small changes list many
// rectangles before they merge, and each new one is held against all of them. The four tests of Apart
// line up as lanes, the last two negated: (L.Left - 20, L.Top - 20, -(L.Right + 20), -(L.Bottom + 20))
// each above (r.Right, r.Bottom, -r.Left, -r.Top) means apart.
__attribute__((target("avx2"))) size_t FirstNearAvx2(const std::vector<TRect>& rects, const TRect& r) {
    static_assert(sizeof(TRect) == 16);
    const __m256i shift = _mm256_setr_epi32(-20, -20, 20, 20, -20, -20, 20, 20);
    const __m256i sign = _mm256_setr_epi32(1, 1, -1, -1, 1, 1, -1, -1);
    const __m256i probe =
        _mm256_setr_epi32(r.Right, r.Bottom, -r.Left, -r.Top, r.Right, r.Bottom, -r.Left, -r.Top);
    auto farLanes = [&](const TRect* two) __attribute__((target("avx2"))) {
        const __m256i bound = _mm256_sign_epi32(
            _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(two)), shift), sign);
        return static_cast<uint32_t>(
            _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(bound, probe))));
    };
    const size_t n = rects.size();
    const TRect* data = rects.data();
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const uint32_t far = farLanes(data + i) | farLanes(data + i + 2) << 8;
        if (far == 0xFFFF) continue;
        for (size_t k = 0; k < 4; ++k)
            if (((far >> (4 * k)) & 0xF) == 0) return i + k;
    }
    for (; i < n; ++i)
        if (!Apart(data[i], r)) return i;
    return n;
}
#endif

// The index of the first rectangle near r, or the count; narrow: r and every listed rectangle are.
size_t FirstNear(const std::vector<TRect>& rects, const TRect& r, bool narrow) {
#if defined(__x86_64__)
    if (kHasAvx2 && narrow) return FirstNearAvx2(rects, r);
#endif
    (void)narrow;
    return FirstNearPlain(rects, r);
}

bool Holds(const TRect& outer, const TRect& r) {
    return r.Left >= outer.Left && r.Top >= outer.Top && r.Right <= outer.Right && r.Bottom <= outer.Bottom;
}

}  // namespace

void TClipList::AddRect(const TRect& rect) {
    if (RectIsEmpty(rect)) return;
    TRect r = rect;
    // A union lies within its parts: the list stays narrow while what is added is.
    narrow_ = narrow_ && Narrow(r);
    for (;;) {
        const auto near = rects_.begin() + static_cast<ptrdiff_t>(FirstNear(rects_, r, narrow_));
        if (near == rects_.end()) {
            rects_.push_back(r);
            changed_ = true;
            return;
        }
        if (Holds(*near, r)) return;
        r = {std::min(r.Left, near->Left), std::min(r.Top, near->Top), std::max(r.Right, near->Right),
             std::max(r.Bottom, near->Bottom)};
        rects_.erase(near);
        changed_ = true;
    }
}

const TRect& TClipList::GetRect(int index) const {
    if (index < 0 || index >= Count())
        throw EKavoError("TClipList: index " + std::to_string(index) + " out of bounds");
    return rects_[static_cast<size_t>(index)];
}

void TClipList::Clear() {
    rects_.clear();
    narrow_ = true;
    changed_ = true;
}

}  // namespace kavo
