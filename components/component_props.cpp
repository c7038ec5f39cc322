/*
 * Moves property values between script variables and a component's typed accessors, with one
 * switch for reading and one for writing. Both expand KAVO_PROPERTY_ROWS: a row's access word
 * picks the case macro, and its form word picks the Put or Take helper that converts the value.
 * Rows marked HAND generate nothing, and their ids are handled by the cases written out after the
 * expansion. A form used by a row therefore needs its helpers here, under exactly the name the row
 * pastes.
 */
#include "components/component_props.h"

#include <string>

#include "components/kavo_control.h"
#include "components/kavo_object.h"
#include "components/kavo_scene.h"
#include "files/error.h"
#include "platform/text_encoding.h"
#include "script/param_value.h"

namespace kavo {
namespace {

// Converted to code page 932 on the first call and kept, so later errors reuse the same string.
const std::string& GetPropError() {
    static const std::string text = platform::Utf8ToCp932("GetPropエラー");
    return text;
}

const std::string& SetPropError() {
    static const std::string text = platform::Utf8ToCp932("SetPropエラー");
    return text;
}

// The conversions of each value form, named after the form so that the rows can paste them.
void PutINT(TCustomParam& v, int32_t x) {
    v.SetAsInt(x);
}
void PutFLAG(TCustomParam& v, bool x) {
    v.SetAsBool(x);
}
// The byte is widened to an integer, so the script sees 0 to 255 and never a negative number.
void PutENUM(TCustomParam& v, uint8_t x) {
    v.SetAsInt(x);
}
void PutSTR(TCustomParam& v, const std::string& x) {
    v.SetAsStr(x);
}
void PutHANDLER(TCustomParam& v, const std::string& x) {
    v.SetAsStr(x);
}
void PutSTYLE(TCustomParam& v, FontStyleSet x) {
    v.SetAsInt(FontStyleToInt(x));
}
void PutREAL(TCustomParam& v, Extended x) {
    v.SetAsFloat(x);
}

int32_t TakeINT(const TCustomParam& v) {
    return v.GetAsInt();
}
bool TakeFLAG(const TCustomParam& v) {
    return v.GetAsBool();
}
// One byte, as the accessors keep it.
uint8_t TakeENUM(const TCustomParam& v) {
    // The cast keeps the low byte: 257 becomes 1 and -1 becomes 255. No range check against the
    // enumeration happens here.
    return static_cast<uint8_t>(v.GetAsInt());
}
std::string TakeSTR(const TCustomParam& v) {
    return v.GetAsStr();
}
std::string TakeHANDLER(const TCustomParam& v) {
    return v.GetAsStr();
}
// Bits above the four styles are dropped.
FontStyleSet TakeSTYLE(const TCustomParam& v) {
    return IntToFontStyle(v.GetAsInt());
}
Extended TakeREAL(const TCustomParam& v) {
    return v.GetAsFloat();
}

// The name is looked up in the component's own scene, so a component without an owner has nowhere
// to search and is left as it is.
void SetParentByName(TKavoObject& component, const std::string& name) {
    TKavoScene* owner = component.GetOwner();
    if (!owner || component.IsScreen()) return;
    if (TKavoControl* parent = owner->FindControl(name)) component.SetParent(parent);
}

}  // namespace

// Pasting the access word selects the macro for the row, so access IDX leads to KAVO_GET_CASE_IDX.
// The caption, type and default columns play no part in reading and are dropped.
#define KAVO_GET_CASE(id, caption, type, word, form, def, access, index) \
    KAVO_GET_CASE_##access(id, word, form, index)
#define KAVO_GET_CASE_RW(id, word, form, index)     \
    case id:                                        \
        Put##form(variable, component.Get##word()); \
        return;
// Read-only matters to writing alone, so both kinds of row read alike.
#define KAVO_GET_CASE_RO KAVO_GET_CASE_RW
// The row's index goes to the accessor as an argument, which lets several ids share one getter.
#define KAVO_GET_CASE_IDX(id, word, form, index)         \
    case id:                                             \
        Put##form(variable, component.Get##word(index)); \
        return;
// Must stay empty: the id has a written case below, and a generated one as well would be a
// duplicate label that does not compile.
#define KAVO_GET_CASE_HAND(id, word, form, index)

void GetComponentProp(TCustomParam& variable, const TKavoObject& component, int32_t id) {
    // An id of 300 is therefore read as 44, and -1 as 255, which ends in the default case.
    switch (static_cast<uint8_t>(id & 0xFF)) {
        KAVO_PROPERTY_ROWS(KAVO_GET_CASE)
        case PR_NAME:
            variable.SetAsStr(component.GetName());
            return;
        case PR_PARENT: {
            const TKavoControl* parent = component.GetParent();
            // No parent reads as an empty name, not as an error.
            variable.SetAsStr(parent ? parent->GetName() : std::string());
            return;
        }
        case PR_PRIORITY:
            variable.SetAsInt(component.GetPriority());
            return;
        case PR_TAG:
            variable.SetAsStr(component.GetTag());
            return;
        case PR_CARETX:
            variable.SetAsInt(component.GetCaretPos().x);
            return;
        case PR_CARETY:
            variable.SetAsInt(component.GetCaretPos().y);
            return;
        // Reading these gives 0, although writing them raises in SetComponentProp.
        case PR_APPEARX:
        case PR_APPEARY:
            variable.SetAsInt(0);
            return;
        default:
            throw EKavoError(GetPropError());
    }
}

#define KAVO_SET_CASE(id, caption, type, word, form, def, access, index) \
    KAVO_SET_CASE_##access(id, word, form, index)
#define KAVO_SET_CASE_RW(id, word, form, index) \
    case id:                                    \
        component.Set##word(Take##form(value)); \
        return;
// Returns without touching the value, so not even its conversion takes place.
#define KAVO_SET_CASE_RO(id, word, form, index) \
    case id:                                    \
        return;
#define KAVO_SET_CASE_IDX(id, word, form, index)       \
    case id:                                           \
        component.Set##word(index, Take##form(value)); \
        return;
#define KAVO_SET_CASE_HAND(id, word, form, index)

void SetComponentProp(TKavoObject& component, uint8_t id, const TCustomParam& value) {
    switch (id) {
        KAVO_PROPERTY_ROWS(KAVO_SET_CASE)
        case PR_NAME:
            component.SetName(value.GetAsStr());
            return;
        case PR_PARENT:
            SetParentByName(component, value.GetAsStr());
            return;
        case PR_PRIORITY:
            component.SetPriority(value.GetAsInt());
            return;
        case PR_TAG:
            component.SetTag(value.GetAsStr());
            return;
        // These are read-only, but as HAND rows they get no generated case; without these labels
        // they would reach the default and raise.
        case PR_CARETX:
        case PR_CARETY:
            return;
        default:
            // PR_APPEARX, PR_APPEARY and every id without a row.
            throw EKavoError(SetPropError());
    }
}

}  // namespace kavo
