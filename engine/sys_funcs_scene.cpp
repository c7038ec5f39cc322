// The component, scene and history functions. Components are found in the main scene by their exact
// name; unless a function says otherwise, one whose component is missing writes nothing.
#include <span>
#include <string>
#include <vector>

#include "components/component_props.h"
#include "components/history_formats.h"
#include "components/kavo_base_list.h"
#include "components/kavo_control.h"
#include "engine/sys_func_man.h"
#include "files/jstring.h"
#include "files/sjis_case.h"
#include "files/text_lines.h"
#include "graphics/screen_manager.h"
#include "script/number_text.h"
#include "script/param_store.h"

namespace kavo {
namespace {

// Operand 0 is the component name for every function here that calls this. A missing scene and an
// unknown name both give null, so the callers need a single test.
TKavoObject* ComponentOf(const TSysFuncCall& call) {
    return Bases != nullptr ? Bases->FindComponent(call.Str(0)) : nullptr;
}

// Looks operand 0 up among the history formats, with null both for an unknown name and when there
// is no format manager. The three history functions answer for that null themselves.
TKavoHistoryFormat* HistoryFormatOf(const TSysFuncCall& call) {
    return HistoryFormatMan != nullptr ? HistoryFormatMan->FindFormat(call.Str(0)) : nullptr;
}

// The item of operand i: a preview menu takes a text that is no number as the name of one of its items.
int32_t ItemIndexOf(const TSysFuncCall& call, int i, const TKavoObject& component) {
    const TCustomParam& item = call.Operand(i);
    if (item.GetValueType() != PT_STR || component.GetCompoType() != LT_PREVMENU) return item.GetAsInt();
    const std::string text = item.GetAsStr();
    int32_t index = 0;
    // The number reading comes first: "2" means index 2 even if an item is called "2", while a
    // text that does not parse is looked up as an item name.
    return TryTextToInt(text, index) ? index : component.IndexOfItem(text);
}

// The value is written straight into the target variable by GetComponentProp. With no component
// the target is not touched, so it keeps what it held before the call.
void GetProp(const TSysFuncCall& call) {
    if (TKavoObject* component = ComponentOf(call)) GetComponentProp(call.Target().Value(), *component, call.Int(1));
}

void SetProp(const TSysFuncCall& call) {
    // The property number is cut to its low byte, so 257 selects the same property as 1. The new
    // value goes on as the raw operand, with its own type still attached.
    if (TKavoObject* component = ComponentOf(call))
        SetComponentProp(*component, static_cast<uint8_t>(call.Int(1)), call.Operand(2));
}

void Exists(const TSysFuncCall& call) {
    // An empty name is answered before the search is made. A flag is set in either case, so a
    // missing component gives false here and not an unwritten target.
    call.SetFlag(!call.Str(0).empty() && ComponentOf(call) != nullptr);
}

void GetCheck(const TSysFuncCall& call) {
    // The item is taken as a plain number here and in SetCheck; names of preview menu items are
    // resolved only in the functions that go through ItemIndexOf.
    if (const TKavoObject* component = ComponentOf(call)) call.SetFlag(component->GetItemCheck(call.Int(1)));
}

void SetCheck(const TSysFuncCall& call) {
    if (TKavoObject* component = ComponentOf(call)) component->SetItemCheck(call.Int(1), call.Flag(2));
}

void GetEnabled(const TSysFuncCall& call) {
    // The component has to be found before the item index is worked out, because ItemIndexOf asks
    // it for its type and may search its items.
    if (const TKavoObject* component = ComponentOf(call))
        call.SetFlag(component->GetItemEnabled(ItemIndexOf(call, 1, *component)));
}

void SetEnabled(const TSysFuncCall& call) {
    if (TKavoObject* component = ComponentOf(call))
        component->SetItemEnabled(ItemIndexOf(call, 1, *component), call.Flag(2));
}

void GetVisible(const TSysFuncCall& call) {
    if (const TKavoObject* component = ComponentOf(call))
        call.SetFlag(component->GetItemVisible(ItemIndexOf(call, 1, *component)));
}

void SetVisible(const TSysFuncCall& call) {
    if (TKavoObject* component = ComponentOf(call))
        component->SetItemVisible(ItemIndexOf(call, 1, *component), call.Flag(2));
}

void GetSelected(const TSysFuncCall& call) {
    if (const TKavoObject* component = ComponentOf(call))
        call.SetFlag(component->GetItemSelected(ItemIndexOf(call, 1, *component)));
}

void SetSelected(const TSysFuncCall& call) {
    if (TKavoObject* component = ComponentOf(call))
        component->SetItemSelected(ItemIndexOf(call, 1, *component), call.Flag(2));
}

void GetGroupIndex(const TSysFuncCall& call) {
    if (const TKavoObject* component = ComponentOf(call))
        call.SetInt(component->GetItemGroupIndex(ItemIndexOf(call, 1, *component)));
}

// Fills the array in operand 0 with the names of components of one kind under one parent, and
// answers how many there are. The kind and the parent may be left out.
void ListCompo(const TSysFuncCall& call) {
    TParamVar& names = call.Variable(0);
    // Only the low byte of the kind counts, so 256 becomes 0. A kind above LT_CABINET is replaced
    // by 0 as well.
    int32_t kind = call.Has(1) ? call.Int(1) & 0xFF : 0;
    if (kind > LT_CABINET) kind = 0;
    std::vector<std::string> found;
    // Without a scene the list stays empty, but the array is still reset and 0 is still answered.
    if (Bases != nullptr) {
        // With no third operand the whole scene is the parent. A parent name that is not found
        // passes null on, which is not the same as leaving the operand out.
        const TKavoObject* parent = call.Has(2) ? Bases->FindComponent(call.Str(2)) : Bases;
        Bases->ListComponentNames(found, kind, parent);
    }
    const int32_t count = static_cast<int32_t>(found.size());
    // With no name the array keeps one empty element.
    const int32_t size = count > 0 ? count : 1;
    names.SetDims(std::span<const int32_t>(&size, 1));
    // Written explicitly so that no name from an earlier call remains at index 0.
    if (count == 0) names.SetStrAt(0, "");
    for (int32_t i = 0; i < count; ++i) names.SetStrAt(i, found[static_cast<size_t>(i)]);
    // The count is the reliable measure for a script: with no names it is 0 although the array has
    // one element.
    call.SetInt(count);
}

// The other coordinate goes in as 0 and is dropped from the result. A missing component gives the
// number back unchanged, here and in the three functions that follow, so these do write a result
// without a component.
void ToClientX(const TSysFuncCall& call) {
    const TKavoObject* component = ComponentOf(call);
    const int32_t x = call.Int(1);
    call.SetInt(component != nullptr ? component->ScreenToClient({x, 0}).x : x);
}

void ToClientY(const TSysFuncCall& call) {
    const TKavoObject* component = ComponentOf(call);
    const int32_t y = call.Int(1);
    call.SetInt(component != nullptr ? component->ScreenToClient({0, y}).y : y);
}

// The opposite direction to ToClientX, with the same rule for a missing component.
void ToScreenX(const TSysFuncCall& call) {
    const TKavoObject* component = ComponentOf(call);
    const int32_t x = call.Int(1);
    call.SetInt(component != nullptr ? component->ClientToScreen({x, 0}).x : x);
}

void ToScreenY(const TSysFuncCall& call) {
    const TKavoObject* component = ComponentOf(call);
    const int32_t y = call.Int(1);
    call.SetInt(component != nullptr ? component->ClientToScreen({0, y}).y : y);
}

// Finds a menu item by its text and answers its line number from 0. The -1 is set first, so it
// stands for a missing component as well as for no match.
void IndexOfMenu(const TSysFuncCall& call) {
    call.SetInt(-1);
    const TKavoObject* component = ComponentOf(call);
    if (component == nullptr) return;
    const std::string item = call.Str(1);
    // The text is trimmed as a whole before it is split, so the index counts lines of the trimmed
    // text.
    const std::vector<std::string> lines = SplitLines(TrimControls(component->GetText()));
    // The first equal line wins: with the lines New, Load, Save and the item Load the answer is 1.
    for (size_t i = 0; i < lines.size(); ++i)
        if (SameTextCp932(lines[i], item)) return call.SetInt(static_cast<int32_t>(i));
}

void InPrimary(const TSysFuncCall& call) {
    call.SetFlag(false);
    const std::string name = call.Str(0);
    if (name.empty() || Bases == nullptr) return;
    const TKavoControl* control = Bases->FindControl(name);
    if (control == nullptr) return;
    // Two conditions must hold: the control belongs to the base that is active now, and it does
    // not sit in a cabinet. The answer can therefore change when another base becomes active.
    call.SetFlag(control->GetOwnerBase() == Bases->GetBase(Bases->GetActiveIndex()) && !control->IsInCabinet());
}

// Operand 0 picks the mode and operands 1 to 4 receive its width, height, colour depth and refresh
// rate. On failure those four keep their old values, so a script must look at the flag before
// using them.
void GetDisplayMode(const TSysFuncCall& call) {
    DisplayModeRecord mode;
    if (ScreenManager == nullptr || !ScreenManager->GetMode(call.Int(0), mode)) return call.SetFlag(false);
    call.Operand(1).SetAsInt(mode.Width);
    call.Operand(2).SetAsInt(mode.Height);
    call.Operand(3).SetAsInt(mode.BitsPerPixel);
    call.Operand(4).SetAsInt(mode.RefreshRate);
    call.SetFlag(true);
}

void GetHistoryCount(const TSysFuncCall& call) {
    const TKavoHistoryFormat* format = HistoryFormatOf(call);
    // A format with an empty history gives 0, so -1 tells a script that the format itself was not
    // found.
    call.SetInt(format != nullptr ? format->History().GetCount() : -1);
}

void GetHistoryMaxCount(const TSysFuncCall& call) {
    const TKavoHistoryFormat* format = HistoryFormatOf(call);
    call.SetInt(format != nullptr ? format->History().MaxCount : -1);
}

void SetHistoryMaxCount(const TSysFuncCall& call) {
    TKavoHistoryFormat* format = HistoryFormatOf(call);
    // This step stores the limit only; it does not itself go through the entries that the history
    // already holds.
    if (format != nullptr) format->History().MaxCount = call.Int(1);
    call.SetFlag(format != nullptr);
}

}  // namespace

// The functions above are local to their unnamed namespace, so a script reaches them only through
// these entries. A new function needs its own line here.
void AddSceneFunctions(TSysFuncTable& table) {
    table.Set(SysFunc::GetProp, GetProp);
    table.Set(SysFunc::SetProp, SetProp);
    table.Set(SysFunc::Exists, Exists);
    table.Set(SysFunc::GetCheck, GetCheck);
    table.Set(SysFunc::SetCheck, SetCheck);
    table.Set(SysFunc::GetEnabled, GetEnabled);
    table.Set(SysFunc::SetEnabled, SetEnabled);
    table.Set(SysFunc::GetVisible, GetVisible);
    table.Set(SysFunc::SetVisible, SetVisible);
    table.Set(SysFunc::GetSelected, GetSelected);
    table.Set(SysFunc::SetSelected, SetSelected);
    table.Set(SysFunc::GetGroupIndex, GetGroupIndex);
    table.Set(SysFunc::ListCompo, ListCompo);
    table.Set(SysFunc::ToClientX, ToClientX);
    table.Set(SysFunc::ToClientY, ToClientY);
    table.Set(SysFunc::ToScreenX, ToScreenX);
    table.Set(SysFunc::ToScreenY, ToScreenY);
    table.Set(SysFunc::IndexOfMenu, IndexOfMenu);
    table.Set(SysFunc::InPrimary, InPrimary);
    table.Set(SysFunc::GetDisplayMode, GetDisplayMode);
    table.Set(SysFunc::GetHistoryCount, GetHistoryCount);
    table.Set(SysFunc::GetHistoryMaxCount, GetHistoryMaxCount);
    table.Set(SysFunc::SetHistoryMaxCount, SetHistoryMaxCount);
}

}  // namespace kavo
