/*
 * Implements the values a variable can hold: elements of one kind (integers, reals, flags or
 * texts), or a reference that forwards to another variable's value. TParamElements stores the
 * elements in items_ and their sizes in dims_, and its typed getters and setters convert through
 * Element<T>. An empty dims_ means a plain value, and the SetAs methods turn an array back into
 * one. TParamVar owns no elements and must be bound by Resolve or Bind before it reaches any. The
 * free functions at the end create values and convert between kinds.
 */
#include "script/param_value.h"

#include <algorithm>
#include <type_traits>

#include "files/error.h"
#include "files/hash_collection.h"
#include "files/jstring.h"
#include "files/sjis_case.h"
#include "script/number_text.h"
#include "script/param_store.h"
#include "script/script_messages.h"

namespace kavo {
namespace {

[[noreturn]] void ThrowBadIndex() { throw EKavoError(ScriptMessage(ScriptText::BadIndex)); }

std::string JoinSizes(std::span<const int32_t> sizes) {
    std::string joined;
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (i > 0) joined += ',';
        joined += IntToText(sizes[i]);
    }
    return joined;
}

// Conversions of one element of type T to and from the four kinds.
template <typename T>
struct Element;

// Reals are cut toward zero, so 2.9 becomes 2, and RealToInt raises for one beyond 64 bits. Text
// that is no integer, "2.9" included, becomes 0 without an error.
template <>
struct Element<int32_t> {
    static int32_t ToInt(int32_t v) { return v; }
    static Extended ToFloat(int32_t v) { return v; }
    static bool ToBool(int32_t v) { return v != 0; }
    static std::string ToStr(int32_t v) { return IntToText(v); }
    static int32_t FromInt(int32_t n) { return n; }
    static int32_t FromFloat(Extended x) { return RealToInt(x); }
    static int32_t FromBool(bool b) { return b ? 1 : 0; }
    static int32_t FromStr(std::string_view s) { return TextToIntOrZero(s); }
};

template <>
struct Element<Extended> {
    static int32_t ToInt(Extended v) { return RealToInt(v); }
    static Extended ToFloat(Extended v) { return v; }
    static bool ToBool(Extended v) { return v != 0; }
    static std::string ToStr(Extended v) { return RealToText(v); }
    static Extended FromInt(int32_t n) { return n; }
    static Extended FromFloat(Extended x) { return x; }
    static Extended FromBool(bool b) { return b ? 1 : 0; }
    static Extended FromStr(std::string_view s) { return TextToRealOrZero(s); }
};

// Flags are held as bytes. Numbers count as true when they are not 0, but text does so for the
// exact word "TRUE" alone: "true" and "1" give FALSE.
template <>
struct Element<uint8_t> {
    static int32_t ToInt(uint8_t v) { return v != 0 ? 1 : 0; }
    static Extended ToFloat(uint8_t v) { return v != 0 ? 1 : 0; }
    static bool ToBool(uint8_t v) { return v != 0; }
    static std::string ToStr(uint8_t v) { return v != 0 ? "TRUE" : "FALSE"; }
    static uint8_t FromInt(int32_t n) { return n != 0; }
    static uint8_t FromFloat(Extended x) { return x != 0; }
    static uint8_t FromBool(bool b) { return b; }
    static uint8_t FromStr(std::string_view s) { return s == "TRUE"; }
};

// The text is read anew for the kind asked for, so the answers can differ: "1" is 1 as a number
// yet false as a flag, and "2.5" is 2.5 as a real yet 0 as an integer.
template <>
struct Element<std::string> {
    static int32_t ToInt(const std::string& v) { return TextToIntOrZero(v); }
    static Extended ToFloat(const std::string& v) { return TextToRealOrZero(v); }
    static bool ToBool(const std::string& v) { return v == "TRUE"; }
    static std::string ToStr(const std::string& v) { return v; }
    static std::string FromInt(int32_t n) { return IntToText(n); }
    static std::string FromFloat(Extended x) { return RealToText(x); }
    static std::string FromBool(bool b) { return b ? "TRUE" : "FALSE"; }
    static std::string FromStr(std::string_view s) { return std::string(s); }
};

// The sizes as GetDimSize reports them, a reference's those of its variable.
std::vector<int32_t> DimSizesOf(const TCustomParam& value) {
    // A plain value reports one dimension of size 1 and so gives {1}, not an empty list; an
    // unbound reference reports none and gives {}.
    const int32_t count = value.GetDimCount();
    std::vector<int32_t> sizes;
    sizes.reserve(static_cast<size_t>(count > 0 ? count : 0));
    for (int32_t i = 0; i < count; ++i) sizes.push_back(value.GetDimSize(i));
    return sizes;
}

bool ElementMatches(std::string_view element, std::string_view text, bool caseSensitive, bool partial) {
    if (partial) {
        // text is what is looked for and element is what is searched, hence the order of the JPos
        // arguments. Without case sensitivity both sides are folded first.
        if (caseSensitive) return JPos(text, element) > 0;
        return JPos(LowerCaseCp932(text), LowerCaseCp932(element)) > 0;
    }
    return caseSensitive ? element == text : SameTextCp932(element, text);
}

}  // namespace

