/*
 * Loads and saves the install settings as a flat run of fields with no tags, so both directions
 * must name the fields in exactly the same order. The version read from the head decides how wide
 * the numbers are and which fields follow at the end; saving writes one version, with all its
 * fields. The file functions wrap the stream functions around a memory stream.
 */
#include "files/install_set.h"

#include <algorithm>

#include "files/error.h"
#include "files/sjis_case.h"
#include "files/stream_io.h"
#include "platform/private_files.h"

namespace kavo {
namespace {

// Versions below 100 store the per-file values and totals as int32, which fill the low half only.
void ReadValue(TStream& stream, int version, int64_t& value) {
    if (version >= 100) {
        value = ReadStreamInt64(stream);
        return;
    }
    // Going through uint32_t prevents sign extension: a stored -1 read into 0 gives 4294967295.
    // The high half of value survives, so 0x100000005 with 7 read becomes 0x100000007.
    const auto low = static_cast<uint32_t>(ReadStreamInt(stream));
    value = static_cast<int64_t>((static_cast<uint64_t>(value) & 0xFFFFFFFF00000000ull) | low);
}

// The head is "is" and three digits: "is108" builds up 1, 10, 108. Without it the version is 0,
// and the position goes back because the bytes just read belong to the first field.
int ReadVersion(TStream& stream) {
    const int64_t start = stream.GetPosition();
    char head[5];
    if (stream.Read(head, 2) == 2 && head[0] == 'i' && head[1] == 's') {
        stream.ReadBuffer(head + 2, 3);
        int version = 0;
        for (int i = 2; i < 5; ++i) {
            if (head[i] < '0' || head[i] > '9') throw EStreamError("install settings: bad version");
            version = version * 10 + (head[i] - '0');
        }
        return version;
    }
    stream.SetPosition(start);
    return 0;
}

// Appends without clearing, so the caller must empty the list first. Four bytes is the least a
// string takes, which bounds the count.
void ReadStringList(TStream& stream, std::vector<std::string>& list, bool skipEmpty) {
    const int32_t count = ReadStreamCount(stream, 4);
    for (int32_t i = 0; i < count; ++i) {
        std::string s = ReadStreamString(stream);
        if (!skipEmpty || !s.empty()) list.push_back(std::move(s));
    }
}

void WriteStringList(TStream& stream, const std::vector<std::string>& list) {
    WriteStreamInt(stream, static_cast<int32_t>(list.size()));
    for (const auto& s : list)
        WriteStreamString(stream, s);
}

}  // namespace

// Gives every value array the same length, which the loops over files rely on. A negative count
// becomes 0, and entries below the new length keep their values.
void TKavoInstallSet::SetFileCount(int32_t count) {
    for (auto& values : fileValues)
        values.resize(static_cast<size_t>(std::max<int32_t>(0, count)));
}

void TKavoInstallSet::LoadFromStream(TStream& stream) {
    // Cleared up front because ReadStringList appends and older versions do not carry these lists.
    // Other fields that a version lacks keep the value they had before the load. An exception
    // part-way leaves the fields read so far replaced.
    names.clear();
    secondList.clear();
    const int version = ReadVersion(stream);
    discNumber = ReadStreamInt(stream);
    projectTitle = ReadStreamString(stream);
    string2 = ReadStreamString(stream);
    string3 = ReadStreamString(stream);
    string4 = ReadStreamString(stream);
    byteA = ReadStreamByte(stream);
    string5 = ReadStreamString(stream);
    byteB = ReadStreamByte(stream);
    // Each file needs four values of at least four bytes further on.
    SetFileCount(ReadStreamCount(stream, 16));
    string6 = ReadStreamString(stream);
    intC = ReadStreamInt(stream);
    byteD = ReadStreamByte(stream);
    byteE = ReadStreamByte(stream);
    string7 = ReadStreamString(stream);
    string8 = ReadStreamString(stream);
    const int32_t files = FileCount();
    // The earlier count check assumed four-byte values. From version 100 they take eight, so 1000
    // files need 32,000 bytes rather than 16,000. The product is formed in 64 bits so that a large
    // count cannot overflow it.
    CheckStreamHolds(stream, int64_t{files} * 4 * (version >= 100 ? 8 : 4));
    // Values are stored file by file: all four of the first file, then all four of the next.
    for (int32_t i = 0; i < files; ++i)
        for (auto& values : fileValues)
            ReadValue(stream, version, values[static_cast<size_t>(i)]);
    for (auto& total : totals)
        ReadValue(stream, version, total);
    byteF = ReadStreamByte(stream);
    // Versions add up: a 103 file holds byteG, names and byteH, and nothing after them. A new
    // field belongs at the end, under a higher number.
    if (version >= 101) byteG = ReadStreamByte(stream);
    if (version >= 102) ReadStringList(stream, names, true);
    if (version >= 103) byteH = ReadStreamByte(stream);
    if (version >= 104) byteI = ReadStreamByte(stream);
    if (version >= 105) byteJ = ReadStreamByte(stream);
    if (version >= 106) ReadStringList(stream, secondList, false);
    if (version >= 107) string1 = ReadStreamString(stream);
    if (version >= 108) {
        string9 = ReadStreamString(stream);
        string10 = ReadStreamString(stream);
    }
}

void TKavoInstallSet::SaveToStream(TStream& stream) const {
    // Five bytes, without the terminating zero. The number must match the fields written below,
    // and LoadFromStream needs a matching condition for any that is added.
    stream.WriteBuffer("is108", 5);
    WriteStreamInt(stream, discNumber);
    WriteStreamString(stream, projectTitle);
    WriteStreamString(stream, string2);
    WriteStreamString(stream, string3);
    WriteStreamString(stream, string4);
    WriteStreamByte(stream, byteA);
    WriteStreamString(stream, string5);
    WriteStreamByte(stream, byteB);
    // Only the count goes here; the values themselves follow after string8, where loading expects
    // them.
    WriteStreamInt(stream, FileCount());
    WriteStreamString(stream, string6);
    WriteStreamInt(stream, intC);
    WriteStreamByte(stream, byteD);
    WriteStreamByte(stream, byteE);
    WriteStreamString(stream, string7);
    WriteStreamString(stream, string8);
    // The 64-bit width goes with a version of 100 or more in the head.
    for (int32_t i = 0; i < FileCount(); ++i)
        for (const auto& values : fileValues)
            WriteStreamInt64(stream, values[static_cast<size_t>(i)]);
    for (const int64_t total : totals)
        WriteStreamInt64(stream, total);
    WriteStreamByte(stream, byteF);
    WriteStreamByte(stream, byteG);
    WriteStringList(stream, names);
    WriteStreamByte(stream, byteH);
    WriteStreamByte(stream, byteI);
    WriteStreamByte(stream, byteJ);
    WriteStringList(stream, secondList);
    WriteStreamString(stream, string1);
    WriteStreamString(stream, string9);
    WriteStreamString(stream, string10);
}

void TKavoInstallSet::LoadFromFile(const std::string& path) {
    TMemoryStream stream;
    stream.LoadFromFile(path);
    LoadFromStream(stream);
}

void TKavoInstallSet::SaveToFile(const platform::TCheckedFolder& folder, const std::string& entry) const {
    TMemoryStream stream;
    // Everything is built in memory first, so an exception while writing the fields comes before
    // the file on disk is touched.
    SaveToStream(stream);
    if (!folder.ReplaceFile(entry, stream.Memory(), stream.GetSize()))
        throw EStreamError("cannot write file \"" + folder.DiskPathOf(entry) + "\"");
}

int TKavoInstallSet::IndexOfName(std::string_view name) const {
    for (size_t i = 0; i < names.size(); ++i)
        if (SameTextCp932(names[i], name)) return static_cast<int>(i);
    return -1;
}

void TKavoInstallSet::AddName(std::string_view name) {
    // The first spelling stays: adding "DATA" after "Data" changes nothing. Names loaded from a
    // stream do not pass through this check.
    if (IndexOfName(name) < 0) names.emplace_back(name);
}

}  // namespace kavo
