/*
 * Gives archives one 64-bit position over segment files, loose files, memory or a module resource.
 * The segmented forms divide the position by the segment size to get a segment and an offset, then
 * work one segment at a time until the count is met or a piece comes up short. In the file form,
 * reads and writes each share one loop that takes the actual transfer as a callback. The position
 * advances only by the bytes moved, so after a short result it stands where the transfer stopped.
 * The buffered reader sits on top of any of these streams and moves its source ahead of what it
 * has handed out.
 */
#include "files/big_stream.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "files/error.h"
#include "files/path_routines.h"
#include "platform/loose_file.h"
#include "platform/module_resources.h"

namespace kavo {
namespace {

// The error_code overload turns a failed lookup into false instead of an exception, which simply
// ends the segment scans below.
bool IsFile(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

// A count of 0 stands for the whole source from its start.
template <typename Source>
int64_t CountToCopy(Source& source, int64_t count) {
    // A nonzero count leaves the source at its current position. Negative counts pass through too,
    // and the callers drop them with their own check.
    if (count != 0) return count;
    source.SetPosition(0);
    return source.GetSize();
}

}  // namespace

// --- TQrBigFileStream

TQrBigFileStream::TQrBigFileStream(const std::string& fileName, uint32_t mode, int64_t segmentSize)
    : fileName_(fileName), mode_(mode), segmentSize_(segmentSize) {
    // The segment size divides every position later on, so zero must never get past here.
    if (segmentSize_ <= 0) throw EStreamError("invalid segment size");
    const uint32_t access = mode & 0xF;
    // Both kFileOpenWrite (1) and kFileCreate (0xFFFF, whose low 4 bits are 15) take this branch,
    // so opening for plain write also discards the existing data.
    if (access != kFileOpenRead && access != kFileOpenReadWrite) {
        // Continuation segments go as well. A leftover ".001" of a longer file would otherwise be
        // picked up as data at the next open.
        for (int i = 0;; ++i) {
            const std::string name = SegmentFileName(i);
            if (!IsFile(name)) break;
            std::error_code error;
            std::filesystem::remove(name, error);
            if (error) throw EStreamError("cannot delete file \"" + name + "\"");
        }
        // Segment 0 is made at once, so that a stream nothing is written to still leaves its file.
        segments_.push_back(std::make_unique<TFileStream>(fileName_, FileMode::CreateExclusive));
        // segmentSizes_ runs parallel to segments_: each push to one needs a push to the other.
        segmentSizes_.push_back(0);
        return;
    }
    const FileMode open = access == kFileOpenRead ? FileMode::OpenRead : FileMode::OpenReadWrite;
    // Numbering must be unbroken: the scan stops at the first missing segment and ignores those
    // after the gap.
    for (int i = 0;; ++i) {
        const std::string name = SegmentFileName(i);
        if (!IsFile(name)) break;
        auto segment = std::make_unique<TFileStream>(name, open);  // raises when it cannot be opened
        segmentSizes_.push_back(segment->GetSize());
        segments_.push_back(std::move(segment));
    }
    // A read-write open may find no file at all. The stream then starts empty, and the first write
    // creates segment 0.
    if (segments_.empty() && access == kFileOpenRead)
        throw EStreamError("cannot open file \"" + fileName_ + "\"");
}

TQrBigFileStream::~TQrBigFileStream() {
    if (!CanWrite()) return;
    for (auto& segment : segments_)
        segment->Flush();
}

// The dot counts only after the last slash: "data/game.arc" gives "data/game.001" for index 1,
// while "v1.2/game" gives "v1.2/game.001". Three digits are a minimum, so index 1000 gives
// ".1000".
std::string TQrBigFileStream::SegmentFileName(int index) const {
    if (index == 0) return fileName_;
    const size_t slash = fileName_.rfind('/');
    const size_t dot = fileName_.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    char number[16];
    std::snprintf(number, sizeof number, ".%.3d", index);
    return (hasExtension ? fileName_.substr(0, dot) : fileName_) + number;
}

int64_t TQrBigFileStream::GetSize() {
    // A segment counts up to the segment size only, so every position maps onto one segment.
    int64_t size = 0;
    for (const int64_t s : segmentSizes_)
        size += std::min(s, segmentSize_);
    return size;
}

void TQrBigFileStream::SetPosition(int64_t position) {
    // The end itself is allowed, which makes appending possible, but nothing beyond it, so seeking
    // cannot open a gap before a write.
    position_ = std::clamp<int64_t>(position, 0, GetSize());
}

bool TQrBigFileStream::Locate(int64_t& index, int64_t& offset, int64_t& available) const {
    // With a segment size of 100, position 250 gives index 2 and offset 50; if that segment holds
    // 80 bytes, 30 are available.
    index = position_ / segmentSize_;
    offset = position_ % segmentSize_;
    // Reached at the end of a full last segment, where the index equals the segment count.
    if (index >= static_cast<int64_t>(segments_.size())) return false;
    // A segment shorter than the segment size before the last one leaves a hole that reads stop at.
    available = std::min(segmentSizes_[index], segmentSize_) - offset;
    return available > 0;
}

// At position 200 with two full segments of 100, the index equals the count and segment 2 is
// created. The returned pointer stays owned by segments_ and survives growth of the vector, which
// moves only the unique_ptrs.
TFileStream* TQrBigFileStream::SegmentForWrite(int64_t& index, int64_t& offset) {
    index = position_ / segmentSize_;
    offset = position_ % segmentSize_;
    const auto count = static_cast<int64_t>(segments_.size());
    if (index > count) throw EStreamError("segment files of \"" + fileName_ + "\" are not contiguous");
    if (index == count) {
        segments_.push_back(std::make_unique<TFileStream>(SegmentFileName(static_cast<int>(index)),
                                                          FileMode::CreateExclusive));
        segmentSizes_.push_back(0);
    }
    return segments_[index].get();
}

// Locates the segment anew on each turn, since position_ moves with every piece. With segments of
// 100, reading 30 bytes from position 90 takes 10 from segment 0 and 20 from segment 1.
template <typename Move>
int64_t TQrBigFileStream::ReadSegments(int64_t count, Move move) {
    int64_t total = 0;
    int64_t index = 0, offset = 0, available = 0;
    while (total < count && Locate(index, offset, available)) {
        const int64_t want = std::min(available, count - total);
        TFileStream& segment = *segments_[index];
        // Each piece seeks first, because reads and writes share the segment's own file position
        // and it need not match position_.
        if (segment.Seek(offset, SeekOrigin::Begin) != offset) break;
        const int64_t got = move(segment, total, want);
        if (got <= 0) break;
        total += got;
        position_ += got;
        if (got < want) break;
    }
    return total;
}

// Limits each piece by the room left up to the segment size, not by the data present, so a write
// can extend a segment and go on into a new one. With segments of 100, writing 130 bytes at
// position 90 splits into 10, 100 and 20.
template <typename Move>
int64_t TQrBigFileStream::WriteSegments(int64_t count, Move move) {
    int64_t total = 0;
    while (total < count) {
        int64_t index = 0, offset = 0;
        TFileStream& segment = *SegmentForWrite(index, offset);
        const int64_t want = std::min(segmentSize_ - offset, count - total);
        if (segment.Seek(offset, SeekOrigin::Begin) != offset) break;
        const int64_t put = move(segment, total, want);
        if (put <= 0) break;
        total += put;
        position_ += put;
        // Overwriting inside a segment must not shrink its size: with 80 bytes present, 20 bytes
        // at offset 10 leave 80, and 20 at offset 70 make it 90.
        segmentSizes_[index] = std::max(segmentSizes_[index], offset + put);
        if (put < want) break;
    }
    return total;
}

int64_t TQrBigFileStream::Read(void* buffer, int64_t count) {
    if (count <= 0) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    // done is the total from earlier segments, so each piece lands right behind the previous one
    // in the caller's buffer.
    return ReadSegments(count, [out](TFileStream& segment, int64_t done, int64_t want) {
        return segment.Read(out + done, want);
    });
}

// A count of 0 moves nothing here; only the copies into this stream treat it as the whole source.
int64_t TQrBigFileStream::CopyToStream(TStream& target, int64_t count) {
    if (count <= 0) return 0;
    return ReadSegments(count, [&target](TFileStream& segment, int64_t, int64_t want) {
        return CopyStreamData(target, segment, want);
    });
}

int64_t TQrBigFileStream::Write(const void* buffer, int64_t count) {
    if (count <= 0 || !CanWrite()) return 0;
    const auto* in = static_cast<const uint8_t*>(buffer);
    return WriteSegments(count, [in](TFileStream& segment, int64_t done, int64_t want) {
        return segment.Write(in + done, want);
    });
}

int64_t TQrBigFileStream::CopyFromStream(TStream& source, int64_t count) {
    // Tested before CountToCopy, so a read-only stream leaves the source's position alone.
    if (!CanWrite()) return 0;
    count = CountToCopy(source, count);
    if (count <= 0) return 0;
    return WriteSegments(count, [&source](TFileStream& segment, int64_t, int64_t want) {
        return CopyStreamData(segment, source, want);
    });
}

// Goes through a buffer, because a TQrBigStream source is not a TStream that CopyStreamData could
// read. The buffer is no larger than the count or 1,048,576 bytes: copying 3,000,000 bytes takes
// two full blocks and one of 902,848.
int64_t TQrBigFileStream::CopyFrom(TQrBigStream& source, int64_t count) {
    if (!CanWrite()) return 0;
    count = CountToCopy(source, count);
    if (count <= 0) return 0;
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min(count, kCopyBufferSize)));
    int64_t total = 0;
    while (total < count) {
        const int64_t got = source.Read(buffer.data(), std::min<int64_t>(buffer.size(), count - total));
        if (got <= 0) break;
        const int64_t put = Write(buffer.data(), got);
        total += put;
        // A short write ends the copy, and only the bytes written are counted.
        if (put < got) break;
    }
    return total;
}

