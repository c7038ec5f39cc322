/*
 * Stores table records as packed bytes and converts between those bytes and typed values. A field
 * list gives each field its offset and size, and tells the owning table before its own width
 * changes, so the table can re-lay its records from the old width to the new one. Getters and
 * setters check the indexes, find the field's bytes through the offset, and convert by the field's
 * type. Search, sort and loading from tab-separated lines build on that layout and those
 * conversions. Record count, current index and buffer change together in the record methods, and
 * pointers into the buffer do not survive a change of it.
 */
#include "script/db_table.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <numeric>

#include "files/jstring.h"
#include "files/sjis_case.h"
#include "files/tab_strings.h"
#include "script/number_text.h"
#include "script/param_value.h"

namespace kavo {
namespace {

// The ten bytes are a 64-bit mantissa plus 16 bits of sign and exponent. On a platform whose long
// double has another mantissa, copying ten bytes would cut or misread the number, so the build
// stops here instead.
static_assert(LDBL_MANT_DIG == 64, "reals are stored as the 10 bytes of an 80-bit extended real");
constexpr int32_t kRealSize = 10;
constexpr int32_t kDefaultTsvTextSize = 80;
constexpr std::string_view kTrue = "TRUE";
constexpr std::string_view kFalse = "FALSE";

// Turns a requested size into the bytes a field takes in each record. Only text uses size, with
// one byte added for the terminating zero: 80 becomes 81. AddField has bounded a text size before
// the call, so the narrowing to 32 bits loses nothing.
int32_t StoredSize(uint8_t type, int64_t size) {
    switch (type) {
        case kDBFieldInt:
            return 4;
        case kDBFieldReal:
            return kRealSize;
        case kDBFieldFlag:
            return 1;
        default:
            return static_cast<int32_t>(size + 1);
    }
}

// Copied bytewise because fields are packed without alignment: an int that follows a lone flag
// field starts at offset 1, where reading through an int32_t pointer would be undefined.
int32_t LoadInt(const uint8_t* p) {
    int32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

void StoreInt(uint8_t* p, int32_t value) {
    std::memcpy(p, &value, sizeof value);
}

// The ten stored bytes hold the whole number; what the in-memory type has beyond them is padding
// and is not kept in the record.
Extended LoadReal(const uint8_t* p) {
    Extended value = 0;
    std::memcpy(&value, p, kRealSize);
    return value;
}

void StoreReal(uint8_t* p, Extended value) {
    std::memcpy(p, &value, kRealSize);
}

// Rounded to the nearest integer, halves to even, keeping the low 32 bits; 0 for a value that does
// not fit in 64 bits.
int32_t RoundToInt(Extended value) {
    // nearbyint follows the current rounding mode, by default to nearest with halves to even: 2.5
    // gives 2 and 3.5 gives 4.
    const Extended rounded = std::nearbyint(value);
    // Written as a negated "less than" so that a NaN, for which every ordered comparison is false,
    // also ends here with 0. Without the test the cast to int64_t would be undefined for such
    // values.
    if (!(std::fabs(rounded) < 0x1p63L)) return 0;
    // Going through uint32_t drops the high half: 4294967297 (2^32 + 1) becomes 1.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(rounded)));
}

// The view ends at the first zero byte, or at the field's end if there is none, so it cannot run
// into the next field. It points into the record itself and is good only as long as the record's
// address is.
std::string_view StoredText(const uint8_t* p, int32_t size) {
    const auto* end = static_cast<const uint8_t*>(std::memchr(p, 0, static_cast<size_t>(size)));
    return {reinterpret_cast<const char*>(p), end ? static_cast<size_t>(end - p) : static_cast<size_t>(size)};
}

// StoredText(p, size) == key for a key without a zero byte, without looking for the terminator first.
bool StoredTextEquals(const uint8_t* p, int32_t size, std::string_view key) {
    // The length test comes first so that memcmp stays inside the field. After equal leading bytes
    // the stored text must also end there: key "ab" does not equal stored "abc", since the byte at
    // index 2 is 'c' and not zero.
    const size_t n = key.size();
    if (n > static_cast<size_t>(size)) return false;
    return std::memcmp(p, key.data(), n) == 0 && (n == static_cast<size_t>(size) || p[n] == 0);
}

// Reals in a total order: no number below every number, then a NaN.
int CompareReal(Extended a, Extended b) {
    // With one NaN the difference is 1 or −1 and puts the NaN last; with two it is 0. Plain <
    // would call a NaN equal to every number, which breaks the strict weak ordering std::sort
    // requires.
    const bool aNan = std::isnan(a), bNan = std::isnan(b);
    if (aNan || bNan) return static_cast<int>(aNan) - static_cast<int>(bNan);
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

// --- TDBFieldList

int TDBFieldList::AddField(std::string_view name, uint8_t type, int64_t size) {
    // Refusals come before any change, so a failed call leaves fields and records as they were.
    // Names are not compared with the existing ones: a duplicate is accepted, and a lookup by name
    // then reaches the first of them.
    if (type < kDBFieldInt || type > kDBFieldText) return -1;
    if (type == kDBFieldText && (size < 0 || size >= kMaxDBRecordWidth)) return -1;
    const int32_t stored = StoredSize(type, size);
    // The table must widen its records before width_ grows, because FieldAdded takes the old
    // record width from this list. A list without a table has no records to bound, so it checks
    // the record width alone.
    if (table_ != nullptr) {
        if (!table_->CanAddField(stored)) return -1;
        table_->FieldAdded(stored);
    } else if (int64_t{width_} + stored > kMaxDBRecordWidth) {
        return -1;
    }
    // A field starts where the record ended so far. An int, a flag and a text of at most 20 bytes
    // get offsets 0, 4 and 5, and the width becomes 4 + 1 + 21 = 26.
    fields_.push_back({std::string(name), stored, type});
    offsets_.push_back(width_);
    width_ += stored;
    return Count() - 1;
}

int TDBFieldList::IndexOfField(std::string_view name) const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (SameTextCp932(fields_[i].name, name)) return static_cast<int>(i);
    return -1;
}

void TDBFieldList::Assign(const TDBFieldList& other) {
    // Clearing first would empty the source when a list is assigned to itself.
    if (&other == this) return;
    Clear();
    // A text field's size already counts its terminator, which AddField adds again, so one is
    // taken off: stored 81 is passed as 80 and becomes 81 once more.
    for (const TDBField& field : other.fields_)
        AddField(field.name, field.type, field.type == kDBFieldText ? field.size - 1 : field.size);
}

bool TDBFieldList::SameLayout(const TDBFieldList& other) const {
    if (fields_.size() != other.fields_.size()) return false;
    // Offsets need no comparison: they are sums of the preceding sizes, so equal sizes in the same
    // order give equal offsets. Records of two such lists can therefore be copied as whole blocks.
    for (size_t i = 0; i < fields_.size(); ++i) {
        const TDBField& a = fields_[i];
        const TDBField& b = other.fields_[i];
        if (a.name != b.name || a.type != b.type || a.size != b.size) return false;
    }
    return true;
}

void TDBFieldList::Clear() {
    fields_.clear();
    offsets_.clear();
    width_ = 0;
    // The table drops its bytes but keeps its record count. Fields added later give those records
    // zero-filled bytes again through FieldAdded.
    if (table_ != nullptr) table_->FieldsCleared();
}

// --- TDBTable: records

bool TDBTable::CanAddField(int64_t size) const {
    // Computed in 64 bits, since the width times the record count can exceed 32 bits before it is
    // compared with the limit.
    const int64_t width = int64_t{Fields().RecordWidth()} + size;
    return width <= kMaxDBRecordWidth && width * count_ <= byteLimit_;
}

// Called while the field list still reports the old width. Wider records start at other addresses,
// so each one is copied to its new place in a zeroed buffer; the tail left at zero is the new
// field, which reads as 0, FALSE or an empty text.
void TDBTable::FieldAdded(int32_t size) {
    const size_t oldWidth = Width();
    const size_t newWidth = oldWidth + static_cast<size_t>(size);
    std::vector<uint8_t> grown(static_cast<size_t>(count_) * newWidth, 0);
    for (int32_t r = 0; r < count_; ++r)
        std::memcpy(grown.data() + static_cast<size_t>(r) * newWidth,
                    records_.data() + static_cast<size_t>(r) * oldWidth, oldWidth);
    records_.swap(grown);
}

void TDBTable::FieldsCleared() {
    records_.clear();
}

// May move the whole buffer, so record pointers taken earlier are void afterwards. On refusal the
// count and the current record stay as they were.
bool TDBTable::Append() {
    // A record costs at least a byte, so that a table without fields cannot count without end.
    const int64_t width = std::max<int64_t>(Fields().RecordWidth(), 1);
    if ((int64_t{count_} + 1) * width > byteLimit_) return false;
    records_.resize(records_.size() + Width(), 0);
    current_ = count_++;
    return true;
}

// Closes the gap by moving the later records down one place. With three records and the last one
// current, the count falls to 2 and the current index to 1; deleting the sole record leaves −1,
// the mark for no current record.
bool TDBTable::DeleteCurrent() {
    if (current_ < 0) return false;
    const auto at = records_.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(current_) * Width());
    records_.erase(at, at + static_cast<ptrdiff_t>(Width()));
    --count_;
    if (current_ >= count_) current_ = count_ - 1;
    return false;
}

bool TDBTable::First() {
    if (count_ == 0) return false;
    current_ = 0;
    return true;
}

bool TDBTable::Last() {
    if (count_ == 0) return false;
    current_ = count_ - 1;
    return true;
}

// A refused move leaves the current record where it is. Without a current record (−1) this does
// not step to the first one; First, Last or SetRecNo has to choose a record.
bool TDBTable::Next() {
    if (current_ < 0 || current_ >= count_ - 1) return false;
    ++current_;
    return true;
}

bool TDBTable::Prior() {
    if (current_ <= 0) return false;
    --current_;
    return true;
}

// Only the upper end is refused. Any negative index is stored as −1, so the rest of the class has
// a single value for no current record.
bool TDBTable::SetRecNo(int32_t index) {
    if (index >= 0 && index >= count_) return false;
    current_ = index < 0 ? -1 : index;
    return true;
}

// Compares widths, not field types, so callers must make sure the layouts agree. The index is
// checked against the count before the append: when source is this table, it cannot name the
// record about to be added.
bool TDBTable::AppendCopy(const TDBTable& source, int32_t index) {
    if (index < 0 || index >= source.count_ || source.Width() != Width()) return false;
    if (!Append()) return false;
    // Both addresses are taken after the append, which may have moved this table's records.
    if (Width() > 0) std::memcpy(GetRecord(count_ - 1), source.GetRecord(index), Width());
    return true;
}

// Clearing the fields releases the record bytes but not the count, so the records are reset as
// well. Name, kind and byte limit stay.
void TDBTable::Clear() {
    Fields().Clear();
    ClearRecords();
}

void TDBTable::ClearRecords() {
    records_.clear();
    // clear() keeps the capacity; this asks the vector to give the memory back too.
    records_.shrink_to_fit();
    count_ = 0;
    current_ = -1;
}

// --- TDBTable: typed access

void TDBTable::StoreText(int32_t record, int field, std::string_view text) {
    const int32_t size = Fields().GetField(field).size;
    uint8_t* p = FieldAt(record, field);
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(p, text.data(), n);
    std::memset(p + n, 0, static_cast<size_t>(size) - n);
}

// Any field can be read as an integer: a real is rounded by RoundToInt, a flag gives 1 or 0, and a
// text is parsed. When the indexes are invalid, value is left untouched, so callers can preset a
// default.
bool TDBTable::GetInt(int32_t record, int field, int32_t& value) const {
    if (!Valid(record, field)) return false;
    const uint8_t* p = FieldAt(record, field);
    const TDBField& f = Fields().GetField(field);
    switch (f.type) {
        case kDBFieldInt:
            value = LoadInt(p);
            break;
        case kDBFieldReal:
            value = RoundToInt(LoadReal(p));
            break;
        case kDBFieldFlag:
            value = *p != 0 ? 1 : 0;
            break;
        default:
            value = TextToIntOrZero(StoredText(p, f.size));
            break;
    }
    return true;
}

// The value takes the field's type, not the other way round: any nonzero number sets a flag to 1,
// and a text field receives the number's text, cut by StoreText if the field is too short.
bool TDBTable::SetInt(int32_t record, int field, int32_t value) {
    if (!Valid(record, field)) return false;
    uint8_t* p = FieldAt(record, field);
    switch (Fields().GetField(field).type) {
        case kDBFieldInt:
            StoreInt(p, value);
            break;
        case kDBFieldReal:
            StoreReal(p, value);
            break;
        case kDBFieldFlag:
            *p = value != 0 ? 1 : 0;
            break;
        default:
            StoreText(record, field, IntToText(value));
            break;
    }
    return true;
}

// An int field passes through without loss, since the 64-bit mantissa holds every 32-bit integer
// exactly.
bool TDBTable::GetFloat(int32_t record, int field, Extended& value) const {
    if (!Valid(record, field)) return false;
    const uint8_t* p = FieldAt(record, field);
    const TDBField& f = Fields().GetField(field);
    switch (f.type) {
        case kDBFieldInt:
            value = LoadInt(p);
            break;
        case kDBFieldReal:
            value = LoadReal(p);
            break;
        case kDBFieldFlag:
            value = *p != 0 ? 1 : 0;
            break;
        default:
            value = TextToRealOrZero(StoredText(p, f.size));
            break;
    }
    return true;
}

// An int field gets the rounded value, so 2.5 is stored as 2 and a NaN as 0. In a flag field a NaN
// counts as nonzero and sets 1.
bool TDBTable::SetFloat(int32_t record, int field, Extended value) {
    if (!Valid(record, field)) return false;
    uint8_t* p = FieldAt(record, field);
    switch (Fields().GetField(field).type) {
        case kDBFieldInt:
            StoreInt(p, RoundToInt(value));
            break;
        case kDBFieldReal:
            StoreReal(p, value);
            break;
        case kDBFieldFlag:
            *p = value != 0 ? 1 : 0;
            break;
        default:
            StoreText(record, field, RealToText(value));
            break;
    }
    return true;
}

// A text field is true only when it holds exactly TRUE in capitals; "true" and "1" read as false.
// Numeric fields are true when they differ from zero.
bool TDBTable::GetBool(int32_t record, int field, bool& value) const {
    if (!Valid(record, field)) return false;
    const uint8_t* p = FieldAt(record, field);
    const TDBField& f = Fields().GetField(field);
    switch (f.type) {
        case kDBFieldInt:
            value = LoadInt(p) != 0;
            break;
        case kDBFieldReal:
            value = LoadReal(p) != 0;
            break;
        case kDBFieldFlag:
            value = *p != 0;
            break;
        default:
            value = StoredText(p, f.size) == kTrue;
            break;
    }
    return true;
}

// Text fields get the words GetBool and GetStr use. TRUE reads back as true only from a field with
// a maximum length of at least 4.
bool TDBTable::SetBool(int32_t record, int field, bool value) {
    if (!Valid(record, field)) return false;
    uint8_t* p = FieldAt(record, field);
    switch (Fields().GetField(field).type) {
        case kDBFieldInt:
            StoreInt(p, value ? 1 : 0);
            break;
        case kDBFieldReal:
            StoreReal(p, value ? 1 : 0);
            break;
        case kDBFieldFlag:
            *p = value ? 1 : 0;
            break;
        default:
            StoreText(record, field, value ? kTrue : kFalse);
            break;
    }
    return true;
}

// Copies the text out, so the result stays good after the records move, unlike the view from
// StoredText.
bool TDBTable::GetStr(int32_t record, int field, std::string& value) const {
    if (!Valid(record, field)) return false;
    const uint8_t* p = FieldAt(record, field);
    const TDBField& f = Fields().GetField(field);
    switch (f.type) {
        case kDBFieldInt:
            value = IntToText(LoadInt(p));
            break;
        case kDBFieldReal:
            value = RealToText(LoadReal(p));
            break;
        case kDBFieldFlag:
            value = *p != 0 ? kTrue : kFalse;
            break;
        default:
            value = StoredText(p, f.size);
            break;
    }
    return true;
}

// Also how the loader fills each cell. A flag is set by the exact word TRUE, and every other text,
// including the empty one, clears it.
bool TDBTable::SetStr(int32_t record, int field, std::string_view value) {
    if (!Valid(record, field)) return false;
    uint8_t* p = FieldAt(record, field);
    switch (Fields().GetField(field).type) {
        case kDBFieldInt:
            StoreInt(p, TextToIntOrZero(value));
            break;
        case kDBFieldReal:
            StoreReal(p, TextToRealOrZero(value));
            break;
        case kDBFieldFlag:
            *p = value == kTrue ? 1 : 0;
            break;
        default:
            StoreText(record, field, value);
            break;
    }
    return true;
}

// The by-name accessors need no checks of their own: without a current record the record index is
// −1, for an unknown name the field index is −1, and the indexed method refuses both. The name is
// looked up again on each call, so a loop over many records is cheaper with the index.
bool TDBTable::GetIntByName(std::string_view field, int32_t& value) const {
    return GetInt(current_, Fields().IndexOfField(field), value);
}
bool TDBTable::SetIntByName(std::string_view field, int32_t value) {
    return SetInt(current_, Fields().IndexOfField(field), value);
}
bool TDBTable::GetFloatByName(std::string_view field, Extended& value) const {
    return GetFloat(current_, Fields().IndexOfField(field), value);
}
bool TDBTable::SetFloatByName(std::string_view field, Extended value) {
    return SetFloat(current_, Fields().IndexOfField(field), value);
}
bool TDBTable::GetBoolByName(std::string_view field, bool& value) const {
    return GetBool(current_, Fields().IndexOfField(field), value);
}
bool TDBTable::SetBoolByName(std::string_view field, bool value) {
    return SetBool(current_, Fields().IndexOfField(field), value);
}
bool TDBTable::GetStrByName(std::string_view field, std::string& value) const {
    return GetStr(current_, Fields().IndexOfField(field), value);
}
bool TDBTable::SetStrByName(std::string_view field, std::string_view value) {
    return SetStr(current_, Fields().IndexOfField(field), value);
}

// --- TDBTable: search, sort, load

void TDBTable::Find(TIntList& list, const TCustomParam* names, const TCustomParam* values, bool ignoreCase,
                    bool partial, int32_t limit) const {
    if (names == nullptr || values == nullptr) {
        for (int32_t r = 0; r < count_ && list.Count() < limit; ++r)
            list.Add(r);
        return;
    }
    struct Key {
        int field;
        int32_t intValue;
        Extended realValue;
        bool flagValue;
        std::string text;
        // No stored text holds a zero byte.
        bool textHasZero = false;
    };
    const uint8_t type = values->GetValueType();
    // Surplus names or values are ignored. If no pair is left, the loop below has no key to fail
    // on and every record matches.
    const int32_t keyCount = std::min(names->GetCount(), values->GetCount());
    std::vector<Key> keys;
    for (int32_t i = 0; i < keyCount; ++i) {
        Key key{Fields().IndexOfField(names->GetStrAt(i)), 0, 0, false, {}, false};
        // No record can pass a key that names no field.
        if (key.field < 0) return;
        switch (type) {
            case PT_INT:
                key.intValue = values->GetIntAt(i);
                break;
            case PT_FLOAT:
                key.realValue = values->GetFloatAt(i);
                break;
            case PT_BOOL:
                key.flagValue = values->GetBoolAt(i);
                break;
            default:
                key.text = values->GetStrAt(i);
                // The key is folded once here, as it is the same for every record. A whole-text
                // comparison without case does its folding in SameTextCp932 instead.
                if (partial && ignoreCase) key.text = UpperCaseCp932(key.text);
                key.textHasZero = key.text.find('\0') != std::string::npos;
                break;
        }
        keys.push_back(std::move(key));
    }
    // The fast path needs a text field, whose bytes can be compared as stored; other field types
    // have to be converted for each record.
    if (keys.size() == 1 && type == PT_STR && !partial && !ignoreCase &&
        Fields().GetField(keys[0].field).type == kDBFieldText) {
        const Key& key = keys[0];
        if (!key.textHasZero) FindStoredText(list, key.field, key.text, limit);
        return;
    }
    for (int32_t r = 0; r < count_; ++r) {
        bool match = true;
        for (const Key& key : keys) {
            const TDBField& f = Fields().GetField(key.field);
            switch (type) {
                case PT_INT: {
                    int32_t value = 0;
                    GetInt(r, key.field, value);
                    // The field is converted to the key's type, not the reverse: key 2 matches a
                    // real field holding 2.5, because GetInt rounds that to 2.
                    match = value == key.intValue;
                    break;
                }
                case PT_FLOAT: {
                    Extended value = 0;
                    GetFloat(r, key.field, value);
                    // Exact equality without tolerance; a NaN key matches no record.
                    match = value == key.realValue;
                    break;
                }
                case PT_BOOL: {
                    bool value = false;
                    GetBool(r, key.field, value);
                    match = value == key.flagValue;
                    break;
                }
                default: {
                    if (f.type == kDBFieldText && !partial && !ignoreCase) {
                        match = !key.textHasZero && StoredTextEquals(FieldAt(r, key.field), f.size, key.text);
                        break;
                    }
                    // Declared outside the branches because text may be a view into it and is read
                    // after them.
                    std::string converted;
                    std::string_view text;
                    if (f.type == kDBFieldText) {
                        text = StoredText(FieldAt(r, key.field), f.size);
                    } else {
                        GetStr(r, key.field, converted);
                        text = converted;
                    }
                    if (partial) {
                        // The field's text is looked for inside the key's.
                        if (ignoreCase) {
                            match = key.text.find(UpperCaseCp932(text)) != std::string::npos;
                        } else {
                            // Key "red apple" matches a field holding "apple", while key "app"
                            // does not. An empty field is found in every key and so matches.
                            match = std::string_view(key.text).find(text) != std::string_view::npos;
                        }
                    } else {
                        match = ignoreCase ? SameTextCp932(text, key.text) : text == key.text;
                    }
                    break;
                }
            }
            if (!match) break;
        }
        if (!match) continue;
        list.Add(r);
        // The limit is compared with the whole list, so entries it held before the call count
        // towards it.
        if (list.Count() >= limit) return;
    }
}

// The search's commonest form, one exact text, in one pass down the field: eight bytes compared at
// once where the text has them, before the rest.
void TDBTable::FindStoredText(TIntList& list, int field, std::string_view text, int32_t limit) const {
    const size_t size = static_cast<size_t>(Fields().GetField(field).size);
    const size_t n = text.size();
    // A key longer than the field cannot match. This also keeps the reads below inside the field:
    // with at least 8 bytes in the key, the field has at least 8 too.
    if (n > size || count_ == 0) return;
    const size_t width = Width();
    const uint8_t* p = records_.data() + Fields().GetFieldOffset(field);
    if (n < 8) {
        for (int32_t r = 0; r < count_; ++r, p += width) {
            if (!StoredTextEquals(p, static_cast<int32_t>(size), text)) continue;
            list.Add(r);
            if (list.Count() >= limit) return;
        }
        return;
    }
    // Equal 8-byte blocks give equal integers whatever the byte order, so one comparison rejects
    // most differing records before memcmp is called. As in StoredTextEquals, the byte after the
    // key must be zero if the field goes on.
    uint64_t head = 0;
    std::memcpy(&head, text.data(), 8);
    for (int32_t r = 0; r < count_; ++r, p += width) {
        uint64_t stored = 0;
        std::memcpy(&stored, p, 8);
        if (stored != head || std::memcmp(p + 8, text.data() + 8, n - 8) != 0 || (n < size && p[n] != 0))
            continue;
        list.Add(r);
        if (list.Count() >= limit) return;
    }
}

void TDBTable::Sort(const TCustomParam& names, const TCustomParam& descending) {
    struct Key {
        int32_t offset;
        int32_t size;
        uint8_t type;
        bool descending;
    };
    std::vector<Key> keys;
    const int32_t keyCount = std::min(names.GetCount(), descending.GetCount());
    for (int32_t i = 0; i < keyCount; ++i) {
        const int field = Fields().IndexOfField(names.GetStrAt(i));
        // An unknown name is skipped and the remaining keys still sort, unlike in Find, where it
        // ends the search.
        if (field < 0) continue;
        const TDBField& f = Fields().GetField(field);
        keys.push_back({Fields().GetFieldOffset(field), f.size, f.type, descending.GetBoolAt(i)});
    }
    if (keys.empty() || count_ < 2) return;
    const uint8_t* base = records_.data();
    const size_t width = Width();
    // Compares records by index while the buffer stays still; no record moves until the order is
    // complete. The first differing key decides, and full equality answers false, as a strict
    // ordering must.
    auto compare = [&](int32_t a, int32_t b) {
        const uint8_t* ra = base + static_cast<size_t>(a) * width;
        const uint8_t* rb = base + static_cast<size_t>(b) * width;
        for (const Key& key : keys) {
            const uint8_t* pa = ra + key.offset;
            const uint8_t* pb = rb + key.offset;
            int order;
            switch (key.type) {
                case kDBFieldInt: {
                    const int32_t x = LoadInt(pa), y = LoadInt(pb);
                    order = x < y ? -1 : (x > y ? 1 : 0);
                    break;
                }
                case kDBFieldReal:
                    order = CompareReal(LoadReal(pa), LoadReal(pb));
                    break;
                case kDBFieldFlag:
                    order = static_cast<int>(*pa != 0) - static_cast<int>(*pb != 0);
                    break;
                default:
                    // Compares bytes as unsigned values, without folding case, so "Z" comes before
                    // "a".
                    order = StoredText(pa, key.size).compare(StoredText(pb, key.size));
                    break;
            }
            if (order != 0) return key.descending ? order > 0 : order < 0;
        }
        return false;
    };
    // After sorting, order[i] is the old index of the record that belongs at position i.
    std::vector<int32_t> order(static_cast<size_t>(count_));
    // Each key takes 32 bits, so two fill the 64-bit number; a third would push the first out at
    // the top.
    const bool packable = keys.size() <= 2 && std::all_of(keys.begin(), keys.end(), [](const Key& key) {
                              return key.type == kDBFieldInt || key.type == kDBFieldFlag;
                          });
    if (packable) {
        // One or two integer or flag keys: each record's order in one number read once, rather than its
        // fields at every comparison. The same sort from the same start with comparisons answering
        // alike puts equal records where the comparison of fields would.
        struct TPacked {
            uint64_t key;
            int32_t index;
        };
        std::vector<TPacked> packed(order.size());
        for (int32_t r = 0; r < count_; ++r) {
            const uint8_t* record = base + static_cast<size_t>(r) * width;
            uint64_t packedKey = 0;
            for (const Key& key : keys) {
                const uint8_t* p = record + key.offset;
                // Signed order as unsigned; a descending key in reverse.
                uint32_t part = key.type == kDBFieldInt ? static_cast<uint32_t>(LoadInt(p)) ^ 0x80000000u
                                                        : static_cast<uint32_t>(*p != 0);
                if (key.descending) part = ~part;
                // The earlier key lands in the high half and so outweighs the later one. Flipping
                // the sign bit maps −1 to 0x7FFFFFFF and 0 to 0x80000000, keeping −1 below 0;
                // inverted for a descending key, they become 0x80000000 and 0x7FFFFFFF, and 0
                // comes first.
                packedKey = packedKey << 32 | part;
            }
            packed[static_cast<size_t>(r)] = {packedKey, r};
        }
        std::sort(packed.begin(), packed.end(),
                  [](const TPacked& a, const TPacked& b) { return a.key < b.key; });
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = packed[i].index;
    } else {
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), compare);
    }
    // The records move in place, cycle by cycle, through one spare record: a second buffer of the whole
    // table would cost more to make than the moves.
    std::vector<uint8_t> spare(width);
    uint8_t* records = records_.data();
    std::vector<bool> placed(order.size());
    // Each round follows one cycle. With records A B C and order 2, 0, 1: A goes to the spare, C
    // moves to place 0, B to place 2, and the spare A to place 1, giving C A B.
    for (size_t start = 0; start < order.size(); ++start) {
        if (placed[start] || static_cast<size_t>(order[start]) == start) continue;
        std::memcpy(spare.data(), records + start * width, width);
        size_t to = start;
        for (;;) {
            placed[to] = true;
            const auto from = static_cast<size_t>(order[to]);
            // The record that belongs here is the one the cycle began with; its place is already
            // overwritten, so it has to come from the spare.
            if (from == start) break;
            std::memcpy(records + to * width, records + from * width, width);
            to = from;
        }
        std::memcpy(records + to * width, spare.data(), width);
    }
}

