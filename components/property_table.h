#pragma once
// The property accessor table. The rows of the property ids (script/vocabulary_rows.h) carry, beside
// each id, the word of its accessors, its value form, the base default and how it is reached; the
// expansions here turn those columns into C++ types, and kavo_object.h and component_props.cpp expand
// the rows into the base accessors and the dispatch by id. A new property is one row; a component
// kind overrides the typed accessors it really has.
#include <cstdint>
#include <string>
#include <string_view>

#include "files/stream_io.h"
#include "script/vocabulary.h"

namespace kavo {

enum class PropertyForm : uint8_t { Int, Flag, Enum, Str, Handler, Style, Real, Ref };
enum class PropertyAccess : uint8_t { ReadWrite, ReadOnly, Indexed, ByHand };

// PropertyForm::Int for an id without a row.
PropertyForm GetPropertyForm(int id);
PropertyAccess GetPropertyAccess(int id);
// The index the shared accessor of an Indexed id is called with (border piece, parameter number).
int GetPropertyAccessorIndex(int id);

}  // namespace kavo

// The getter's result and the setter's argument of each value form.
#define KAVO_FORM_GET_INT int32_t
#define KAVO_FORM_GET_FLAG bool
#define KAVO_FORM_GET_ENUM uint8_t
#define KAVO_FORM_GET_STR std::string
#define KAVO_FORM_GET_HANDLER std::string
#define KAVO_FORM_GET_STYLE ::kavo::FontStyleSet
#define KAVO_FORM_GET_REAL ::kavo::Extended
#define KAVO_FORM_SET_INT int32_t
#define KAVO_FORM_SET_FLAG bool
#define KAVO_FORM_SET_ENUM uint8_t
#define KAVO_FORM_SET_STR std::string_view
#define KAVO_FORM_SET_HANDLER std::string_view
#define KAVO_FORM_SET_STYLE ::kavo::FontStyleSet
#define KAVO_FORM_SET_REAL ::kavo::Extended

// The base accessors of one row: RW rows get a getter answering the default and a setter that ignores
// its value, RO rows the getter only; IDX and HAND rows are declared by hand.
#define KAVO_BASE_ACCESSORS(id, caption, type, word, form, def, access, index) \
    KAVO_BASE_ACCESSORS_##access(word, form, def)
#define KAVO_BASE_ACCESSORS_RW(word, form, def)      \
    virtual KAVO_FORM_GET_##form Get##word() const { \
        return def;                                  \
    }                                                \
    virtual void Set##word(KAVO_FORM_SET_##form) {}
#define KAVO_BASE_ACCESSORS_RO(word, form, def)      \
    virtual KAVO_FORM_GET_##form Get##word() const { \
        return def;                                  \
    }
#define KAVO_BASE_ACCESSORS_IDX(word, form, def)
#define KAVO_BASE_ACCESSORS_HAND(word, form, def)
