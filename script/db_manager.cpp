/*
 * Keeps the script's tables in one list with an index marking the active one, and finds, copies
 * and deletes them by name. Lookups go through IndexOfTable, so one comparison decides what counts
 * as the same name. The active index is a position in the list, so each method that removes tables
 * has to set it anew.
 */
#include "script/db_manager.h"

#include "files/sjis_case.h"
#include "files/trace_hook.h"

namespace kavo {

int TDBManager::IndexOfTable(std::string_view name) const {
    for (int i = 0; i < tables_.Count(); ++i)
        if (SameTextCp932(tables_[i]->Name(), name)) return i;
    return -1;
}

TDBTable* TDBManager::FindTable(std::string_view name) const {
    const int index = IndexOfTable(name);
    return index >= 0 ? tables_[index] : nullptr;
}

int TDBManager::CreateTable(std::string_view name, uint8_t kind) {
    // A refused name, empty or already taken, leaves the active table as it was.
    if (name.empty() || IndexOfTable(name) >= 0) return -1;
    active_ = tables_.Add(std::make_unique<TDBTable>(std::string(name), kind));
    return active_;
}

bool TDBManager::SetActiveTable(std::string_view name) {
    const int index = IndexOfTable(name);
    if (index < 0) return false;
    active_ = index;
    return true;
}

bool TDBManager::DeleteTable(std::string_view name) {
    // The active table is remembered by address, because a deletion shifts the indexes after it:
    // with index 2 active, deleting index 0 leaves it at 1.
    const TDBTable* active = GetActiveTable();
    const int index = IndexOfTable(name);
    if (index < 0) return false;
    tables_.Delete(index);
    active_ = active == nullptr ? -1 : tables_.IndexOf(active);
    return false;
}

bool TDBManager::LocateRow(std::string_view table, const TCustomParam* names, const TCustomParam* values,
                           bool ignoreCase, bool partial, std::string_view field, TDBRow& row) const {
    TDBTable* found = FindTable(table);
    if (found == nullptr) return false;
    TIntList records;
    found->Find(records, names, values, ignoreCase, partial, 1);
    if (records.Count() == 0) return false;
    // Filled before the field is checked, so with an unknown field the result is false though row
    // already names the table and record.
    row = {found, records.GetItem(0), found->Fields().IndexOfField(field)};
    return row.field >= 0;
}

bool TDBManager::CopyTable(std::string_view dest, const TIntList& records) {
    TDBTable* active = GetActiveTable();
    TDBTable* target = FindTable(dest);
    // Copying the active table onto itself is refused, since Clear would empty the source first.
    if (active == nullptr || target == nullptr || target == active) return false;
    target->Clear();
    target->Fields().Assign(active->Fields());
    for (int i = 0; i < records.Count(); ++i)
        if (!target->AppendCopy(*active, records.GetItem(i))) break;
    return true;
}

bool TDBManager::InsertTable(std::string_view source, const TIntList& records) {
    TDBTable* active = GetActiveTable();
    const TDBTable* from = FindTable(source);
    // Unlike CopyTable this keeps the rows already there, so the field layouts have to match
    // beforehand.
    if (active == nullptr || from == nullptr || !from->Fields().SameLayout(active->Fields())) return false;
    for (int i = 0; i < records.Count(); ++i)
        if (!active->AppendCopy(*from, records.GetItem(i))) break;
    return true;
}

void TDBManager::ClearGameTables() {
    active_ = -1;
    // Runs from the end so that a deletion does not shift tables still to be looked at.
    for (int i = tables_.Count() - 1; i >= 0; --i)
        if (tables_[i]->Kind() == kGameTable) tables_.Delete(i);
}

void TDBManager::Clear() {
    tables_.Clear();
    active_ = -1;
}

TDBManager& DBManager() {
    // Built on the first call, so the trace is written once, at that moment.
    static TDBManager manager = [] {
        TraceHook("TDBManager.Create", 0);
        return TDBManager();
    }();
    return manager;
}

}  // namespace kavo
