#pragma once
// TKavoList: the controls that close on a right click (menus and map images), offered the right click by
// the screens' mouse step before anything else. It refers to the controls; the controls add themselves
// when made and remove themselves when destroyed.
#include <vector>

namespace kavo {

class TKavoControl;

class TKavoList {
public:
    // Appends the control unless it is listed.
    void AddUnique(TKavoControl* control);
    // Nothing when it is not listed.
    void Remove(TKavoControl* control);
    // nullptr outside 0 .. Count - 1.
    TKavoControl* GetItem(int index) const;
    int Count() const { return static_cast<int>(items_.size()); }

private:
    std::vector<TKavoControl*> items_;
};

}  // namespace kavo