void CheckTextLength(int64_t length) {
    if (length < 0 || length > kMaxTextLength) throw EKavoError(ScriptMessage(ScriptText::TextTooLong));
}

// --- TCustomParam

int32_t TCustomParam::GetDimCount() const { return dims_.empty() ? 1 : static_cast<int32_t>(dims_.size()); }

int32_t TCustomParam::GetDimSize(int32_t i) const {
    // A plain value has an empty dims_, and this branch makes its one dimension read as 1; an
    // index outside the list gives 1 as well and does not raise.
    if (i < 0 || static_cast<size_t>(i) >= dims_.size()) return 1;
    return dims_[static_cast<size_t>(i)];
}

void TCustomParam::Assign(const TCustomParam& other) { dims_ = other.dims_; }

void TCustomParam::SetDims(std::span<const int32_t> sizes) {
    int64_t product = 1;
    for (int32_t size : sizes) {
        // The limit is tested after each factor, so product is within it before the next
        // multiplication and cannot overflow 64 bits. {3, 4} asks for 12 elements; an empty list
        // leaves product at 1 and makes a plain value.
        product *= size;
        if (size <= 0 || product > kMaxParamElements)
            throw EKavoError(ScriptMessage(ScriptText::BadDims, JoinSizes(sizes)));
    }
    // The copy is made first and dims_ replaced last, so a throw from SetCount leaves the old
    // sizes in force.
    std::vector<int32_t> copy(sizes.begin(), sizes.end());
    SetCount(static_cast<int32_t>(product));
    dims_ = std::move(copy);
}

void TCustomParam::CopyDimsFrom(const TCustomParam& other) { dims_ = DimSizesOf(other); }

void TCustomParam::CopyFrom(const TCustomParam& other) {
    SetCount(other.GetCount());
    CopyDimsFrom(other);
}

int32_t TCustomParam::IndexOfStr(std::string_view text, bool caseSensitive, bool partial) const {
    return IndexOfStrIn(*this, text, caseSensitive, partial);
}

int32_t IndexOfStrIn(const TCustomParam& value, std::string_view text, bool caseSensitive, bool partial) {
    // Elements are compared as text whatever their kind: in the integers 5 and 10, "10" is found
    // at index 1.
    const int32_t count = value.GetCount();
    for (int32_t i = 0; i < count; ++i)
        if (ElementMatches(value.GetStrAt(i), text, caseSensitive, partial)) return i;
    return -1;
}

// --- TParamElements

template <typename T, ValueType Code>
void TParamElements<T, Code>::SetCount(int32_t n) {
    if (n < 0) ThrowBadIndex();
    if (n > kMaxParamElements) throw EKavoError(ScriptMessage(ScriptText::BadDims, IntToText(n)));
    // dims_ is left alone; SetDims sets it afterwards. Elements below n survive, and added ones
    // start as 0, false or empty text.
    items_.resize(static_cast<size_t>(n));
}

template <typename T, ValueType Code>
const T& TParamElements<T, Code>::At(int32_t i) const {
    if (i < 0 || static_cast<size_t>(i) >= items_.size()) ThrowBadIndex();
    return items_[static_cast<size_t>(i)];
}

template <typename T, ValueType Code>
T& TParamElements<T, Code>::At(int32_t i) {
    if (i < 0 || static_cast<size_t>(i) >= items_.size()) ThrowBadIndex();
    return items_[static_cast<size_t>(i)];
}

// A value can be emptied by SetCount(0); its first element is then missing, not invented.
template <typename T, ValueType Code>
const T& TParamElements<T, Code>::First() const {
    if (items_.empty()) ThrowBadIndex();
    return items_.front();
}

