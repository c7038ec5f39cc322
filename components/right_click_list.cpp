/*
 * Holds borrowed control pointers in the order they were added, never null and never twice, so one
 * erase removes a control and moves later ones down an index.
 */
#include "components/right_click_list.h"

#include <algorithm>

namespace kavo {

void TKavoList::AddUnique(TKavoControl* control) {
    if (control && std::find(items_.begin(), items_.end(), control) == items_.end())
        items_.push_back(control);
}

void TKavoList::Remove(TKavoControl* control) {
    auto it = std::find(items_.begin(), items_.end(), control);
    if (it != items_.end()) items_.erase(it);
}

TKavoControl* TKavoList::GetItem(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return items_[static_cast<size_t>(index)];
}

}  // namespace kavo
