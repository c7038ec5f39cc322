#pragma once
// The in-game tables by name, the active one, and the operations across tables. One manager lives for
// the whole run (the scripts' table functions and the Reset command use it); tables exist only in
// memory.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "files/int_list.h"
#include "files/obj_list.h"
#include "script/db_table.h"

namespace kavo {

inline constexpr uint8_t kGameTable = 0;
inline constexpr uint8_t kStatusTable = 1;

// Where a key search across tables landed.
struct TDBRow {
    TDBTable* table = nullptr;
    int32_t record = -1;
    int field = -1;
};

class TDBManager {
public:
    int Count() const { return tables_.Count(); }
    TDBTable* GetTable(int index) const { return tables_[index]; }
    // The first table whose name equals name with the letters a to z folded; −1 when none.
    int IndexOfTable(std::string_view name) const;
    TDBTable* FindTable(std::string_view name) const;
    // −1 for an empty name or one in use; otherwise the new table's index, made active.
    int CreateTable(std::string_view name, uint8_t kind);
    TDBTable* GetActiveTable() const { return active_ >= 0 ? tables_[active_] : nullptr; }
    bool SetActiveTable(std::string_view name);
    // Frees the table; the active table stays active unless it was the one freed. Always false.
    bool DeleteTable(std::string_view name);

    // The first record of the named table that the key search finds, and the named field in it.
    bool LocateRow(std::string_view table, const TCustomParam* names, const TCustomParam* values,
                   bool ignoreCase, bool partial, std::string_view field, TDBRow& row) const;

    // The active table's records at the listed indexes copied, in list order, into dest, which takes
    // the active table's fields and loses its own records. False without an active table, without a
    // table dest or when dest is the active table.
    bool CopyTable(std::string_view dest, const TIntList& records);
    // Copies of the source's records at the listed indexes appended to the active table (the last
    // becomes current). False without an active table or source, or when their fields differ. The
    // source may be the active table: the list is fixed before the first append.
    bool InsertTable(std::string_view source, const TIntList& records);

    // Frees the game tables; no table is active afterwards.
    void ClearGameTables();
    void Clear();

private:
    TObjList<TDBTable> tables_;
    int active_ = -1;
};

// The one manager of the run.
TDBManager& DBManager();

}  // namespace kavo