template <typename T, ValueType Code>
T& TParamElements<T, Code>::First() {
    // Writing an array as a single value ends its being an array: with sizes {2, 3}, five of the
    // six elements go and the first is then overwritten. A plain value keeps the elements that
    // SetCount added, and a plain one emptied by SetCount(0) raises.
    if (!dims_.empty()) {
        dims_.clear();
        items_.resize(1);
    }
    if (items_.empty()) ThrowBadIndex();
    return items_.front();
}

template <typename T, ValueType Code>
bool TParamElements<T, Code>::GetAsBool() const {
    // Reading an array as a single value gives its first element and, unlike writing, leaves the
    // array whole.
    return Element<T>::ToBool(First());
}
template <typename T, ValueType Code>
Extended TParamElements<T, Code>::GetAsFloat() const {
    return Element<T>::ToFloat(First());
}
template <typename T, ValueType Code>
int32_t TParamElements<T, Code>::GetAsInt() const {
    return Element<T>::ToInt(First());
}
template <typename T, ValueType Code>
std::string TParamElements<T, Code>::GetAsStr() const {
    return Element<T>::ToStr(First());
}
// The new element is converted before the value changes, so a failed conversion changes nothing.
template <typename T, ValueType Code>
void TParamElements<T, Code>::SetAsBool(bool b) {
    T v = Element<T>::FromBool(b);
    First() = std::move(v);
}
template <typename T, ValueType Code>
void TParamElements<T, Code>::SetAsFloat(Extended x) {
    T v = Element<T>::FromFloat(x);
    First() = std::move(v);
}
template <typename T, ValueType Code>
void TParamElements<T, Code>::SetAsInt(int32_t n) {
    T v = Element<T>::FromInt(n);
    First() = std::move(v);
}
template <typename T, ValueType Code>
void TParamElements<T, Code>::SetAsStr(std::string_view s) {
    // s may view one of this value's own strings, as when SetScalarConverted stores element 3 of
    // an array in the array's own variable; the copy is taken before First() drops the elements.
    T v = Element<T>::FromStr(s);
    First() = std::move(v);
}

template <typename T, ValueType Code>
int32_t TParamElements<T, Code>::GetIntAt(int32_t i) const {
    return Element<T>::ToInt(At(i));
}
template <typename T, ValueType Code>
void TParamElements<T, Code>::SetIntAt(int32_t i, int32_t n) {
    At(i) = Element<T>::FromInt(n);
}
template <typename T, ValueType Code>
Extended TParamElements<T, Code>::GetFloatAt(int32_t i) const {
    return Element<T>::ToFloat(At(i));
}
template <typename T, ValueType Code>
void TParamElements<T, Code>::SetFloatAt(int32_t i, Extended x) {
    // The index is checked before a real too large for an integer element can raise.
    T& element = At(i);
    element = Element<T>::FromFloat(x);
}
template <typename T, ValueType Code>
bool TParamElements<T, Code>::GetBoolAt(int32_t i) const {
    return Element<T>::ToBool(At(i));
}
template <typename T, ValueType Code>
void TParamElements<T, Code>::SetBoolAt(int32_t i, bool b) {
    At(i) = Element<T>::FromBool(b);
}
template <typename T, ValueType Code>
std::string TParamElements<T, Code>::GetStrAt(int32_t i) const {
    return Element<T>::ToStr(At(i));
}
template <typename T, ValueType Code>
void TParamElements<T, Code>::SetStrAt(int32_t i, std::string_view s) {
    At(i) = Element<T>::FromStr(s);
}

template <typename T, ValueType Code>
void TParamElements<T, Code>::Assign(const TCustomParam& other) {
    // The class is compared rather than the value type, because a reference reports its variable's
    // type but is not a TParamElements and must not be cast to one.
    if (other.Class() == Class()) {
        auto* same = static_cast<const TParamElements*>(&other);
        if (same == this) return;
        // The common case, one plain element on each side, without copying the lists.
        if (dims_.empty() && same->dims_.empty() && items_.size() == 1 && same->items_.size() == 1) {
            items_.front() = same->items_.front();
            return;
        }
        dims_ = same->dims_;
        items_ = same->items_;
        return;
    }
    // Another class: its elements are read through the conversions rather than taken as ours.
    AssignConverted(*this, other);
    // AssignConverted has set the sizes as the source reports them, which for a plain source is
    // {1}; the source's own list puts back the empty dims_ of a plain value.
    dims_ = other.Dims();
}