// --- TQrBigLooseStream

std::unique_ptr<TQrBigLooseStream> TQrBigLooseStream::Open(const std::string& diskFolder,
                                                           std::string_view name, int64_t segmentSize,
                                                           platform::TNameForm form) {
    if (segmentSize <= 0) throw EStreamError("invalid segment size");
    // The segments' names as TQrBigFileStream::SegmentFileName forms them, on the name.
    // A real path is UTF-8, whose bytes a Shift-JIS scan would pair wrongly.
    const size_t at =
        form == platform::TNameForm::RealPath ? name.find_last_of("/.") : LastDelimiter(name, "\\/.");
    // Only a dot found as the last delimiter starts an extension: "voice.arc" has the stem
    // "voice", while "a.b/voice" keeps its whole name.
    const std::string_view stem = at != std::string_view::npos && name[at] == '.' ? name.substr(0, at) : name;
    // The constructor is private, so std::make_unique cannot call it.
    std::unique_ptr<TQrBigLooseStream> stream(new TQrBigLooseStream(segmentSize));
    for (int i = 0;; ++i) {
        std::string segmentName(name);
        if (i > 0) {
            char number[16];
            std::snprintf(number, sizeof number, ".%.3d", i);
            segmentName = std::string(stem) + number;
        }
        auto segment = std::make_unique<platform::TLooseFile>(diskFolder, segmentName, form);
        // The first segment that does not open ends the list; when that is already segment 0, the
        // result is nullptr.
        if (!segment->IsOpen()) break;
        stream->segments_.push_back(std::move(segment));
    }
    if (stream->segments_.empty()) return nullptr;
    return stream;
}

