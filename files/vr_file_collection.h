#pragma once
// The archive container: one archive (an archive file, an archive appended to an executable, or a
// module resource) read into a named collection of entries. An archive index is outside input: it is
// checked whole before any entry is made, so a damaged archive is an EStreamError, never a wild read
// or a huge allocation.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/big_stream.h"
#include "files/hash_collection.h"
#include "files/qr_memory_stream.h"
#include "files/range_stream.h"

namespace kavo {

// An archive's first bytes, its version behind them (an archive without them is of version 0).
inline constexpr std::string_view kArchiveSignature = "vf";
// The last bytes of an executable that carries an archive behind the program, the archive's start before
// them.
inline constexpr std::string_view kAppendedArchiveMark = "kv";
// The end marker closing the entries of every archive read.
inline constexpr std::string_view kArchiveEndMarker = "\\EOF\\";
// The most an entry stored compressed may inflate to.
inline constexpr int64_t kMaxInflatedEntrySize = int64_t{1} << 30;

class TVrFile : public THashCollectionItem {
public:
    using THashCollectionItem::THashCollectionItem;

    int64_t offset = 0;                         // absolute position of the stored bytes in the carrier
    std::unique_ptr<TQrMemoryStream> contents;  // entries held in memory only
    int64_t storedSize = 0;
    uint8_t storedRaw = 0;  // 0: zlib-compressed
    int32_t date = 0;       // packed date (high word) and time (low word) of the source file
    uint32_t crc = 0;
    uint8_t crcOverUncompressed = 0;
};

class TVrFileCollection : public THashCollectionOf<TVrFile> {
public:
    // name is a disk path (UTF-8, used as it stands): an archive file, an executable with an appended
    // archive, or a folder (which leaves an empty collection whose folder it is). An empty name leaves an
    // empty collection.
    void Open(std::string_view fileName, bool isArchive);
    // The archive in resource type/name of a module file (a disk path); a module that is not there or
    // not a module leaves an empty collection, a missing or empty resource raises "リソースが見つかりません".
    void OpenResource(std::string_view moduleFile, std::string_view resourceType,
                      std::string_view resourceName);
    // Reads the index at the stream's position (the archive start) and replaces the entries. The stored
    // data must lie within the first dataSize bytes of the carrier (−1: the stream's own size).
    void ReadIndex(TQrBigStream& stream, int64_t dataSize = -1);

    // The entry's bytes as the file had them (raw or inflated), written at the target's position. An
    // entry of more than maxSize bytes raises EInflateLimit before its bytes are read or inflated.
    void ReadEntry(const TVrFile& entry, TStream& target, int64_t maxSize = kMaxInflatedEntrySize);
    // A window over the entry's file bytes, with its own handle on the carrier; nullptr without a carrier,
    // for a missing entry and for entries held in memory. An entry stored compressed is inflated into
    // memory first, so the window never shows zlib data.
    std::unique_ptr<TRangeStream> OpenEntryRange(std::string_view name);

    // Appends the full names of the entries in folder ("" or ending in "\"), case-insensitively, unless
    // the list already holds the entry's file-name part.
    void ListDir(std::string_view folder, std::vector<std::string>& list) const;

    TVrFile& AddFile(std::string_view name);
    TVrFile& AddMemory(std::string_view name);
    void Remove(std::string_view name);
    void ClearEntries();

    // The carrier's folder with a trailing "\" (a folder source: the folder itself).
    const std::string& Folder() const { return folder_; }
    const std::string& FileName() const { return fileName_; }
    bool HasCarrier() const { return carrier_ != nullptr; }

private:
    void Reset();
    // Appends the entry's stored bytes at the target's position.
    void ReadStored(const TVrFile& entry, TMemoryStream& target);

    std::string folder_;
    std::unique_ptr<TQrBigStream> carrier_;
    std::string fileName_;
    std::string carrierDiskPath_;  // a file carrier
    bool resourceCarrier_ = false;
    std::string resourceModule_;  // disk path; empty for the running executable
    std::string resourceType_, resourceName_;
    const TVrFile* endMarker_ = nullptr;
};

}  // namespace kavo