template <typename T, ValueType Code>
void TParamElements<T, Code>::FillInt(int32_t n) {
    // A fill of another kind than the elements does nothing: FillInt on a real or text value
    // leaves it as it is, without conversion or error.
    if constexpr (Code == PT_INT) std::fill(items_.begin(), items_.end(), n);
}
template <typename T, ValueType Code>
void TParamElements<T, Code>::FillFloat(Extended x) {
    if constexpr (Code == PT_FLOAT) std::fill(items_.begin(), items_.end(), x);
}
template <typename T, ValueType Code>
void TParamElements<T, Code>::FillBool(bool b) {
    if constexpr (Code == PT_BOOL) std::fill(items_.begin(), items_.end(), static_cast<uint8_t>(b));
}
template <typename T, ValueType Code>
void TParamElements<T, Code>::FillStr(std::string_view s) {
    if constexpr (Code == PT_STR) std::fill(items_.begin(), items_.end(), std::string(s));
}

template <typename T, ValueType Code>
void TParamElements<T, Code>::CopyFrom(const TCustomParam& other) {
    // The class of the object passed in counts, so a reference is refused as the source even when
    // its variable would fit.
    if (other.Class() != Class()) throw EKavoError(ScriptMessage(ScriptText::CopyMemType));
    auto* same = static_cast<const TParamElements*>(&other);
    if (same == this) return;
    items_ = same->items_;
    // A plain source leaves {1} here instead of an empty list, so the result counts as an array of
    // one until MakeScalar or a SetAs method clears it.
    CopyDimsFrom(other);
}

template <typename T, ValueType Code>
void TParamElements<T, Code>::MakeScalar() {
    // A plain value is left untouched, extra elements from SetCount included; an array keeps its
    // first element.
    if (dims_.empty()) return;
    dims_.clear();
    items_.resize(1);
}

// The template members are defined in this file, so other files link against these instances. A
// further element type needs an Element specialisation and a line here.
template class TParamElements<int32_t, PT_INT>;
template class TParamElements<Extended, PT_FLOAT>;
template class TParamElements<uint8_t, PT_BOOL>;
template class TParamElements<std::string, PT_STR>;

int32_t TParamStr::IndexOfStr(std::string_view text, bool caseSensitive, bool partial) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (ElementMatches(items_[i], text, caseSensitive, partial)) return static_cast<int32_t>(i);
    return -1;
}

// --- TParamVar

void TParamVar::SetVarName(std::string_view name) {
    name_ = name;
    // The bucket is kept so that Resolve need not hash the name again. target_ does not change
    // here: until the next Resolve or Bind the reference still leads to the earlier variable.
    bucket_ = HashOfName(name_);
}

void TParamVar::Resolve(const TParamCollection& store) {
    // The lookup follows the call level of the moment and lets waiting temporaries join first.
    // When it fails, the earlier binding stays.
    TParamCollectionItem* item = store.FindVariable(name_, bucket_);
    if (item == nullptr) throw EKavoError(ScriptMessage(ScriptText::NoVariable, name_));
    Bind(*item);
}

void TParamVar::Bind(TParamCollectionItem& item) {
    // The item is not owned, so the reference must not be used once the store has deleted it.
    target_ = &item;
    // An index left from an earlier binding must not carry over to a plain variable.
    const TParamVar* reference = AsReference(item.Value());
    // When the item is itself a reference to element 3 of an array, index_ becomes 3, and a read
    // asks that reference for element 3, which it passes on to the array.
    index_ = reference != nullptr ? reference->index_ : 0;
}

// Asked of the item at each use and not kept, because SetValueType and MakeSystem put a new value
// object into the item. nullptr means unbound: the value getters below then answer 0, false or
// empty text, and the setters do nothing.
TCustomParam* TParamVar::Referred() const { return target_ != nullptr ? &target_->Value() : nullptr; }

