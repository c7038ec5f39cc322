// The value forms and access kinds of the property ids, expanded from their rows.
#include "components/property_table.h"

#include <iterator>

// The row macros paste a row's form or access token onto these prefixes, so INT becomes
// PropertyForm::Int. A new token needs a line here and an enumerator.
#define KAVO_FORM_NAME_INT Int
#define KAVO_FORM_NAME_FLAG Flag
#define KAVO_FORM_NAME_ENUM Enum
#define KAVO_FORM_NAME_STR Str
#define KAVO_FORM_NAME_HANDLER Handler
#define KAVO_FORM_NAME_STYLE Style
#define KAVO_FORM_NAME_REAL Real
#define KAVO_FORM_NAME_REF Ref
#define KAVO_ACCESS_NAME_RW ReadWrite
#define KAVO_ACCESS_NAME_RO ReadOnly
#define KAVO_ACCESS_NAME_IDX Indexed
#define KAVO_ACCESS_NAME_HAND ByHand

#define KAVO_ROW_FORM(id, caption, type, word, form, def, access, index) PropertyForm::KAVO_FORM_NAME_##form,
#define KAVO_ROW_ACCESS(id, caption, type, word, form, def, access, index) \
    PropertyAccess::KAVO_ACCESS_NAME_##access,
#define KAVO_ROW_INDEX(id, caption, type, word, form, def, access, index) index,

namespace kavo {
namespace {

// The tables are indexed by id but filled by position, so the rows must stand in id order starting
// from 0.
constexpr PropertyForm kForms[] = {KAVO_PROPERTY_ROWS(KAVO_ROW_FORM)};
constexpr PropertyAccess kAccess[] = {KAVO_PROPERTY_ROWS(KAVO_ROW_ACCESS)};
constexpr int kAccessorIndex[] = {KAVO_PROPERTY_ROWS(KAVO_ROW_INDEX)};
// Checking one table is enough, as all three expand the same rows.
static_assert(std::size(kForms) == kPropertyCount);

// Guards each lookup, so that a negative or too large id gets a default instead of reading outside
// the tables.
bool HasRow(int id) {
    return id >= 0 && id < kPropertyCount;
}

}  // namespace

PropertyForm GetPropertyForm(int id) {
    return HasRow(id) ? kForms[id] : PropertyForm::Int;
}

PropertyAccess GetPropertyAccess(int id) {
    return HasRow(id) ? kAccess[id] : PropertyAccess::ByHand;
}

int GetPropertyAccessorIndex(int id) {
    return HasRow(id) ? kAccessorIndex[id] : 0;
}

}  // namespace kavo
