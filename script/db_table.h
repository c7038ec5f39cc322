#pragma once
// The in-game table: typed fields and fixed-width records, one of them current. A record is one block
// of the record width (fields one after the other: int 4 bytes, real 10, flag 1, text its maximum
// length + 1, zero-terminated), so that records of the same layout copy with one block move. The
// records lie in one buffer; a record's address is good only until the next change of the record list.
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/int_list.h"
#include "files/stream_io.h"

namespace kavo {

class TCustomParam;
class TDBTable;

// Field types as the script gives them.
inline constexpr uint8_t kDBFieldInt = 1;
inline constexpr uint8_t kDBFieldReal = 2;
inline constexpr uint8_t kDBFieldFlag = 3;
inline constexpr uint8_t kDBFieldText = 4;

// The widest record a table takes and the most bytes its records may hold together: past them a field
// or a record is refused, never wrapped.
inline constexpr int64_t kMaxDBRecordWidth = int64_t{1} << 20;
inline constexpr int64_t kMaxDBTableBytes = int64_t{1} << 28;

struct TDBField {
    std::string name;
    int32_t size = 0;  // bytes in every record
    uint8_t type = 0;
};

class TDBFieldList {
public:
    explicit TDBFieldList(TDBTable* table) : table_(table) {}

    // The index of the new field, or −1 for a type outside 1 to 4, a text size below 0, or a field that
    // would make the record wider than kMaxDBRecordWidth or the table's records larger than its limit. The table is told first, so that its records grow.
    int AddField(std::string_view name, uint8_t type, int64_t size);
    int Count() const { return static_cast<int>(fields_.size()); }
    const TDBField& GetField(int index) const { return fields_[static_cast<size_t>(index)]; }
    int32_t GetFieldOffset(int index) const { return offsets_[static_cast<size_t>(index)]; }
    // The first field whose name equals name with the letters a to z folded; −1 when none.
    int IndexOfField(std::string_view name) const;
    int32_t RecordWidth() const { return width_; }
    // Clears, then adds every field of other in order (the table told of each).
    void Assign(const TDBFieldList& other);
    // Same count and, at every position, the same name (exact), type and size.
    bool SameLayout(const TDBFieldList& other) const;
    void Clear();

private:
    TDBTable* table_;
    std::vector<TDBField> fields_;
    std::vector<int32_t> offsets_;
    int32_t width_ = 0;
};

// One table of the table manager: its name and kind (0 game table, 1 status table), fields and
// records. The getters and setters by record and field answer false for an index outside the records
// or the fields; those by name work on the current record.
class TDBTable {
public:
    // byteLimit: the most bytes the records may hold together.
    TDBTable(std::string name, uint8_t kind, int64_t byteLimit = kMaxDBTableBytes)
        : name_(std::move(name)), kind_(kind), byteLimit_(byteLimit) {}
    TDBTable(const TDBTable&) = delete;
    TDBTable& operator=(const TDBTable&) = delete;

    const std::string& Name() const { return name_; }
    uint8_t Kind() const { return kind_; }
    TDBFieldList& Fields() { return fields_; }
    const TDBFieldList& Fields() const { return fields_; }

    int32_t GetRecordCount() const { return count_; }
    int32_t GetRecNo() const { return current_; }
    // The block of record i, which must exist; good until the record list changes.
    uint8_t* GetRecord(int32_t i) { return records_.data() + static_cast<size_t>(i) * Width(); }
    const uint8_t* GetRecord(int32_t i) const { return records_.data() + static_cast<size_t>(i) * Width(); }

    // Whether a field of size bytes keeps the record and the table within their limits.
    bool CanAddField(int64_t size) const;
    // Every record grows by size zero bytes at its end.
    void FieldAdded(int32_t size);
    // The records stay, without bytes.
    void FieldsCleared();
    // A zero-filled record at the end, made current; false when the records would pass the byte limit
    // (a record of no bytes counting as one).
    bool Append();
    // Always false; the record after the deleted one becomes current, else the new last one.
    bool DeleteCurrent();
    bool First();
    bool Last();
    bool Next();
    bool Prior();
    // False for an index at or past the count; a negative index leaves no current record.
    bool SetRecNo(int32_t index);
    // Appends a record and copies record index of source (of the same layout) into it; source may be
    // this table. False when the append fails.
    bool AppendCopy(const TDBTable& source, int32_t index);

    bool GetInt(int32_t record, int field, int32_t& value) const;
    bool SetInt(int32_t record, int field, int32_t value);
    bool GetFloat(int32_t record, int field, Extended& value) const;
    bool SetFloat(int32_t record, int field, Extended value);
    bool GetBool(int32_t record, int field, bool& value) const;
    bool SetBool(int32_t record, int field, bool value);
    bool GetStr(int32_t record, int field, std::string& value) const;
    bool SetStr(int32_t record, int field, std::string_view value);

    bool GetIntByName(std::string_view field, int32_t& value) const;
    bool SetIntByName(std::string_view field, int32_t value);
    bool GetFloatByName(std::string_view field, Extended& value) const;
    bool SetFloatByName(std::string_view field, Extended value);
    bool GetBoolByName(std::string_view field, bool& value) const;
    bool SetBoolByName(std::string_view field, bool value);
    bool GetStrByName(std::string_view field, std::string& value) const;
    bool SetStrByName(std::string_view field, std::string_view value);

    // Appends the indexes of the records whose key fields match (every record without names or
    // values). names and values are arrays; values' element type decides the comparison. A key name
    // that is no field ends the search, and so does the limit-th match.
    void Find(TIntList& list, const TCustomParam* names, const TCustomParam* values, bool ignoreCase,
              bool partial, int32_t limit = INT32_MAX) const;
    // Replaces fields and records by those of tab-separated lines: a header of "name type size"
    // cells, then one record per line. The answer is always false.
    bool LoadFromTsv(const std::vector<std::string>& lines);
    // Fields and records.
    void Clear();
    void ClearRecords();
    // Orders the records by the named key fields, each descending where its flag is true; the current
    // index stays.
    void Sort(const TCustomParam& names, const TCustomParam& descending);

private:
    size_t Width() const { return static_cast<size_t>(Fields().RecordWidth()); }
    bool Valid(int32_t record, int field) const {
        return record >= 0 && record < count_ && field >= 0 && field < Fields().Count();
    }
    uint8_t* FieldAt(int32_t record, int field) { return GetRecord(record) + Fields().GetFieldOffset(field); }
    const uint8_t* FieldAt(int32_t record, int field) const {
        return GetRecord(record) + Fields().GetFieldOffset(field);
    }
    void StoreText(int32_t record, int field, std::string_view text);
    // Find with one exact key of a text field, text holding no zero byte.
    void FindStoredText(TIntList& list, int field, std::string_view text, int32_t limit) const;

    std::string name_;
    uint8_t kind_;
    int64_t byteLimit_;
    TDBFieldList fields_{this};
    std::vector<uint8_t> records_;
    int32_t count_ = 0;
    int32_t current_ = -1;
};

}  // namespace kavo