int32_t TParamVar::GetCount() const {
    const TCustomParam* v = Referred();
    return v != nullptr ? v->GetCount() : 0;
}
void TParamVar::SetCount(int32_t n) {
    if (TCustomParam* v = Referred()) v->SetCount(n);
}
uint8_t TParamVar::GetValueType() const {
    const TCustomParam* v = Referred();
    return v != nullptr ? v->GetValueType() : static_cast<uint8_t>(PT_NONE);
}
bool TParamVar::GetAsBool() const {
    const TCustomParam* v = Referred();
    // The As methods use the element at index_, while the At methods further down take their index
    // from the caller and ignore index_.
    return v != nullptr && v->GetBoolAt(index_);
}
Extended TParamVar::GetAsFloat() const {
    const TCustomParam* v = Referred();
    return v != nullptr ? v->GetFloatAt(index_) : 0;
}
int32_t TParamVar::GetAsInt() const {
    const TCustomParam* v = Referred();
    return v != nullptr ? v->GetIntAt(index_) : 0;
}
std::string TParamVar::GetAsStr() const {
    const TCustomParam* v = Referred();
    return v != nullptr ? v->GetStrAt(index_) : std::string();
}
void TParamVar::SetAsBool(bool b) {
    // Written by index, so assigning through a reference changes one element and leaves the array
    // around it whole, where SetAsBool on the array itself would reduce it to one element.
    if (TCustomParam* v = Referred()) v->SetBoolAt(index_, b);
}
void TParamVar::SetAsFloat(Extended x) {
    if (TCustomParam* v = Referred()) v->SetFloatAt(index_, x);
}
void TParamVar::SetAsInt(int32_t n) {
    if (TCustomParam* v = Referred()) v->SetIntAt(index_, n);
}
void TParamVar::SetAsStr(std::string_view s) {
    if (TCustomParam* v = Referred()) v->SetStrAt(index_, s);
}
int32_t TParamVar::GetIntAt(int32_t i) const {
    const TCustomParam* v = Referred();
    return v != nullptr ? v->GetIntAt(i) : 0;
}
void TParamVar::SetIntAt(int32_t i, int32_t n) {
    if (TCustomParam* v = Referred()) v->SetIntAt(i, n);
}
Extended TParamVar::GetFloatAt(int32_t i) const {
    const TCustomParam* v = Referred();
    return v != nullptr ? v->GetFloatAt(i) : 0;
}
void TParamVar::SetFloatAt(int32_t i, Extended x) {
    if (TCustomParam* v = Referred()) v->SetFloatAt(i, x);
}
bool TParamVar::GetBoolAt(int32_t i) const {
    const TCustomParam* v = Referred();
    return v != nullptr && v->GetBoolAt(i);
}
void TParamVar::SetBoolAt(int32_t i, bool b) {
    if (TCustomParam* v = Referred()) v->SetBoolAt(i, b);
}
std::string TParamVar::GetStrAt(int32_t i) const {
    const TCustomParam* v = Referred();
    return v != nullptr ? v->GetStrAt(i) : std::string();
}
void TParamVar::SetStrAt(int32_t i, std::string_view s) {
    if (TCustomParam* v = Referred()) v->SetStrAt(i, s);
}
int32_t TParamVar::GetDimCount() const {
    const TCustomParam* v = Referred();
    return v != nullptr ? v->GetDimCount() : 0;
}
int32_t TParamVar::GetDimSize(int32_t i) const {
    const TCustomParam* v = Referred();
    return v != nullptr ? v->GetDimSize(i) : 0;
}
void TParamVar::SetDims(std::span<const int32_t> sizes) {
    if (TCustomParam* v = Referred()) v->SetDims(sizes);
}
void TParamVar::FillInt(int32_t n) {
    if (TCustomParam* v = Referred()) v->FillInt(n);
}
void TParamVar::FillFloat(Extended x) {
    if (TCustomParam* v = Referred()) v->FillFloat(x);
}
void TParamVar::FillBool(bool b) {
    if (TCustomParam* v = Referred()) v->FillBool(b);
}
void TParamVar::FillStr(std::string_view s) {
    if (TCustomParam* v = Referred()) v->FillStr(s);
}
void TParamVar::CopyFrom(const TCustomParam& other) {
    if (TCustomParam* v = Referred()) v->CopyFrom(other);
}
void TParamVar::MakeScalar() {
    if (TCustomParam* v = Referred()) v->MakeScalar();
}
int32_t TParamVar::IndexOfStr(std::string_view text, bool caseSensitive, bool partial) const {
    const TCustomParam* v = Referred();
    return v != nullptr ? v->IndexOfStr(text, caseSensitive, partial) : -1;
}

// --- free functions

std::unique_ptr<TCustomParam> CreateValue(uint8_t typeCode) {
    // The top bit of the code is ignored, so 0x80 | PT_INT makes the same value as PT_INT. PT_NONE
    // makes an unbound reference, and the caller has to handle nullptr for unknown codes.
    switch (typeCode & 0x7F) {
        case PT_NONE:
            return std::make_unique<TParamVar>();
        case PT_INT:
            return std::make_unique<TParamInt>();
        case PT_FLOAT:
            return std::make_unique<TParamFloat>();
        case PT_BOOL:
            return std::make_unique<TParamFlag>();
        case PT_STR:
            return std::make_unique<TParamStr>();
        default:
            return nullptr;
    }
}