TQrBigLooseStream::TQrBigLooseStream(int64_t segmentSize) : segmentSize_(segmentSize) {}

TQrBigLooseStream::~TQrBigLooseStream() = default;

int64_t TQrBigLooseStream::GetSize() {
    // As for TQrBigFileStream: a segment counts up to the segment size only.
    int64_t size = 0;
    for (const auto& segment : segments_)
        size += std::min(segment->Size(), segmentSize_);
    return size;
}

void TQrBigLooseStream::SetPosition(int64_t position) {
    position_ = std::clamp<int64_t>(position, 0, GetSize());
}

// Splits the position as the file form does, but ReadAt takes the offset directly, so no seek is
// needed. A count of 0 or less never enters the loop and returns 0.
int64_t TQrBigLooseStream::Read(void* buffer, int64_t count) {
    int64_t total = 0;
    while (total < count) {
        const int64_t index = position_ / segmentSize_;
        const int64_t offset = position_ % segmentSize_;
        if (index >= static_cast<int64_t>(segments_.size())) break;
        platform::TLooseFile& segment = *segments_[static_cast<size_t>(index)];
        // A segment shorter than the segment size before the last one leaves a hole that reads stop at.
        const int64_t available = std::min(segment.Size(), segmentSize_) - offset;
        if (available <= 0) break;
        const int64_t want = std::min(available, count - total);
        const int64_t got = segment.ReadAt(static_cast<char*>(buffer) + total, want, offset);
        if (got <= 0) break;
        total += got;
        position_ += got;
        if (got < want) break;
    }
    return total;
}

// --- TQrBigMemoryStream

int64_t TQrBigMemoryStream::CopyFrom(TQrBigStream& source, int64_t count) {
    auto* other = dynamic_cast<TQrBigMemoryStream*>(&source);
    // A stream cannot copy from itself: the write would move the memory it reads from.
    if (!other || other == this) return 0;
    return CopyStreamData(memory_, other->memory_, count);
}

int64_t TQrBigMemoryStream::CopyFromStream(TStream& source, int64_t count) {
    return CopyStreamData(memory_, source, count);
}

int64_t TQrBigMemoryStream::CopyToStream(TStream& target, int64_t count) {
    // Keeps a count of 0 or less away from CopyStreamData, so it moves nothing.
    return count > 0 ? CopyStreamData(target, memory_, count) : 0;
}

