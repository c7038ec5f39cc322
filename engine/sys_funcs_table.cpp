// The in-game table functions over the one table manager. Field types come from the script as 1 int,
// 2 real, 3 flag, 4 text; key searches take a name array and a value array.
#include <string>

#include "engine/project_text_file.h"
#include "engine/sys_func_man.h"
#include "files/text_lines.h"
#include "script/db_manager.h"

namespace kavo {
namespace {

// Asked for anew by each function, so that no table pointer is kept from one script call to the
// next. The result is null when no table is active.
TDBTable* Active() {
    return DBManager().GetActiveTable();
}

// The active table when it has a current record.
TDBTable* ActiveWithRecord() {
    TDBTable* table = Active();
    // Record numbers start at 0, so 0 is a real record and a negative number means that no record
    // is current.
    return table != nullptr && table->GetRecNo() >= 0 ? table : nullptr;
}

// The key arrays of a search whose names stand at index first, or none when either is not given.
struct TKeys {
    // Both pointers are set or both are null. They point at operands of the running call, so the
    // keys must not be kept after it.
    const TCustomParam* names = nullptr;
    const TCustomParam* values = nullptr;
    bool ignoreCase = false;
    bool partial = false;
};

// Reads up to four operands in the order names, values, ignoreCase, partial. Locate starts at 0;
// CopyTable and InsertTable start at 1, because their operand 0 is a table name.
TKeys KeysAt(const TSysFuncCall& call, int first) {
    TKeys keys;
    // Testing for the values is enough: a name array given without them counts as no keys at all.
    if (call.Has(first + 1)) {
        keys.names = &call.Operand(first);
        keys.values = &call.Operand(first + 1);
    }
    keys.ignoreCase = call.Has(first + 2) && call.Flag(first + 2);
    keys.partial = call.Has(first + 3) && call.Flag(first + 3);
    return keys;
}

// The matching records, at most limit of them.
TIntList FindIn(const TDBTable& table, const TKeys& keys, int32_t limit = INT32_MAX) {
    TIntList records;
    // The result holds record numbers of this table, so the list makes sense only together with
    // it. With no keys the two null pointers are passed on.
    table.Find(records, keys.names, keys.values, keys.ignoreCase, keys.partial, limit);
    return records;
}

void CreateTable(const TSysFuncCall& call) {
    // The manager answers with a number that is negative on failure, so 0 is a success and must
    // not be read as false. A true second operand makes a status table, a false one a game table.
    call.SetFlag(DBManager().CreateTable(call.Str(0), call.Flag(1) ? kStatusTable : kGameTable) >= 0);
}

void SetActive(const TSysFuncCall& call) {
    call.SetFlag(DBManager().SetActiveTable(call.Str(0)));
}

// Adds a field to the active table. The flag stays false for no active table, an unknown type or a
// field that the table refuses.
void AddField(const TSysFuncCall& call) {
    call.SetFlag(false);
    TDBTable* table = Active();
    if (table == nullptr) return;
    const int32_t type = call.Int(1);
    // The range is tested on the full number, before it is narrowed to a byte; otherwise 257 would
    // pass as type 1.
    if (type < kDBFieldInt || type > kDBFieldText) return;
    const int64_t size = call.Has(2) ? call.Int(2) : 0;
    call.SetFlag(table->Fields().AddField(call.Str(0), static_cast<uint8_t>(type), size) >= 0);
}

void SetRecNo(const TSysFuncCall& call) {
    TDBTable* table = Active();
    // The operand is read only when there is an active table; a number that the table does not
    // accept gives false.
    call.SetFlag(table != nullptr && table->SetRecNo(call.Int(0)));
}

// Appends a record to the active table and fills its fields from the operands by position, operand
// 0 into field 0 and so on.
void Insert(const TSysFuncCall& call) {
    call.SetFlag(false);
    TDBTable* table = Active();
    if (table == nullptr || !table->Append()) return;
    // Append makes the new record the current one, so its number has to be read after that call.
    const int32_t record = table->GetRecNo();
    const int fields = table->Fields().Count();
    // The shorter side ends the loop. With five operands and three fields the last two operands
    // are ignored; with two operands the third field stays as Append left it.
    for (int i = 0; i < call.Count() && i < fields; ++i) {
        // The type of the operand picks the setter, not the type of the field, so a mismatch is
        // for the table to deal with.
        switch (call.Operand(i).GetValueType()) {
            case PT_INT:
                table->SetInt(record, i, call.Int(i));
                break;
            case PT_FLOAT:
                table->SetFloat(record, i, call.Real(i));
                break;
            case PT_BOOL:
                table->SetBool(record, i, call.Flag(i));
                break;
            default:
                table->SetStr(record, i, call.Str(i));
                break;
        }
    }
    // True says that the record was appended. The results of the single setters do not enter into
    // it.
    call.SetFlag(true);
}

void Delete(const TSysFuncCall& call) {
    if (TDBTable* table = ActiveWithRecord()) table->DeleteCurrent();
    call.SetFlag(false);
}

void GetInt(const TSysFuncCall& call) {
    // The value is set beforehand, so a script gets 0 when no table is active. The other three
    // readers by name do the same with 0, false and an empty text.
    int32_t value = 0;
    if (const TDBTable* table = Active()) table->GetIntByName(call.Str(0), value);
    call.SetInt(value);
}

void SetInt(const TSysFuncCall& call) {
    TDBTable* table = ActiveWithRecord();
    // The current record is required before the operands are read. The flag is false for no active
    // table, no current record or a write that the table refuses; the other three writers by name
    // follow the same pattern.
    call.SetFlag(table != nullptr && table->SetIntByName(call.Str(0), call.Int(1)));
}

void GetFloat(const TSysFuncCall& call) {
    Extended value = 0;
    if (const TDBTable* table = Active()) table->GetFloatByName(call.Str(0), value);
    call.SetReal(value);
}

void SetFloat(const TSysFuncCall& call) {
    TDBTable* table = ActiveWithRecord();
    call.SetFlag(table != nullptr && table->SetFloatByName(call.Str(0), call.Real(1)));
}

void GetBool(const TSysFuncCall& call) {
    bool value = false;
    if (const TDBTable* table = Active()) table->GetBoolByName(call.Str(0), value);
    call.SetFlag(value);
}

void SetBool(const TSysFuncCall& call) {
    TDBTable* table = ActiveWithRecord();
    call.SetFlag(table != nullptr && table->SetBoolByName(call.Str(0), call.Flag(1)));
}

void GetStr(const TSysFuncCall& call) {
    std::string value;
    if (const TDBTable* table = Active()) table->GetStrByName(call.Str(0), value);
    call.SetStr(value);
}

void SetStr(const TSysFuncCall& call) {
    TDBTable* table = ActiveWithRecord();
    call.SetFlag(table != nullptr && table->SetStrByName(call.Str(0), call.Str(1)));
}

void RecordCount(const TSysFuncCall& call) {
    const TDBTable* table = call.Has(0) ? DBManager().FindTable(call.Str(0)) : Active();
    // The -1 keeps a table that does not exist apart from one with no records, which gives 0.
    call.SetInt(table != nullptr ? table->GetRecordCount() : -1);
}

// Like the next three functions, this moves the position inside the active table, which the
// readers and writers by name then work on. The flag is false with no active table or when the
// move fails.
void FindFirst(const TSysFuncCall& call) {
    TDBTable* table = Active();
    call.SetFlag(table != nullptr && table->First());
}

void FindLast(const TSysFuncCall& call) {
    TDBTable* table = Active();
    call.SetFlag(table != nullptr && table->Last());
}

void FindNext(const TSysFuncCall& call) {
    TDBTable* table = Active();
    call.SetFlag(table != nullptr && table->Next());
}

void FindPrior(const TSysFuncCall& call) {
    TDBTable* table = Active();
    call.SetFlag(table != nullptr && table->Prior());
}

// Makes the first record that matches the keys the current one. When nothing matches, the current
// record stays where it was.
void Locate(const TSysFuncCall& call) {
    call.SetFlag(false);
    TDBTable* table = Active();
    if (table == nullptr) return;
    // A limit of 1 is enough, since only the first match is used.
    const TIntList found = FindIn(*table, KeysAt(call, 0), 1);
    if (found.Count() == 0) return;
    table->SetRecNo(found.GetItem(0));
    call.SetFlag(true);
}

void LoadTsvFile(const TSysFuncCall& call) {
    call.SetFlag(false);
    TDBTable* table = Active();
    if (table == nullptr) return;
    std::string text;
    // A file that cannot be read and one that is empty both end here, before the table is touched.
    if (!LoadProjectText(call.Str(0), text) || text.empty()) return;
    table->LoadFromTsv(SplitLines(text));
}

// The search and field of the direct functions: table, names, values, ignoreCase, partial, field.
bool LocateDirect(const TSysFuncCall& call, TDBRow& row) {
    // Operand 0 names the table, so the active table is not asked for. On success row holds the
    // table, record and field; on false it must not be used. Operand 6 is left to the callers: the
    // fallback when reading, the new value when writing.
    return DBManager().LocateRow(call.Str(0), &call.Operand(1), &call.Operand(2), call.Flag(3), call.Flag(4),
                                 call.Str(5), row);
}

void DirectGetInt(const TSysFuncCall& call) {
    TDBRow row;
    int32_t value = 0;
    // The order of the two tests matters, because row.table may be followed only after the search
    // has succeeded. The fallback serves both a failed search and a failed read.
    if (!LocateDirect(call, row) || !row.table->GetInt(row.record, row.field, value)) value = call.Int(6);
    call.SetInt(value);
}

void DirectSetInt(const TSysFuncCall& call) {
    TDBRow row;
    // The write happens only after a successful search, and the flag is true only if both worked.
    call.SetFlag(LocateDirect(call, row) && row.table->SetInt(row.record, row.field, call.Int(6)));
}

void DirectGetFloat(const TSysFuncCall& call) {
    TDBRow row;
    Extended value = 0;
    if (!LocateDirect(call, row) || !row.table->GetFloat(row.record, row.field, value)) value = call.Real(6);
    call.SetReal(value);
}

void DirectSetFloat(const TSysFuncCall& call) {
    TDBRow row;
    call.SetFlag(LocateDirect(call, row) && row.table->SetFloat(row.record, row.field, call.Real(6)));
}

void DirectGetBool(const TSysFuncCall& call) {
    TDBRow row;
    bool value = false;
    // Success is judged by the returned result and not by the value, so a stored false is answered
    // as false and does not bring in the fallback.
    if (!LocateDirect(call, row) || !row.table->GetBool(row.record, row.field, value)) value = call.Flag(6);
    call.SetFlag(value);
}

void DirectSetBool(const TSysFuncCall& call) {
    TDBRow row;
    call.SetFlag(LocateDirect(call, row) && row.table->SetBool(row.record, row.field, call.Flag(6)));
}

void DirectGetStr(const TSysFuncCall& call) {
    TDBRow row;
    std::string value;
    if (!LocateDirect(call, row) || !row.table->GetStr(row.record, row.field, value)) value = call.Str(6);
    call.SetStr(value);
}

void DirectSetStr(const TSysFuncCall& call) {
    TDBRow row;
    call.SetFlag(LocateDirect(call, row) && row.table->SetStr(row.record, row.field, call.Str(6)));
}

void CopyTable(const TSysFuncCall& call) {
    call.SetFlag(false);
    const TDBTable* table = Active();
    if (table == nullptr) return;
    // The record numbers come from the active table, and the manager receives only the new name
    // and this list. No other table may become active between the search and the copy.
    call.SetFlag(DBManager().CopyTable(call.Str(0), FindIn(*table, KeysAt(call, 1))));
}

void DeleteTable(const TSysFuncCall& call) {
    if (call.Has(0)) {
        DBManager().DeleteTable(call.Str(0));
    } else if (const TDBTable* table = Active()) {
        // The name is copied first, so that the argument does not depend on the table that is
        // about to be deleted.
        DBManager().DeleteTable(std::string(table->Name()));
    }
    call.SetFlag(false);
}

// Adds matching records of the table named in operand 0 to the active table, which is the reverse
// of CopyTable.
void InsertTable(const TSysFuncCall& call) {
    call.SetFlag(false);
    if (Active() == nullptr) return;
    const std::string source = call.Str(0);
    const TDBTable* from = DBManager().FindTable(source);
    if (from == nullptr) return;
    // The keys are searched in the source and not in the active table, so the record numbers
    // belong to the source.
    call.SetFlag(DBManager().InsertTable(source, FindIn(*from, KeysAt(call, 1))));
}

// Appends the current record of the active table to the table named in operand 0.
void Copy(const TSysFuncCall& call) {
    call.SetFlag(false);
    const TDBTable* table = ActiveWithRecord();
    if (table == nullptr) return;
    TDBTable* target = DBManager().FindTable(call.Str(0));
    // The record is copied field by field position, so both tables must have the same layout; a
    // difference refuses the copy.
    if (target == nullptr || !target->Fields().SameLayout(table->Fields())) return;
    call.SetFlag(target->AppendCopy(*table, table->GetRecNo()));
}

void ClearTable(const TSysFuncCall&) {
    // Acts on the manager and not on the active table alone. It takes no operands and writes no
    // result.
    DBManager().Clear();
}

void Sort(const TSysFuncCall& call) {
    call.SetFlag(false);
    TDBTable* table = Active();
    if (table == nullptr) return;
    // Both operands are handed over unread. The flag set afterwards says only that there was a
    // table to sort.
    table->Sort(call.Operand(0), call.Operand(1));
    call.SetFlag(true);
}

void GetActive(const TSysFuncCall& call) {
    const TDBTable* table = Active();
    call.SetStr(table != nullptr ? table->Name() : std::string());
}

void GetRecNo(const TSysFuncCall& call) {
    const TDBTable* table = Active();
    // A negative number also comes back when the active table has no current record, so it does
    // not prove that no table is active.
    call.SetInt(table != nullptr ? table->GetRecNo() : -1);
}

void ClearRecord(const TSysFuncCall& call) {
    TDBTable* table = call.Has(0) ? DBManager().FindTable(call.Str(0)) : Active();
    if (table != nullptr) table->ClearRecords();
    // The flag tells whether a table was found, and is true even if that table was empty already.
    call.SetFlag(table != nullptr);
}

}  // namespace

// Ties the script numbers to the functions above. Names such as Insert, Delete and Copy are also
// used by the text functions; the unnamed namespaces keep the two sets apart.
void AddTableFunctions(TSysFuncTable& table) {
    table.Set(SysFunc::DBCreateTable, CreateTable);
    table.Set(SysFunc::DBSetActive, SetActive);
    table.Set(SysFunc::DBAddField, AddField);
    table.Set(SysFunc::DBSetRecNo, SetRecNo);
    table.Set(SysFunc::DBInsert, Insert);
    table.Set(SysFunc::DBDelete, Delete);
    table.Set(SysFunc::DBGetInt, GetInt);
    table.Set(SysFunc::DBSetInt, SetInt);
    table.Set(SysFunc::DBGetFloat, GetFloat);
    table.Set(SysFunc::DBSetFloat, SetFloat);
    table.Set(SysFunc::DBGetBool, GetBool);
    table.Set(SysFunc::DBSetBool, SetBool);
    table.Set(SysFunc::DBGetStr, GetStr);
    table.Set(SysFunc::DBSetStr, SetStr);
    table.Set(SysFunc::DBRecordCount, RecordCount);
    table.Set(SysFunc::DBFindFirst, FindFirst);
    table.Set(SysFunc::DBFindLast, FindLast);
    table.Set(SysFunc::DBFindNext, FindNext);
    table.Set(SysFunc::DBFindPrior, FindPrior);
    table.Set(SysFunc::DBLocate, Locate);
    table.Set(SysFunc::DBLoadTsvFile, LoadTsvFile);
    table.Set(SysFunc::DBDirectGetInt, DirectGetInt);
    table.Set(SysFunc::DBDirectSetInt, DirectSetInt);
    table.Set(SysFunc::DBDirectGetFloat, DirectGetFloat);
    table.Set(SysFunc::DBDirectSetFloat, DirectSetFloat);
    table.Set(SysFunc::DBDirectGetBool, DirectGetBool);
    table.Set(SysFunc::DBDirectSetBool, DirectSetBool);
    table.Set(SysFunc::DBDirectGetStr, DirectGetStr);
    table.Set(SysFunc::DBDirectSetStr, DirectSetStr);
    table.Set(SysFunc::DBCopyTable, CopyTable);
    table.Set(SysFunc::DBDeleteTable, DeleteTable);
    table.Set(SysFunc::DBInsertTable, InsertTable);
    table.Set(SysFunc::DBCopy, Copy);
    table.Set(SysFunc::DBClearTable, ClearTable);
    table.Set(SysFunc::DBSort, Sort);
    table.Set(SysFunc::DBGetActive, GetActive);
    table.Set(SysFunc::DBGetRecNo, GetRecNo);
    table.Set(SysFunc::DBClearRecord, ClearRecord);
}

}  // namespace kavo
