/*
 * Builds a table of named entries from an archive held in a file, behind an executable or in a
 * resource, and serves their bytes. Open and OpenResource drop the old state, hand a positioned
 * stream to ReadIndex, and keep the carrier only once the index is accepted. Entry offsets are
 * made absolute there, so ReadEntry and OpenEntryRange can go straight to the data. ReadEntry
 * moves the position of the shared carrier, while the windows from OpenEntryRange stand on streams
 * of their own. Entries with contents in memory bypass the carrier.
 */
#include "files/vr_file_collection.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unordered_set>

#include "files/compression.h"
#include "files/error.h"
#include "files/path_routines.h"
#include "files/qr_random.h"
#include "files/sjis_case.h"
#include "platform/module_resources.h"
#include "platform/path_map.h"
#include "platform/text_encoding.h"

namespace kavo {
namespace {

// The archive's start (int32), then the mark.
constexpr int64_t kTrailerSize = 4 + static_cast<int64_t>(kAppendedArchiveMark.size());

// Bytes are widened before the shift, because p[3] << 24 as a plain int could run into the sign
// bit. The bytes 10 01 00 00 (hex) give 0x110, which is 272.
uint32_t LoadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void ReadExact(TQrBigStream& stream, void* buffer, int64_t count) {
    if (stream.Read(buffer, count) != count) throw EStreamError("archive index is truncated");
}

int32_t ReadInt(TQrBigStream& stream) {
    uint8_t bytes[4];
    ReadExact(stream, bytes, 4);
    return static_cast<int32_t>(LoadLe32(bytes));
}

// Allocates before it reads, so count must already be bounded. ReadIndex does that by checking the
// entry count against the stream size.
std::vector<uint8_t> ReadBytes(TQrBigStream& stream, int64_t count) {
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    ReadExact(stream, bytes.data(), count);
    return bytes;
}

const std::string& ResourceMissingMessage() {
    static const std::string text = platform::Utf8ToCp932("リソースが見つかりません");
    return text;
}

// Executables carry their archive behind the program, located by the trailer that ends in the mark.
bool IsExecutableCarrier(std::string_view fileName, TQrBigStream& carrier) {
    const std::string ext = UpperCaseCp932(ExtractFileExt(fileName));
    if (ext == ".EXE" || ext == ".SCR") return true;
    // An executable without a telling extension is recognised by its first four bytes. A file
    // shorter than that leaves the comparison unmade and counts as no executable.
    char magic[4] = {};
    carrier.SetPosition(0);
    const bool elf = carrier.Read(magic, 4) == 4 && std::memcmp(magic,
                                                                "\x7F"
                                                                "ELF",
                                                                4) == 0;
    carrier.SetPosition(0);
    return elf;
}

int64_t TrailerStart(TQrBigStream& carrier) {
    const int64_t size = carrier.GetSize();
    uint8_t trailer[kTrailerSize];
    if (size < kTrailerSize) throw EStreamError("no archive appended to the executable");
    carrier.SetPosition(size - kTrailerSize);
    ReadExact(carrier, trailer, kTrailerSize);
    if (std::string_view(reinterpret_cast<const char*>(trailer + 4), kAppendedArchiveMark.size()) !=
        kAppendedArchiveMark)
        throw EStreamError("no archive appended to the executable");
    // The stored start is signed 32-bit, so a value with the top bit set turns negative and is
    // refused below.
    const int64_t start = static_cast<int32_t>(LoadLe32(trailer));
    if (start < 0 || start > size - kTrailerSize)
        throw EStreamError("archive trailer points outside the file");
    return start;
}

}  // namespace

void TVrFileCollection::Reset() {
    ClearEntries();
    carrier_.reset();
    folder_.clear();
    fileName_.clear();
    carrierDiskPath_.clear();
    resourceCarrier_ = false;
    resourceModule_.clear();
    resourceType_.clear();
    resourceName_.clear();
}

void TVrFileCollection::ClearEntries() {
    Clear();
    // The marker points at one of the entries just cleared, so the two must go together.
    endMarker_ = nullptr;
}

void TVrFileCollection::Open(std::string_view fileName, bool isArchive) {
    Reset();
    fileName_ = fileName;
    if (fileName.empty()) return;
    const std::string disk(fileName);
    const bool exists = platform::IsRegularFile(disk);
    if (isArchive || exists) {
        // For an archive or an existing file the folder is the part up to the last slash, so
        // "data\a.bin" gives "data\". Otherwise the name itself is taken as the folder.
        const size_t slash = LastDelimiter(fileName, "\\/");
        folder_ =
            slash == std::string_view::npos ? std::string() : std::string(fileName.substr(0, slash + 1));
    } else {
        folder_ = fileName;
    }
    folder_ = IncludeTrailingDelimiter(folder_);
    // Without a file there is no carrier and no entry, but the folder and the name stay set.
    if (!exists) return;

    auto carrier = std::make_unique<TQrBigFileStream>(disk, kFileOpenRead | kFileShareDenyWrite);
    try {
        const std::string ext = ExtractFileExt(fileName);
        const std::string sibling = std::string(fileName.substr(0, fileName.size() - ext.size())) + ".ext";
        // Compared with disk below, so that a carrier which itself bears this extension is not
        // taken for its own separate index.
        const std::string siblingDisk = platform::MatchLetterCase(sibling);
        if (IsExecutableCarrier(fileName, *carrier)) {
            carrier->SetPosition(TrailerStart(*carrier));
            ReadIndex(*carrier, carrier->GetSize());
        } else if (siblingDisk != disk && platform::IsRegularFile(siblingDisk)) {
            // The index lies in the sibling; the offsets count from the start of the data file.
            TQrBigMemoryStream index;
            index.LoadFromFile(siblingDisk);
            // The index stream and the data file differ in size, so the data file's size is passed
            // along as the limit for the offsets.
            ReadIndex(index, carrier->GetSize());
        } else {
            carrier->SetPosition(0);
            ReadIndex(*carrier, carrier->GetSize());
        }
    } catch (...) {
        // A refused index must not leave the folder or name of a half-opened archive behind.
        Reset();
        throw;
    }
    carrier_ = std::move(carrier);
    carrierDiskPath_ = disk;
}

void TVrFileCollection::OpenResource(std::string_view moduleFile, std::string_view resourceType,
                                     std::string_view resourceName) {
    Reset();
    std::string module(moduleFile);
    std::error_code ignored;
    // The running program's own file is turned into the empty module name, the form OpenEntryRange
    // tests for later. If the comparison fails with an error, equivalent returns false and the
    // given name is kept.
    if (!module.empty() &&
        std::filesystem::equivalent(module, std::string(platform::kSelfModulePath), ignored))
        module.clear();
    const platform::ModuleResource found = platform::FindModuleResource(module, resourceType, resourceName);
    switch (found.status) {
        // A missing module leaves the collection empty without an error, unlike a missing or empty
        // resource.
        case platform::ModuleResourceStatus::NoModule:
            return;
        case platform::ModuleResourceStatus::Damaged:
            throw EStreamError("module resources are damaged");
        case platform::ModuleResourceStatus::NoSuchResource:
            throw EKavoError(ResourceMissingMessage());
        case platform::ModuleResourceStatus::Found:
            break;
    }
    if (found.size == 0) throw EKavoError(ResourceMissingMessage());
    auto carrier =
        std::make_unique<TQrBigResourceStream>(module, std::string(resourceName), std::string(resourceType));
    carrier->SetPosition(0);
    ReadIndex(*carrier);
    carrier_ = std::move(carrier);
    resourceCarrier_ = true;
    resourceModule_ = module;
    resourceType_ = resourceType;
    resourceName_ = resourceName;
}

// Reads the index from the stream's current position, which is also the base of the stored
// offsets. Entries are added only after the reads and range checks have passed, so a damaged index
// leaves none behind. A negative dataSize stands for the stream's own size.
void TVrFileCollection::ReadIndex(TQrBigStream& stream, int64_t dataSize) {
    ClearEntries();
    const int64_t start = stream.GetPosition();
    const int64_t size = stream.GetSize();
    if (dataSize < 0) dataSize = size;

    char signature[kArchiveSignature.size()];
    ReadExact(stream, signature, sizeof signature);
    int32_t version = 0;
    if (std::string_view(signature, sizeof signature) == kArchiveSignature)
        version = ReadInt(stream);
    else
        stream.SetPosition(start);
    const int32_t count = ReadInt(stream);
    const int64_t offsetBytes = version >= 101 ? 8 : 4;
    // The flags are one raw byte, a 4-byte date and a 4-byte checksum, plus one more byte from
    // version 102. Three entries of version 102 thus need at least 3 * (4 + 8 + 10) + 8 = 74
    // bytes.
    const int64_t flagBytes = version >= 102 ? 10 : version >= 101 ? 9 : 0;
    // Every entry needs at least a name length, an offset and its flags; one more offset ends the data.
    if (count < 0 ||
        int64_t{count} * (4 + offsetBytes + flagBytes) + offsetBytes > size - stream.GetPosition())
        throw EStreamError("archive index: the entry count does not fit the archive");

    std::vector<std::string> names(static_cast<size_t>(count));
    {
        // The enclosing block ends the buffered reader before the offsets are read from the stream
        // directly; by then the stream must stand just behind the last name.
        TQrBuffBigStream buffered(stream);
        int64_t left = size - stream.GetPosition();
        for (auto& name : names) {
            uint8_t length[4];
            if (buffered.Read(length, 4) != 4) throw EStreamError("archive index is truncated");
            const auto n = static_cast<int32_t>(LoadLe32(length));
            left -= 4;
            // A length of 0 or less has no bytes behind it and leaves the name empty.
            if (n <= 0) continue;
            if (n > left) throw EStreamError("archive index: a name runs past the end");
            name.resize(static_cast<size_t>(n));
            if (buffered.Read(name.data(), n) != n) throw EStreamError("archive index is truncated");
            left -= n;
        }
    }
    if (version >= 100) {
        // One generator runs on through all the names, so a byte's key depends on the lengths of
        // the names before it. The names must be unscrambled in stored order and without gaps.
        TQrRandom scramble(kArchiveSeed);
        for (auto& name : names)
            for (char& c : name)
                c = static_cast<char>(static_cast<uint8_t>(c) ^ static_cast<uint8_t>(scramble.Next()));
    }

    const std::vector<uint8_t> rawOffsets = ReadBytes(stream, (int64_t{count} + 1) * offsetBytes);
    std::vector<int64_t> offsets(static_cast<size_t>(count) + 1);
    // The offsets start again from the seed instead of continuing the run used for the names, and
    // take one key each.
    TQrRandom scramble(kArchiveSeed);
    for (size_t i = 0; i < offsets.size(); ++i) {
        const int32_t key = version >= 100 ? scramble.Next() : 0;
        if (offsetBytes == 4) {
            offsets[i] = static_cast<int32_t>(LoadLe32(&rawOffsets[i * 4]) ^ static_cast<uint32_t>(key));
        } else {
            const uint64_t stored = LoadLe32(&rawOffsets[i * 8]) | uint64_t{LoadLe32(&rawOffsets[i * 8 + 4])}
                                                                       << 32;
            // The key is sign-extended before the XOR, so a negative key also flips the upper 32
            // bits. Zero extension would give wrong offsets.
            offsets[i] = static_cast<int64_t>(stored ^ static_cast<uint64_t>(int64_t{key}));
        }
        // Offsets may repeat but never fall, which keeps the stored sizes from going negative. The
        // limit is dataSize - start because start is added to them later.
        if (offsets[i] < 0 || offsets[i] > dataSize - start || (i > 0 && offsets[i] < offsets[i - 1]))
            throw EStreamError("archive index: entry offsets lie outside the archive");
    }

    std::vector<uint8_t> raw, crcFlags;
    std::vector<uint8_t> dates, crcs;
    if (version >= 101) {
        // These tables lie one after the other, each complete for all entries, so the order of the
        // reads is the order in the archive.
        raw = ReadBytes(stream, count);
        dates = ReadBytes(stream, int64_t{count} * 4);
        crcs = ReadBytes(stream, int64_t{count} * 4);
        if (version >= 102) crcFlags = ReadBytes(stream, count);
    }

    for (size_t i = 0; i < names.size(); ++i) {
        TVrFile& entry = Add();
        entry.SetName(names[i]);
        // With start 1000 and offsets 40, 100, 100, the first entry lies at 1040 with 60 bytes,
        // the second at 1100 with none, and the end marker also at 1100.
        entry.offset = offsets[i] + start;
        entry.storedSize = offsets[i + 1] - offsets[i];
        if (version >= 101) {
            entry.storedRaw = raw[i];
            entry.date = static_cast<int32_t>(LoadLe32(&dates[i * 4]));
            entry.crc = LoadLe32(&crcs[i * 4]);
        }
        if (version >= 102) entry.crcOverUncompressed = crcFlags[i];
    }
    // The extra last offset becomes an entry of its own, remembered by pointer so that ListDir can
    // leave it out.
    TVrFile& end = Add();
    end.SetName(kArchiveEndMarker);
    end.offset = offsets.back() + start;
    endMarker_ = &end;
}

// Appends at the target's position, straight into its memory, and leaves the position behind the
// bytes read. Needs an open carrier.
void TVrFileCollection::ReadStored(const TVrFile& entry, TMemoryStream& target) {
    // The index was checked against the carrier when it was read, but the file may have shrunk since.
    carrier_->SetPosition(entry.offset);
    const int64_t got = carrier_->Read(target.MemoryForOverwrite(entry.storedSize), entry.storedSize);
    target.Seek(got, SeekOrigin::Current);
    if (got != entry.storedSize) throw EStreamError("archive entry \"" + entry.Name() + "\" is truncated");
}

// Writes the entry's plain bytes to the target. An entry without stored bytes, or a collection
// without a carrier, writes nothing and raises nothing.
void TVrFileCollection::ReadEntry(const TVrFile& entry, TStream& target, int64_t maxSize) {
    if (entry.contents) {
        // Checked before copying, so an entry that is too large leaves the target untouched.
        if (entry.contents->GetSize() > maxSize) throw EInflateLimit("entry larger than allowed");
        CopyStreamData(target, *entry.contents, 0);
        return;
    }
    if (!carrier_ || entry.storedSize <= 0) return;
    auto* memory = dynamic_cast<TMemoryStream*>(&target);
    if (entry.storedRaw) {
        if (entry.storedSize > maxSize) throw EInflateLimit("entry larger than allowed");
        if (memory) {
            ReadStored(entry, *memory);
            return;
        }
        carrier_->SetPosition(entry.offset);
        if (carrier_->CopyToStream(target, entry.storedSize) != entry.storedSize)
            throw EStreamError("archive entry \"" + entry.Name() + "\" is truncated");
        return;
    }
    // An empty memory target is inflated in place; anything else through a stream of its own.
    const bool inPlace = memory && memory->GetSize() == 0;
    TMemoryStream packed;
    TMemoryStream& work = inPlace ? *memory : packed;
    ReadStored(entry, work);
    // The smaller of the two limits holds here, while raw entries above are bound by maxSize
    // alone.
    DecompressStream(work, std::min(maxSize, kMaxInflatedEntrySize));
    if (!inPlace) CopyStreamData(target, work, work.GetSize());
}

// Null means that no window can be given: there is no carrier, the name is unknown, or the entry
// lives in memory.
std::unique_ptr<TRangeStream> TVrFileCollection::OpenEntryRange(std::string_view name) {
    if (!carrier_) return nullptr;
    TVrFile* entry = Find(name);
    if (!entry || entry->contents) return nullptr;
    // An empty entry needs an empty stream of its own, since size 0 tells TRangeStream to show the
    // whole inner stream, which here would be the entire carrier.
    if (entry->storedSize == 0)
        return std::make_unique<TRangeStream>(std::make_unique<TQrBigMemoryStream>(), 0, 0);
    // Packed bytes cannot be shown through a window, so the entry is inflated whole into memory,
    // and size 0 then shows all of it.
    if (!entry->storedRaw) {
        TMemoryStream inflated;
        ReadEntry(*entry, inflated);
        auto memory = std::make_unique<TQrBigMemoryStream>(inflated.TakeBytes());
        return std::make_unique<TRangeStream>(std::move(memory), 0, 0);
    }
    // A raw entry is read through a newly opened file, so the window can seek without disturbing
    // carrier_.
    if (!resourceCarrier_)
        return std::make_unique<TFileRangeStream>(carrierDiskPath_, entry->storedSize, entry->offset);
    if (resourceModule_.empty())
        return std::make_unique<TResourceRangeStream>(resourceType_, entry->storedSize, entry->offset,
                                                      resourceName_);
    // A resource of another module is read from that module, never from the program's own.
    return std::make_unique<TRangeStream>(
        std::make_unique<TQrBigResourceStream>(resourceModule_, resourceName_, resourceType_),
        entry->storedSize, entry->offset);
}

void TVrFileCollection::ListDir(std::string_view folder, std::vector<std::string>& list) const {
    // Built on the first entry that lies in the folder, so a folder without entries costs no
    // folding of the list.
    std::optional<std::unordered_set<std::string>> folded;  // the list's strings, folded, once needed
    for (int i = 0; i < Count(); ++i) {
        const TVrFile& entry = Item(i);
        if (&entry == endMarker_) continue;
        const std::string& name = entry.Name();
        const size_t slash = LastBackslash(name);
        // The folder part keeps its backslash, so folder must end in one too. "bgm\a.ogg" belongs
        // to "bgm\", "bgm\x\a.ogg" does not, and a name without a backslash belongs to the empty
        // folder.
        const size_t split = slash == std::string::npos ? 0 : slash + 1;
        if (!SameTextCp932(std::string_view(name).substr(0, split), folder)) continue;
        if (!folded) {
            folded.emplace();
            for (const auto& s : list)
                folded->insert(LowerCaseCp932(s));
        }
        if (folded->contains(LowerCaseCp932(std::string_view(name).substr(split)))) continue;
        list.push_back(name);
        folded->insert(LowerCaseCp932(name));
    }
}

// No search for an existing entry of the same name is made here; a caller that wants to replace
// one has to call Remove first.
TVrFile& TVrFileCollection::AddFile(std::string_view name) {
    TVrFile& entry = Add();
    entry.SetName(name);
    return entry;
}

TVrFile& TVrFileCollection::AddMemory(std::string_view name) {
    TVrFile& entry = AddFile(name);
    entry.contents = std::make_unique<TQrMemoryStream>();
    return entry;
}

void TVrFileCollection::Remove(std::string_view name) {
    TVrFile* entry = Find(name);
    if (!entry) return;
    // Cleared before the deletion, so that ListDir never compares with a pointer to a deleted
    // entry.
    if (entry == endMarker_) endMarker_ = nullptr;
    Delete(entry->Index());
}

}  // namespace kavo
