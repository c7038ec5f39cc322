#pragma once
// Writes archives in every version the reader accepts: 0 (no signature), 1..99 ("vf" with the version,
// plain names and int32 offsets), 100 (scrambled names and int32 offsets), 101 and 102 (int64 offsets,
// stored-raw flags, dates and CRCs; 102 adds the CRC-over-uncompressed flags).
#include <cstdint>
#include <string>
#include <vector>

namespace kavo::test {

struct ArchiveEntry {
    std::string name;
    std::string data;       // the file's bytes
    bool storedRaw = true;  // versions below 101 have no flag and store every entry compressed
    int32_t date = 0;
    bool crcOverUncompressed = false;  // version 102 only
};

// Whether the authoring tool stores a file raw: media extensions, 5 MiB and more, or a zlib form
// above nine tenths of the size.
bool DefaultStoredRaw(const std::string& name, const std::string& data);

struct ArchiveParts {
    std::string index;  // fields 1 to 5
    std::string data;   // the stored bytes, back to back
};

// The index and the data apart. The offsets count from the start of the index when the data is to follow
// it (offsetsAfterIndex), else from the start of the data (the index in a ".ext" file of its own).
ArchiveParts BuildArchiveParts(int version, const std::vector<ArchiveEntry>& entries, bool offsetsAfterIndex);
// One archive: index, then data.
std::string BuildArchive(int version, const std::vector<ArchiveEntry>& entries);
// The bytes a program carries behind itself: program, archive, int32 archive start, "kv".
std::string AppendArchive(const std::string& program, const std::string& archive);

uint32_t Crc32(const std::string& bytes);
std::string Zlib(const std::string& bytes);

}  // namespace kavo::test
