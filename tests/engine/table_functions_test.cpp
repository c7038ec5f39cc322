// The table functions run from expression text, in order, each line's value checked: one script per
// behaviour.
#include <gtest/gtest.h>

#include "tests/engine/function_lines_fixture.h"

namespace kavo::test {
namespace {

// Runs the DB functions through scripts in which lines build on each other: the active table, its
// current record and script variables such as k, v and f carry over from one line to the next, so
// lines cannot be reordered or dropped alone. FALSE does not by itself mean that nothing happened.
// DBDelete, DBClearTable, DBDeleteTable and DBLoadTsvFile answer FALSE here even where the next
// lines show that they did their work, so a count or the active name is queried after them. Lines
// that expect nullptr only prepare variables.
class TableFunctionsTest : public test::FunctionLinesTest {};

// The first five lines pin the answers without an active table: FALSE, 0 or -1 by function. Table
// and field names ignore case, so "ITEMS" collides with "Items" and "NAME" reads "name". Field
// type 257 must be refused although its low byte is 1, a valid type. Record number -1 is a legal
// position meaning no current record: DBSetRecNo(-1) succeeds, after which setters and DBDelete
// change nothing and the count stays 2.
TEST_F(TableFunctionsTest, RecordsAndFields) {
    // Values are converted to the field's type. "name" holds 8 bytes, so "a long name" is cut to
    // "a long n", and "memo", added without a size, keeps nothing. Halves go to the even integer:
    // 2.5 is stored as 2, 7.5 as 8.
    Run({
        {"DBAddField(\"x\", 1)", "FALSE"},
        {"DBInsert()", "FALSE"},
        {"DBGetInt(\"x\")", "0"},
        {"DBGetRecNo()", "-1"},
        {"DBRecordCount()", "-1"},
        {"DBCreateTable(\"\", FALSE)", "FALSE"},
        {"DBCreateTable(\"Items\", FALSE)", "TRUE"},
        {"DBCreateTable(\"ITEMS\", TRUE)", "FALSE"},
        {"DBAddField(\"name\", 4, 8)", "TRUE"},
        {"DBAddField(\"count\", 1)", "TRUE"},
        {"DBAddField(\"price\", 2)", "TRUE"},
        {"DBAddField(\"sold\", 3)", "TRUE"},
        {"DBAddField(\"memo\", 4)", "TRUE"},
        {"DBAddField(\"bad\", 5)", "FALSE"},
        {"DBAddField(\"bad\", 257)", "FALSE"},
        {"DBAddField(\"bad\", 4, -1)", "FALSE"},
        {"DBAddField(\"bad\", 4, 2147483647)", "FALSE"},
        {"DBInsert()", "TRUE"},
        {"DBGetStr(\"name\") ++ \"|\" ++ DBGetStr(\"count\") ++ \"|\" ++ DBGetStr(\"price\") ++ \"|\" ++ "
         "DBGetStr(\"sold\") ++ \"|\" ++ DBGetStr(\"memo\")",
         "|0|0|FALSE|"},
        {"DBInsert(\"a long name\", 2.5, \"3.25\", 1, \"kept nowhere\", \"extra\")", "TRUE"},
        {"DBGetStr(\"NAME\") ++ \"|\" ++ DBGetStr(\"count\") ++ \"|\" ++ DBGetStr(\"price\") ++ \"|\" ++ "
         "DBGetStr(\"sold\") ++ \"|\" ++ DBGetStr(\"memo\")",
         "a long n|2|3.25|TRUE|"},
        {"DBGetRecNo()", "1"},
        {"DBRecordCount(\"items\")", "2"},
        {"DBRecordCount(\"none\")", "-1"},
        {"DBGetInt(\"missing\")", "0"},
        {"DBSetInt(\"missing\", 1)", "FALSE"},
        {"DBSetInt(\"count\", 7)", "TRUE"},
        {"DBGetFloat(\"count\")", "7"},
        {"DBSetFloat(\"count\", 7.5)", "TRUE"},
        {"DBGetInt(\"count\")", "8"},
        {"DBSetBool(\"price\", TRUE)", "TRUE"},
        {"DBGetFloat(\"price\")", "1"},
        {"DBSetStr(\"sold\", \"true\")", "TRUE"},
        {"DBGetBool(\"sold\")", "FALSE"},
        {"DBSetRecNo(2)", "FALSE"},
        {"DBSetRecNo(-1)", "TRUE"},
        {"DBGetRecNo()", "-1"},
        {"DBDelete()", "FALSE"},
        {"DBSetInt(\"count\", 1)", "FALSE"},
        {"DBRecordCount()", "2"},
        {"DBFindFirst()", "TRUE"},
        {"DBFindPrior()", "FALSE"},
        {"DBFindNext()", "TRUE"},
        {"DBFindNext()", "FALSE"},
        {"DBFindLast()", "TRUE"},
        {"DBDelete()", "FALSE"},
        {"DBRecordCount()", "1"},
        {"DBGetRecNo()", "0"},
        {"DBClearRecord()", "TRUE"},
        {"DBRecordCount()", "0"},
        {"DBFindFirst()", "FALSE"},
        {"DBClearRecord(\"none\")", "FALSE"},
        {"DBGetActive()", "Items"},
        {"DBClearTable()", "FALSE"},
        {"DBGetActive()", ""},
    });
}

// A failed DBLocate leaves the record number at 2, where the last insert put it. The third
// argument ignores case, so "ANN" finds record 0; the fourth accepts a partial match, so "Bobby"
// finds "Bob". f[0] = TRUE sorts the score downwards: Bob 9, ann 7, Ann 5. The direct getters
// return their last argument when table, record or field is not found. Inserting "scores" into
// itself doubles its 3 records to 6 instead of running on over the rows it adds.
TEST_F(TableFunctionsTest, SearchesCopiesAndDirectAccess) {
    Run({
        {"DBCreateTable(\"scores\", FALSE)", "TRUE"},
        {"DBAddField(\"name\", 4, 20)", "TRUE"},
        {"DBAddField(\"score\", 1)", "TRUE"},
        {"DBInsert(\"Ann\", 5)", "TRUE"},
        {"DBInsert(\"Bob\", 9)", "TRUE"},
        {"DBInsert(\"ann\", 7)", "TRUE"},
        {"StringToArray(\"name\", k)", nullptr},
        {"StringToArray(\"ANN\", v)", nullptr},
        {"DBLocate(k, v)", "FALSE"},
        {"DBGetRecNo()", "2"},
        {"DBLocate(k, v, TRUE)", "TRUE"},
        {"DBGetRecNo()", "0"},
        {"StringToArray(\"Bobby\", v)", nullptr},
        {"DBLocate(k, v, FALSE, TRUE)", "TRUE"},
        {"DBGetStr(\"name\")", "Bob"},
        {"StringToArray(\"score,name\", k, \",\")", nullptr},
        {"SetArray(f, 2)", nullptr},
        {"f[0] = TRUE", nullptr},
        {"DBSort(k, f)", "TRUE"},
        {"DBFindFirst()", "TRUE"},
        {"DBGetStr(\"name\")", "Bob"},
        {"DBFindLast()", "TRUE"},
        {"DBGetStr(\"name\")", "Ann"},
        // Direct access by key in any table.
        {"StringToArray(\"name\", k)", nullptr},
        {"StringToArray(\"ann\", v)", nullptr},
        {"DBDirectGetInt(\"SCORES\", k, v, FALSE, FALSE, \"score\", -1)", "7"},
        {"DBDirectGetInt(\"scores\", k, v, FALSE, FALSE, \"none\", -1)", "-1"},
        {"DBDirectGetStr(\"nothing\", k, v, FALSE, FALSE, \"score\", \"default\")", "default"},
        {"DBDirectSetInt(\"scores\", k, v, FALSE, FALSE, \"score\", 70)", "TRUE"},
        {"DBDirectSetInt(\"scores\", k, v, FALSE, FALSE, \"none\", 70)", "FALSE"},
        {"DBDirectGetFloat(\"scores\", k, v, FALSE, FALSE, \"score\", 0.5)", "70"},
        {"DBDirectGetBool(\"scores\", k, v, TRUE, FALSE, \"name\", TRUE)", "FALSE"},
        {"DBDirectSetStr(\"scores\", k, v, FALSE, FALSE, \"name\", \"Anne\")", "TRUE"},
        {"DBDirectGetStr(\"scores\", k, v, FALSE, FALSE, \"name\", \"gone\")", "gone"},
        // Copies between tables.
        {"DBCopyTable(\"scores\")", "FALSE"},
        {"DBCopyTable(\"best\")", "FALSE"},
        {"DBCreateTable(\"best\", TRUE)", "TRUE"},
        {"DBSetActive(\"nothing\")", "FALSE"},
        {"DBGetActive()", "best"},
        {"DBSetActive(\"Scores\")", "TRUE"},
        {"StringToArray(\"Bob\", v)", nullptr},
        {"DBCopyTable(\"best\", k, v)", "TRUE"},
        {"DBRecordCount(\"best\")", "1"},
        {"DBInsertTable(\"scores\")", "TRUE"},
        {"DBRecordCount()", "6"},
        {"DBGetRecNo()", "5"},
        {"DBInsertTable(\"nothing\")", "FALSE"},
        {"DBSetRecNo(0)", "TRUE"},
        {"DBCopy(\"best\")", "TRUE"},
        {"DBCopy(\"scores\")", "TRUE"},
        {"DBRecordCount()", "7"},
        {"DBRecordCount(\"best\")", "2"},
        {"DBDeleteTable(\"best\")", "FALSE"},
        {"DBRecordCount(\"best\")", "-1"},
        {"DBGetActive()", "scores"},
        {"DBDeleteTable()", "FALSE"},
        {"DBGetActive()", ""},
        {"DBDeleteTable()", "FALSE"},
    });
}

// The load answers FALSE with or without an active table, so the record count is what proves it.
// An empty file, a missing one and a path through "sub/.." leave the 2 loaded records alone.
TEST_F(TableFunctionsTest, TsvFilesLoadIntoTheActiveTable) {
    // The header row names the fields, with "int" after a name giving its type. Row "a" comes last
    // in the file, so a score of 1 after DBFindLast shows that file order is kept.
    dir.Write("table.tsv", "name\tscore int\r\nb\t2\r\na\t1\r\n");
    dir.Write("empty.tsv", "");
    dir.Write("one.tsv", "x int\r\n5\r\n");
    Run({
        {"DBLoadTsvFile(\"table.tsv\")", "FALSE"},
        {"DBCreateTable(\"t\", FALSE)", "TRUE"},
        {"DBLoadTsvFile(\"TABLE.TSV\")", "FALSE"},
        {"DBRecordCount()", "2"},
        {"DBFindLast()", "TRUE"},
        {"DBGetInt(\"score\")", "1"},
        {"DBLoadTsvFile(\"empty.tsv\")", "FALSE"},
        {"DBRecordCount()", "2"},
        {"DBLoadTsvFile(\"none.tsv\")", "FALSE"},
        {"DBLoadTsvFile(\"sub/../one.tsv\")", "FALSE"},
        {"DBRecordCount()", "2"},
    });
}

}  // namespace
}  // namespace kavo::test
