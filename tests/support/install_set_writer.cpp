/*
 * Serialises an install set into a memory stream, field by field in one fixed order, and returns
 * the bytes. The version decides three things: whether a signature leads, how wide the per-file
 * values and totals are, and which of the trailing fields are written.
 */
#include "tests/support/install_set_writer.h"

#include <cstdio>

#include "files/stream_io.h"

namespace kavo::test {
namespace {

void WriteList(TStream& out, const std::vector<std::string>& list) {
    WriteStreamInt(out, static_cast<int32_t>(list.size()));
    for (const auto& s : list)
        WriteStreamString(out, s);
}

}  // namespace

std::string BuildInstallSet(int version, const TKavoInstallSet& set) {
    TMemoryStream out;
    if (version > 0) {
        char head[8];
        std::snprintf(head, sizeof head, "is%03d", version);
        // Five characters without the terminator, so version 7 gives "is007".
        out.WriteBuffer(head, 5);
    }
    // Versions 1 to 99 have the signature but still four-byte values. There the cast keeps only
    // the low 32 bits: 0x100000001 is stored as 1.
    auto value = [&](int64_t v) {
        if (version >= 100)
            WriteStreamInt64(out, v);
        else
            WriteStreamInt(out, static_cast<int32_t>(v));
    };
    WriteStreamInt(out, set.discNumber);
    WriteStreamString(out, set.projectTitle);
    WriteStreamString(out, set.string2);
    WriteStreamString(out, set.string3);
    WriteStreamString(out, set.string4);
    WriteStreamByte(out, set.byteA);
    WriteStreamString(out, set.string5);
    WriteStreamByte(out, set.byteB);
    WriteStreamInt(out, set.FileCount());
    WriteStreamString(out, set.string6);
    WriteStreamInt(out, set.intC);
    WriteStreamByte(out, set.byteD);
    WriteStreamByte(out, set.byteE);
    WriteStreamString(out, set.string7);
    WriteStreamString(out, set.string8);
    // Values are grouped by file: every list's entry for file 0, then every list's entry for file
    // 1. Each list therefore needs at least FileCount() entries.
    for (int32_t i = 0; i < set.FileCount(); ++i)
        for (const auto& values : set.fileValues)
            value(values[static_cast<size_t>(i)]);
    for (const int64_t total : set.totals)
        value(total);
    WriteStreamByte(out, set.byteF);
    // The additions are cumulative and in version order: 103 writes byteG, names and byteH, then
    // stops.
    if (version >= 101) WriteStreamByte(out, set.byteG);
    if (version >= 102) WriteList(out, set.names);
    if (version >= 103) WriteStreamByte(out, set.byteH);
    if (version >= 104) WriteStreamByte(out, set.byteI);
    if (version >= 105) WriteStreamByte(out, set.byteJ);
    if (version >= 106) WriteList(out, set.secondList);
    if (version >= 107) WriteStreamString(out, set.string1);
    if (version >= 108) {
        WriteStreamString(out, set.string9);
        WriteStreamString(out, set.string10);
    }
    return std::string(out.Bytes().begin(), out.Bytes().end());
}

}  // namespace kavo::test
