#include "graphics/clip_list.h"

#include <algorithm>
#include <string>

#include "files/error.h"

namespace kavo {
namespace {

constexpr int64_t kNearDistance = 20;

// 64-bit sums, so that rectangles at the ends of the int32 range do not overflow.
bool Apart(const TRect& listed, const TRect& r) {
    return int64_t{listed.Right} + kNearDistance < r.Left || int64_t{listed.Bottom} + kNearDistance < r.Top ||
           r.Right < int64_t{listed.Left} - kNearDistance || r.Bottom < int64_t{listed.Top} - kNearDistance;
}

bool Holds(const TRect& outer, const TRect& r) {
    return r.Left >= outer.Left && r.Top >= outer.Top && r.Right <= outer.Right && r.Bottom <= outer.Bottom;
}

}  // namespace

void TClipList::AddRect(const TRect& rect) {
    if (RectIsEmpty(rect)) return;
    TRect r = rect;
    for (;;) {
        const auto near =
            std::find_if(rects_.begin(), rects_.end(), [&r](const TRect& l) { return !Apart(l, r); });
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
    changed_ = true;
}

}  // namespace kavo
