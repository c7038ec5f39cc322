/*
 * Converts script values between integer, real, flag and text for variables that hold just one of
 * these types, and passes the operations of an alias on to another variable. Each TSystemValue
 * accessor switches on type_: if the type is its own it reaches the Own function, otherwise it
 * converts and goes on towards the accessor of the stored type. The indexed accessors work alike,
 * and their writes end in the whole value. TSystemAlias opens a TPass for each operation, which
 * finds the target and marks the alias busy, so an alias that leads back to itself gets a neutral
 * answer.
 */
#include "engine/system_value.h"

#include "script/number_text.h"

namespace kavo {
namespace {

// SetStrAt compares with exactly this "TRUE", so a change of spelling here has to be made there
// too.
const char* FlagText(bool b) { return b ? "TRUE" : "FALSE"; }

}  // namespace

// --- TSystemValue: every reading and writing ends at the accessor of the variable's own type

int32_t TSystemValue::GetAsInt() const {
    switch (type_) {
        case PT_FLOAT:
            return RealToInt(GetAsFloat());
        case PT_BOOL:
            return GetAsBool() ? 1 : 0;
        case PT_STR:
            return TextToIntOrZero(GetAsStr());
        // The default serves integers and any type without a case of its own. It must end at
        // OwnInt, because the other readers come here for their own default.
        default:
            return OwnInt();
    }
}

Extended TSystemValue::GetAsFloat() const {
    switch (type_) {
        case PT_FLOAT:
            return OwnFloat();
        case PT_BOOL:
            return GetAsBool() ? 1 : 0;
        case PT_STR:
            return TextToIntOrZero(GetAsStr());  // the integer reading, as the variables always had
        default:
            return GetAsInt();
    }
}

bool TSystemValue::GetAsBool() const {
    switch (type_) {
        case PT_FLOAT:
            return GetAsFloat() != 0;
        case PT_BOOL:
            return OwnBool();
        case PT_STR:
            // As a whole value a text is true when it is not empty, so "0" is true. GetBoolAt
            // reads the number in the text instead and gives false for "0"; the two rules are not
            // interchangeable.
            return !GetAsStr().empty();
        default:
            return GetAsInt() != 0;
    }
}

std::string TSystemValue::GetAsStr() const {
    switch (type_) {
        case PT_FLOAT:
            return RealToText(GetAsFloat());
        case PT_BOOL:
            return FlagText(GetAsBool());
        case PT_STR:
            return OwnStr();
        default:
            return IntToText(GetAsInt());
    }
}

void TSystemValue::SetAsInt(int32_t n) {
    switch (type_) {
        case PT_FLOAT:
            return SetAsFloat(n);
        case PT_BOOL:
            return SetAsBool(n != 0);
        case PT_STR:
            return SetAsStr(IntToText(n));
        default:
            return SetOwnInt(n);
    }
}

void TSystemValue::SetAsFloat(Extended x) {
    switch (type_) {
        case PT_FLOAT:
            return SetOwnFloat(x);
        case PT_BOOL:
            return SetAsBool(x != 0);
        case PT_STR:
            return SetAsStr(RealToText(x));
        default:
            // Takes two steps for an integer variable: the real is converted here, and SetAsInt
            // then stores it through SetOwnInt.
            return SetAsInt(RealToInt(x));
    }
}

void TSystemValue::SetAsBool(bool b) {
    switch (type_) {
        case PT_FLOAT:
            return SetAsFloat(b ? 1 : 0);
        case PT_BOOL:
            return SetOwnBool(b);
        case PT_STR:
            return SetAsStr(FlagText(b));
        default:
            return SetAsInt(b ? 1 : 0);
    }
}

void TSystemValue::SetAsStr(std::string_view s) {
    switch (type_) {
        case PT_FLOAT: {
            Extended x = 0;
            // Text that is no number leaves the variable as it was, here and in the integer case
            // below. An integer of 5 stays 5 after "abc", whereas SetStrAt would store 0.
            if (TryTextToReal(s, x)) SetAsFloat(x);
            return;
        }
        case PT_BOOL:
            // A flag takes text by its number, so "1" sets it and "0" clears it. SetStrAt goes by
            // the word instead.
            return SetAsBool(TextToIntOrZero(s) != 0);
        case PT_STR:
            return SetOwnStr(s);
        default: {
            int32_t n = 0;
            if (TryTextToInt(s, n)) SetAsInt(n);
            return;
        }
    }
}

int32_t TSystemValue::GetIntAt(int32_t i) const {
    switch (type_) {
        case PT_FLOAT:
            return RealToInt(GetFloatAt(i));
        case PT_BOOL:
            return GetBoolAt(i) ? 1 : 0;
        case PT_STR:
            return TextToIntOrZero(GetStrAt(i));
        default:
            // Integers and reals have no elements of their own here: the index is ignored and the
            // whole value is returned. Only flags and texts pass it on to an Own function.
            return GetAsInt();
    }
}

Extended TSystemValue::GetFloatAt(int32_t i) const {
    switch (type_) {
        case PT_FLOAT:
            return GetAsFloat();
        case PT_BOOL:
            return GetBoolAt(i) ? 1 : 0;
        case PT_STR:
            // Keeps to the integer reading of text that GetAsFloat uses.
            return TextToIntOrZero(GetStrAt(i));
        default:
            return GetIntAt(i);
    }
}

bool TSystemValue::GetBoolAt(int32_t i) const {
    switch (type_) {
        case PT_FLOAT:
            return GetFloatAt(i) != 0;
        case PT_BOOL:
            return OwnBoolAt(i);
        case PT_STR:
            return TextToIntOrZero(GetStrAt(i)) != 0;
        default:
            return GetIntAt(i) != 0;
    }
}

std::string TSystemValue::GetStrAt(int32_t i) const {
    switch (type_) {
        case PT_FLOAT:
            return RealToText(GetFloatAt(i));
        case PT_BOOL:
            return FlagText(GetBoolAt(i));
        case PT_STR:
            return OwnStrAt(i);
        default:
            return IntToText(GetIntAt(i));
    }
}

void TSystemValue::SetIntAt(int32_t i, int32_t n) {
    switch (type_) {
        case PT_FLOAT:
            return SetFloatAt(i, n);
        case PT_BOOL:
            return SetBoolAt(i, n != 0);
        case PT_STR:
            // The index travels along but has no effect in the end: SetIntAt(2, 7) on a text
            // variable becomes SetStrAt(2, "7"), then SetAsStr("7"), which replaces the whole
            // text.
            return SetStrAt(i, IntToText(n));
        default:
            return SetAsInt(n);
    }
}

void TSystemValue::SetFloatAt(int32_t i, Extended x) {
    switch (type_) {
        case PT_FLOAT:
            return SetAsFloat(x);
        case PT_BOOL:
            return SetBoolAt(i, x != 0);
        case PT_STR:
            return SetStrAt(i, RealToText(x));
        default:
            return SetIntAt(i, RealToInt(x));
    }
}

// The key lists are read only, so their elements ignore writes like the whole value does.
void TSystemValue::SetBoolAt(int32_t i, bool b) {
    switch (type_) {
        case PT_FLOAT:
            return SetFloatAt(i, b ? 1 : 0);
        case PT_BOOL:
            return SetAsBool(b);
        case PT_STR:
            return SetStrAt(i, FlagText(b));
        default:
            return SetIntAt(i, b ? 1 : 0);
    }
}

void TSystemValue::SetStrAt(int32_t i, std::string_view s) {
    switch (type_) {
        case PT_FLOAT:
            return SetFloatAt(i, TextToRealOrZero(s));
        case PT_BOOL:
            // The comparison is exact, so "true" and "1" both give false.
            return SetBoolAt(i, s == "TRUE");
        case PT_STR:
            return SetAsStr(s);
        default:
            return SetIntAt(i, TextToIntOrZero(s));
    }
}

// --- TSystemAlias

// Finds the target for one operation and marks the alias busy meanwhile.
class TSystemAlias::TPass {
public:
    explicit TPass(const TSystemAlias& alias) : alias_(alias) {
        // A busy alias gets no target. If alias A leads to B and B back to A, the second visit to
        // A stops here and the chain ends.
        if (alias.passing_) return;
        target_ = alias.FindTarget();
        // marked_ records that this pass set the mark, so that a nested pass which found the alias
        // busy does not clear it.
        if (target_ != nullptr) alias.passing_ = marked_ = true;
    }
    // Runs when the operation throws as well, so the alias does not stay busy for good.
    ~TPass() {
        if (marked_) alias_.passing_ = false;
    }
    // A copy would clear the mark a second time, possibly while another operation is still under
    // way.
    TPass(const TPass&) = delete;
    TPass& operator=(const TPass&) = delete;

