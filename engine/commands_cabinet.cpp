// The cabinet commands: controls parked out of sight in a named cabinet and brought back.
#include <algorithm>

#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_cabinet.h"
#include "components/kavo_handle.h"
#include "engine/commands_component.h"

namespace kavo {
namespace {

// Moves the selected children of one control to another, from the last child to the first. A control
// is never moved into itself: a new cabinet stands on screen 0, which may be the screen scanned.
template <typename Selects>
void MoveChildren(TKavoControl& from, TKavoControl& to, Selects selects) {
    for (int i = from.GetChildCount() - 1; i >= 0; --i)
        if (TKavoControl* child = from.GetChild(i); child && child != &to && selects(*child))
            child->SetParent(&to);
}

}  // namespace

bool TComCabinet::Selection::Selects(const std::string& name) const {
    return (std::find(names.begin(), names.end(), name) != names.end()) != invert;
}

TComCabinet::Selection TComCabinet::EvaluateSelection() {
    Selection selection;
    selection.invert = IsTrue(invert_);
    for (const auto& name : names_)
        if (const TCustomParam* value = Evaluate(*name)) selection.names.push_back(value->GetAsStr());
    return selection;
}

void TComCabinetSave::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    TKavoBaseList* scene = Bases;
    if (scene == nullptr) return;
    const std::string name = GetStr(PR_NAME, {});
    TKavoControl* cabinet = name.empty() ? nullptr : dynamic_cast<TKavoCabinet*>(scene->FindComponent(name));
    if (cabinet == nullptr) {
        cabinet = dynamic_cast<TKavoCabinet*>(scene->CreateComponent(LT_CABINET));
        if (cabinet == nullptr) return;
        if (!name.empty()) cabinet->SetName(name);
        cabinet->SetParent(scene->Base(0));
    }
    const TKavoHandle held(cabinet);
    const Selection selection = EvaluateSelection();
    // The names may run script functions: the cabinet is looked at again.
    if (held.Get(*scene) == nullptr) return;
    TKavoBase* inactive = scene->Base(scene->GetActiveIndex() ^ 1);
    MoveChildren(*inactive, *cabinet,
                 [&](const TKavoControl& child) { return selection.Selects(child.GetName()); });
    if (cabinet->GetChildCount() == 0) cabinet->Delete();
}

void TComCabinetLoad::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    TKavoBaseList* scene = Bases;
    if (scene == nullptr) return;
    const std::string name = GetStr(PR_NAME, {});
    if (name.empty()) return;
    auto* cabinet = dynamic_cast<TKavoCabinet*>(scene->FindComponent(name));
    if (cabinet == nullptr) return;
    const TKavoHandle held(cabinet);
    const Selection selection = EvaluateSelection();
    if (held.Get(*scene) == nullptr) return;
    TKavoBase* inactive = scene->Base(scene->GetActiveIndex() ^ 1);
    MoveChildren(*cabinet, *inactive,
                 [&](const TKavoControl& child) { return selection.Selects(child.GetName()); });
    if (cabinet->GetChildCount() == 0) cabinet->Delete();
}

}  // namespace kavo
