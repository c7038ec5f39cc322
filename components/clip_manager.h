#pragma once
// TClipManager: records of rectangles (all covered, opaque) made and freed with the component globals.
// Nothing in the player fills or reads it; it stays empty.
#include <memory>
#include <vector>

#include "files/obj_list.h"
#include "graphics/geometry.h"

namespace kavo {

struct TClipData {
    std::vector<TRect> AllRects;
    std::vector<TRect> OpaqueRects;
};

class TClipManager {
public:
    int Add(std::unique_ptr<TClipData> data) { return items_.Add(std::move(data)); }
    int Count() const { return items_.Count(); }
    TClipData* GetItem(int index) const { return index >= 0 && index < Count() ? items_[index] : nullptr; }
    void Clear() { items_.Clear(); }

private:
    TObjList<TClipData> items_;
};

// The one instance, set by the component globals from start-up to shut-down.
inline TClipManager* ClipMan = nullptr;

}  // namespace kavo
