/*
 * Builds archives in memory, byte by byte, so that tests can feed a reader any format version.
 * Each entry is first turned into its stored form, since the offsets and checksums of the index
 * depend on those bytes; then the index is written field by field, and the stored bytes are joined
 * in the same order. Numbers go out low byte first through PutInt.
 */
#include "tests/support/archive_writer.h"

#include <zlib.h>

#include "files/path_routines.h"
#include "files/qr_random.h"
#include "files/sjis_case.h"

namespace kavo::test {
namespace {

void PutInt(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
}

}  // namespace

uint32_t Crc32(const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::string Zlib(const std::string& bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
              static_cast<uLong>(bytes.size()), 1);
    // compressBound gave an upper limit; compress2 has put the real length into size, so the
    // unused tail is cut off here.
    out.resize(size);
    return out;
}

bool DefaultStoredRaw(const std::string& name, const std::string& data) {
    const std::string ext = UpperCaseCp932(ExtractFileExt(name));
    if (!ext.empty() && std::string(".WAV.WMA.OGG.MPG.MPEG.M1V.WMV.ASF.DAT.").find(ext) != std::string::npos)
        return true;
    if (data.size() >= 5'242'880) return true;
    // For 1000 bytes the limit is 900, so a zlib form of 901 bytes means raw. Empty data also
    // counts as raw, because its zlib form still has a few bytes.
    return Zlib(data).size() > data.size() * 9 / 10;
}

ArchiveParts BuildArchiveParts(int version, const std::vector<ArchiveEntry>& entries,
                               bool offsetsAfterIndex) {
    const int64_t offsetBytes = version >= 101 ? 8 : 4;
    std::vector<std::string> stored;
    for (const auto& entry : entries)
        stored.push_back(version >= 101 && entry.storedRaw ? entry.data : Zlib(entry.data));

    ArchiveParts parts;
    std::string& index = parts.index;
    if (version > 0) {
        index += "vf";
        PutInt(index, static_cast<uint32_t>(version), 4);
    }
    PutInt(index, entries.size(), 4);
    // Names and offsets each start a generator from the same seed, so the offset keys don't depend
    // on how many name bytes were scrambled before them.
    TQrRandom names(kArchiveSeed);
    for (const auto& entry : entries) {
        PutInt(index, entry.name.size(), 4);
        for (const char c : entry.name)
            index += version >= 100
                         ? static_cast<char>(static_cast<uint8_t>(c) ^ static_cast<uint8_t>(names.Next()))
                         : c;
    }
    // Per entry: raw flag 1, date 4, CRC 4, and from 102 one more flag. The size must be known
    // before the offsets are written: version 102 with one entry "a" gives 15 + 16 + 10 = 41
    // bytes, which is the first offset.
    const int64_t flagBytes = version >= 102 ? 10 : version >= 101 ? 9 : 0;
    const int64_t indexSize = static_cast<int64_t>(index.size()) +
                              (static_cast<int64_t>(entries.size()) + 1) * offsetBytes +
                              static_cast<int64_t>(entries.size()) * flagBytes;
    int64_t offset = offsetsAfterIndex ? indexSize : 0;
    TQrRandom offsets(kArchiveSeed);
    // One offset more than there are entries: the last marks the end of the data, so each stored
    // size is the difference of two neighbours.
    for (size_t i = 0; i <= entries.size(); ++i) {
        const int32_t key = version >= 100 ? offsets.Next() : 0;
        // The 8-byte form widens the key with its sign, so a negative key flips the upper four
        // bytes too.
        if (offsetBytes == 4)
            PutInt(index, static_cast<uint32_t>(offset) ^ static_cast<uint32_t>(key), 4);
        else
            PutInt(index, static_cast<uint64_t>(offset) ^ static_cast<uint64_t>(int64_t{key}), 8);
        if (i < entries.size()) offset += static_cast<int64_t>(stored[i].size());
    }
    if (version >= 101) {
        for (const auto& entry : entries)
            index += static_cast<char>(entry.storedRaw ? 1 : 0);
        for (const auto& entry : entries)
            PutInt(index, static_cast<uint32_t>(entry.date), 4);
        for (size_t i = 0; i < entries.size(); ++i) {
            const bool overData = version >= 102 && entries[i].crcOverUncompressed;
            PutInt(index, Crc32(overData ? entries[i].data : stored[i]), 4);
        }
        if (version >= 102)
            for (const auto& entry : entries)
                index += static_cast<char>(entry.crcOverUncompressed ? 1 : 0);
    }
    for (const auto& bytes : stored)
        parts.data += bytes;
    return parts;
}

std::string BuildArchive(int version, const std::vector<ArchiveEntry>& entries) {
    const ArchiveParts parts = BuildArchiveParts(version, entries, true);
    return parts.index + parts.data;
}

std::string AppendArchive(const std::string& program, const std::string& archive) {
    std::string out = program + archive;
    PutInt(out, program.size(), 4);
    return out + "kv";
}

}  // namespace kavo::test