    // May be used only after the test for a target, since the pointer can be null.
    TCustomParam* operator->() const { return target_; }
    explicit operator bool() const { return target_ != nullptr; }

private:
    const TSystemAlias& alias_;
    TCustomParam* target_ = nullptr;
    bool marked_ = false;
};

int32_t TSystemAlias::GetCount() const {
    TPass t(*this);
    // Without a target the alias looks like a single value: count 1, one dimension of size 1, type
    // PT_NONE, and 0, false or empty text as its content.
    return t ? t->GetCount() : 1;
}
void TSystemAlias::SetCount(int32_t n) {
    // The pass lives until the end of the if statement, so the alias stays busy throughout the
    // forwarded call. Without a target the write is dropped silently, as in all the other writers
    // of the alias.
    if (TPass t(*this); t) t->SetCount(n);
}
uint8_t TSystemAlias::GetValueType() const {
    TPass t(*this);
    return t ? t->GetValueType() : uint8_t{PT_NONE};
}
bool TSystemAlias::GetAsBool() const {
    TPass t(*this);
    return t && t->GetAsBool();
}
Extended TSystemAlias::GetAsFloat() const {
    TPass t(*this);
    return t ? t->GetAsFloat() : 0;
}
int32_t TSystemAlias::GetAsInt() const {
    TPass t(*this);
    return t ? t->GetAsInt() : 0;
}
std::string TSystemAlias::GetAsStr() const {
    TPass t(*this);
    return t ? t->GetAsStr() : std::string();
}
void TSystemAlias::SetAsBool(bool b) {
    if (TPass t(*this); t) t->SetAsBool(b);
}
void TSystemAlias::SetAsFloat(Extended x) {
    if (TPass t(*this); t) t->SetAsFloat(x);
}
void TSystemAlias::SetAsInt(int32_t n) {
    if (TPass t(*this); t) t->SetAsInt(n);
}
void TSystemAlias::SetAsStr(std::string_view s) {
    if (TPass t(*this); t) t->SetAsStr(s);
}
int32_t TSystemAlias::GetIntAt(int32_t i) const {
    TPass t(*this);
    return t ? t->GetIntAt(i) : 0;
}
void TSystemAlias::SetIntAt(int32_t i, int32_t n) {
    if (TPass t(*this); t) t->SetIntAt(i, n);
}
Extended TSystemAlias::GetFloatAt(int32_t i) const {
    TPass t(*this);
    return t ? t->GetFloatAt(i) : 0;
}
void TSystemAlias::SetFloatAt(int32_t i, Extended x) {
    if (TPass t(*this); t) t->SetFloatAt(i, x);
}
bool TSystemAlias::GetBoolAt(int32_t i) const {
    TPass t(*this);
    return t && t->GetBoolAt(i);
}
void TSystemAlias::SetBoolAt(int32_t i, bool b) {
    if (TPass t(*this); t) t->SetBoolAt(i, b);
}
std::string TSystemAlias::GetStrAt(int32_t i) const {
    TPass t(*this);
    return t ? t->GetStrAt(i) : std::string();
}
void TSystemAlias::SetStrAt(int32_t i, std::string_view s) {
    if (TPass t(*this); t) t->SetStrAt(i, s);
}
int32_t TSystemAlias::GetDimCount() const {
    TPass t(*this);
    return t ? t->GetDimCount() : 1;
}
int32_t TSystemAlias::GetDimSize(int32_t i) const {
    TPass t(*this);
    return t ? t->GetDimSize(i) : 1;
}
void TSystemAlias::Assign(const TCustomParam& other) {
    // Only this side is resolved here; other goes to the target as it came.
    if (TPass t(*this); t) t->Assign(other);
}
void TSystemAlias::SetDims(std::span<const int32_t> sizes) {
    // Reshapes the target and not the alias, so whoever else uses that variable sees the new
    // dimensions.
    if (TPass t(*this); t) t->SetDims(sizes);
}
void TSystemAlias::FillInt(int32_t n) {
    if (TPass t(*this); t) t->FillInt(n);
}
void TSystemAlias::FillFloat(Extended x) {
    if (TPass t(*this); t) t->FillFloat(x);
}
void TSystemAlias::FillBool(bool b) {
    if (TPass t(*this); t) t->FillBool(b);
}
void TSystemAlias::FillStr(std::string_view s) {
    if (TPass t(*this); t) t->FillStr(s);
}
void TSystemAlias::CopyFrom(const TCustomParam& other) {
    if (TPass t(*this); t) t->CopyFrom(other);
}
void TSystemAlias::MakeScalar() {
    // Like SetDims, this changes the variable behind the alias; the alias goes on pointing to it.
    if (TPass t(*this); t) t->MakeScalar();
}

}  // namespace kavo