void AssignConverted(TCustomParam& dest, const TCustomParam& src) {
    // dest first takes the source's shape and then the converted elements: integers of sizes {2,
    // 3} copied to a text value give six texts of sizes {2, 3}.
    dest.SetDims(DimSizesOf(src));
    // A plain source may hold more elements than its one size says; those have no place in dest.
    const int32_t count = std::min(src.GetCount(), dest.GetCount());
    switch (dest.GetValueType()) {
        case PT_INT:
            for (int32_t i = 0; i < count; ++i) dest.SetIntAt(i, src.GetIntAt(i));
            break;
        case PT_FLOAT:
            for (int32_t i = 0; i < count; ++i) dest.SetFloatAt(i, src.GetFloatAt(i));
            break;
        case PT_BOOL:
            for (int32_t i = 0; i < count; ++i) dest.SetBoolAt(i, src.GetBoolAt(i));
            break;
        case PT_STR:
            for (int32_t i = 0; i < count; ++i) dest.SetStrAt(i, src.GetStrAt(i));
            break;
        default:
            break;
    }
}

namespace {

// dest's first element := element index of from, both of the final class TValue; false when from has
// no such element.
template <typename TValue>
bool SetFirstOfSameClass(TCustomParam& dest, const TCustomParam& from, int32_t index) {
    const auto& items = static_cast<const TValue&>(from).Items();
    // Returning false sends the caller on to the general path, where reading the missing element
    // raises the error.
    if (index < 0 || static_cast<size_t>(index) >= items.size()) return false;
    auto& typed = static_cast<TValue&>(dest);
    if constexpr (std::is_same_v<TValue, TParamStr>)
        typed.SetAsStr(items[static_cast<size_t>(index)]);
    else if constexpr (std::is_same_v<TValue, TParamFloat>)
        typed.SetAsFloat(items[static_cast<size_t>(index)]);
    else if constexpr (std::is_same_v<TValue, TParamFlag>)
        typed.SetAsBool(items[static_cast<size_t>(index)] != 0);
    else
        typed.SetAsInt(items[static_cast<size_t>(index)]);
    return true;
}

}  // namespace

void SetScalarConverted(TCustomParam& dest, const TCustomParam& src) {
    // An element of dest's own class goes across as it stands, through the final classes' setters:
    // the assignment of every expression.
    const TCustomParam* from = &src;
    int32_t index = 0;
    if (const TParamVar* reference = AsReference(src);
        reference != nullptr && reference->Target() != nullptr) {
        // One step is followed. If the target holds a reference in turn, its class matches no
        // element class, and the general path goes through the chain.
        from = &reference->Target()->Value();
        index = reference->Index();
    }
    if (from->Class() == dest.Class()) {
        switch (dest.Class()) {
            case ParamClass::Int:
                if (SetFirstOfSameClass<TParamInt>(dest, *from, index)) return;
                break;
            case ParamClass::Float:
                if (SetFirstOfSameClass<TParamFloat>(dest, *from, index)) return;
                break;
            case ParamClass::Flag:
                if (SetFirstOfSameClass<TParamFlag>(dest, *from, index)) return;
                break;
            case ParamClass::Str:
                if (SetFirstOfSameClass<TParamStr>(dest, *from, index)) return;
                break;
            default:
                break;
        }
    }
    // Reached for differing classes, a reference as dest and missing elements. A real 2.9 put into
    // an integer arrives as 2.
    SetScalarAs(dest, dest.GetValueType(), src);
}

void SetScalarAs(TCustomParam& dest, uint8_t type, const TCustomParam& src) {
    // type is the kind in which src is read, and dest then converts from it, so the choice
    // matters: a real 7.9 goes into an integer as 7 with PT_INT but as 0 with PT_STR, since "7.9"
    // is no integer text.
    switch (type) {
        case PT_INT:
            dest.SetAsInt(src.GetAsInt());
            break;
        case PT_FLOAT:
            dest.SetAsFloat(src.GetAsFloat());
            break;
        case PT_BOOL:
            dest.SetAsBool(src.GetAsBool());
            break;
        case PT_STR:
            dest.SetAsStr(src.GetAsStr());
            break;
        default:
            break;
    }
}

}  // namespace kavo