// The old content is gone even if the header turns out bad. Because the answer is the same in
// every case, a caller can tell the outcome only from the fields and records left in the table.
bool TDBTable::LoadFromTsv(const std::vector<std::string>& lines) {
    Clear();
    if (lines.empty()) return false;
    TTabStrings cells;
    cells.Split(lines[0]);
    for (const std::string& cell : cells.Fields()) {
        std::string rest = cell;
        const std::string name(TrimControls(CutToken(rest, " ")));
        rest = std::string(TrimControls(rest));
        int field = -1;
        if (!name.empty()) {
            const std::string token = CutToken(rest, " ");
            const std::string_view word = TrimControls(token);
            // A missing or unknown type word makes a text field. The size matters for text alone:
            // "hp int" falls back to 80, which StoredSize ignores in favour of 4 bytes.
            const uint8_t type = word == "int" ? kDBFieldInt
                                 : word == "float" ? kDBFieldReal
                                 : word == "bool"  ? kDBFieldFlag
                                                   : kDBFieldText;
            int32_t size = kDefaultTsvTextSize;
            if (!TryTextToInt(TrimControls(rest), size)) size = kDefaultTsvTextSize;
            field = Fields().AddField(name, type, size);
        }
        // An empty name or a field AddField refuses discards the columns accepted so far, so no
        // table with part of its header remains.
        if (field < 0) {
            Fields().Clear();
            return false;
        }
    }
    const int fieldCount = Fields().Count();
    // Room for every line at once, rather than the records copied at each growth of the buffer.
    const int64_t most = byteLimit_ / std::max<int64_t>(Fields().RecordWidth(), 1);
    records_.reserve(static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(lines.size()) - 1, most)) *
                     Width());
    // Each line is read where it lies, its cells cut at the tabs; only a line with a backslash is copied
    // to undo its escapes.
    std::string unescaped;
    for (size_t l = 1; l < lines.size(); ++l) {
        // An empty line makes no record, so record numbers can lag behind line numbers.
        if (lines[l].empty()) continue;
        std::string_view line = lines[l];
        if (line.find('\\') != std::string_view::npos) {
            unescaped = UnescapeText(line);
            line = unescaped;
        }
        // At the byte limit loading stops, and the records read so far stay.
        if (!Append()) break;
        // Append has made the new record current, so current_ is the row to fill. With three
        // fields and two cells in the line, the third keeps its zero bytes; cells beyond the last
        // field are ignored.
        for (int i = 0; i < fieldCount; ++i) {
            const size_t tab = line.find('\t');
            SetStr(current_, i, line.substr(0, tab));
            if (tab == std::string_view::npos) break;
            line.remove_prefix(tab + 1);
        }
    }
    return false;
}

}  // namespace kavo