// --- TQrBigResourceStream

TQrBigResourceStream::TQrBigResourceStream(const std::string& module, const std::string& resourceName,
                                           const std::string& resourceType)
    : resourceType_(resourceType), resourceName_(resourceName) {
    const std::string path = module.empty() ? std::string(platform::kSelfModulePath) : module;
    const platform::ModuleResource found = platform::FindModuleResource(path, resourceType, resourceName);
    // Only Found goes on past the switch; the other statuses raise before the module file is
    // opened.
    switch (found.status) {
        case platform::ModuleResourceStatus::Found:
            break;
        case platform::ModuleResourceStatus::NoSuchResource:
            throw EStreamError("resource " + resourceName + " of type " + resourceType + " not found");
        case platform::ModuleResourceStatus::NoModule:
            throw EStreamError("cannot load module \"" + path + "\"");
        case platform::ModuleResourceStatus::Damaged:
            throw EStreamError("module \"" + path + "\" is damaged");
    }
    // The module is read as an ordinary file, with offset_ and size_ marking the resource's bytes
    // in it.
    module_ = std::make_unique<TFileStream>(path, FileMode::OpenRead);
    offset_ = static_cast<int64_t>(found.offset);
    size_ = static_cast<int64_t>(found.size);
}

// There is no upper limit here: a position past the end is kept, and ReadBytes then returns 0.
void TQrBigResourceStream::SetPosition(int64_t position) {
    position_ = std::max<int64_t>(0, position);
}

int64_t TQrBigResourceStream::Write(const void*, int64_t) {
    throw EStreamError("a resource stream cannot be written");
}

int64_t TQrBigResourceStream::CopyFrom(TQrBigStream& source, int64_t count) {
    if (!dynamic_cast<TQrBigResourceStream*>(&source)) return 0;
    return Write(nullptr, count);  // raises
}

int64_t TQrBigResourceStream::CopyFromStream(TStream&, int64_t count) {
    return Write(nullptr, count);
}

// Positions count from the start of the resource. With offset_ 5000, size_ 300 and position_ 250,
// a request for 100 seeks to 5250 and is cut to 50, so bytes of the module behind the resource are
// not handed out.
template <typename Move>
int64_t TQrBigResourceStream::ReadBytes(int64_t count, Move move) {
    if (count <= 0 || position_ >= size_) return 0;
    const int64_t want = std::min(count, size_ - position_);
    if (module_->Seek(offset_ + position_, SeekOrigin::Begin) != offset_ + position_) return 0;
    // A negative result counts as 0, so position_ cannot move backwards.
    const int64_t got = std::max<int64_t>(0, move(*module_, want));
    position_ += got;
    return got;
}

int64_t TQrBigResourceStream::Read(void* buffer, int64_t count) {
    return ReadBytes(count, [buffer](TFileStream& file, int64_t want) { return file.Read(buffer, want); });
}

int64_t TQrBigResourceStream::CopyToStream(TStream& target, int64_t count) {
    return ReadBytes(
        count, [&target](TFileStream& file, int64_t want) { return CopyStreamData(target, file, want); });
}

// --- TQrBuffBigStream

TQrBuffBigStream::~TQrBuffBigStream() {
    // After one block of 102,400 bytes of which 100 were handed out, the source moves back by
    // 102,300. This uses source_, so the source must outlive this object.
    const int64_t unread = buffer_.GetSize() - buffer_.GetPosition();
    if (unread > 0) source_.SetPosition(source_.GetPosition() - unread);
}

// Serves from buffer_ and refills it only once it is drained, so a large request may span several
// blocks. Meanwhile the source stands ahead of the bytes handed out, and its position must not be
// changed from elsewhere.
int64_t TQrBuffBigStream::Read(void* buffer, int64_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t total = 0;
    while (total < count) {
        int64_t left = buffer_.GetSize() - buffer_.GetPosition();
        if (left <= 0) {
            buffer_.Clear();
            // The last block shrinks to what the source has left; nothing left ends the read.
            const int64_t want = std::min(source_.GetSize() - source_.GetPosition(), kBlockSize);
            if (want <= 0) break;
            source_.CopyToStream(buffer_, want);
            // The copy leaves the buffer's position behind the new bytes, so it must go back to 0
            // before they can be read.
            buffer_.SetPosition(0);
            left = buffer_.GetSize();
            // Without this exit, a source that reports bytes but delivers none would keep the loop
            // running forever.
            if (left <= 0) break;
        }
        total += buffer_.Read(out + total, std::min(left, count - total));
    }
    return total;
}

}  // namespace kavo
