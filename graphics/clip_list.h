#pragma once
// The dirty rectangles of a screen: the scene adds the areas to redraw, the screen manager presents
// them. A rectangle within 20 pixels of a listed one merges with it. Runs every frame, so the list
// keeps its storage across Clear.
#include <cstdint>
#include <vector>

#include "graphics/geometry.h"

namespace kavo {

class TClipList {
public:
    TClipList() { rects_.reserve(32); }

    // An empty rectangle is ignored. The first listed rectangle near r decides: when it holds r,
    // nothing changes; otherwise it is removed and the union is added again the same way. With none
    // near, r is appended.
    void AddRect(const TRect& r);
    // Raises EKavoError outside the list.
    const TRect& GetRect(int index) const;
    int Count() const { return static_cast<int>(rects_.size()); }
    void Clear();

    // Set by every append, removal and Clear; whoever consumes the list resets it.
    bool Changed() const { return changed_; }
    void SetChanged(bool changed) { changed_ = changed; }

private:
    std::vector<TRect> rects_;
    bool changed_ = false;
    // Every rectangle listed since the last Clear far enough from the int32 ends for the fast search.
    bool narrow_ = true;
};

}  // namespace kavo
