// A tab-separated table file of arbitrary bytes loaded into a small table: fields and records stay
// within their limits, every cell reads back, and the table sorts and searches on its first fields.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/int_list.h"
#include "files/text_lines.h"
#include "script/db_table.h"
#include "script/param_value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kavo;
    constexpr int64_t kLimit = 1 << 16;
    TDBTable table("t", 0, kLimit);
    table.LoadFromTsv(SplitLines(std::string_view(reinterpret_cast<const char*>(data), size)));
    const TDBFieldList& fields = table.Fields();
    int64_t width = 0;
    for (int f = 0; f < fields.Count(); ++f) {
        // Fields must lie back to back: sizes 4 and 10 need offsets 0 and 4 and a record width of
        // 14.
        if (fields.GetField(f).size < 0 || fields.GetFieldOffset(f) != width) std::abort();
        width += fields.GetField(f).size;
    }
    if (width != fields.RecordWidth() || width > kMaxDBRecordWidth) std::abort();
    // With a width of 16, at most 65536 / 16 = 4096 records may load. A width of zero counts as
    // one, so the record count stays bounded as well.
    if (static_cast<int64_t>(table.GetRecordCount()) * std::max<int64_t>(width, 1) > kLimit) std::abort();
    std::string text;
    // Text must be strictly shorter than its field: a size of 10 allows 9 bytes.
    for (int32_t r = 0; r < table.GetRecordCount(); ++r)
        for (int f = 0; f < fields.Count(); ++f)
            if (!table.GetStr(r, f, text) || (fields.GetField(f).type == kDBFieldText &&
                                              static_cast<int64_t>(text.size()) >= fields.GetField(f).size))
                std::abort();
    if (fields.Count() == 0) return 0;
    TParamStr names;
    TParamFlag descending;
    const int keys = std::min(fields.Count(), 2);
    names.SetCount(keys);
    descending.SetCount(keys);
    for (int k = 0; k < keys; ++k) {
        names.SetStrAt(k, fields.GetField(k).name);
        // The first key has its descending flag set and the second does not, so two fields sort
        // with mixed flags.
        descending.SetBoolAt(k, k == 0);
    }
    const int32_t count = table.GetRecordCount();
    table.Sort(names, descending);
    if (table.GetRecordCount() != count) std::abort();
    TParamStr values;
    values.SetCount(1);
    // Read after the sort, so the value searched for is in the table and a text search must find
    // at least that record.
    if (count > 0 && table.GetStr(0, 0, text)) values.SetStrAt(0, text);
    names.SetCount(1);
    TIntList found;
    table.Find(found, &names, &values, true, true);
    // Other field types may find nothing, and so may an empty table.
    if (count > 0 && fields.GetField(0).type == kDBFieldText && found.Count() == 0) std::abort();
    return 0;
}
