/*
 * Implements streams over memory and over C files, plus the copy loop that joins two of them. The
 * base class builds sizes, remaining counts and exact transfers from the virtual Read, Write and
 * Seek, so a new form has to supply only those three. The memory form keeps a byte vector and a
 * position that may stand beyond its end. That vector leaves grown bytes uninitialised, so whoever
 * grows it must fill or clear them.
 */
#include "files/stream.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <utility>

#include "files/error.h"

namespace kavo {

// Measures by seeking to the end and back, so Seek must support the End origin and the caller's
// position is kept.
int64_t TStream::GetSize() {
    const int64_t here = Seek(0, SeekOrigin::Current);
    const int64_t size = Seek(0, SeekOrigin::End);
    Seek(here, SeekOrigin::Begin);
    return size;
}

void TStream::SetSize(int64_t) { throw EStreamError("stream cannot change its size"); }

int64_t TStream::Remaining() { return std::max<int64_t>(0, GetSize() - GetPosition()); }

// A short read raises only after the available bytes were taken, so the position may already have
// moved. Counts of 0 or less do nothing.
void TStream::ReadBuffer(void* buffer, int64_t count) {
    if (count <= 0) return;
    if (Read(buffer, count) != count) throw EStreamError("stream read error: unexpected end of data");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count <= 0) return;
    if (Write(buffer, count) != count) throw EStreamError("stream write error");
}

// --- TMemoryStream

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    const int64_t size = GetSize();
    if (count <= 0 || position_ >= size) return 0;
    // With 10 bytes, position 8 and count 5, n is 2.
    const int64_t n = std::min(count, size - position_);
    std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

// The buffer must not point into this stream's own memory, since the resize may move it. With 4
// bytes, position 6 and count 3, end is 9: bytes 4 and 5 become zero, and 6 to 8 come from the
// buffer.
int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    const int64_t end = position_ + count;
    const int64_t size = GetSize();
    if (end > size) {
        data_.resize(static_cast<size_t>(end));
        // A write beyond the end leaves a gap that reads as zero.
        if (position_ > size) std::memset(data_.data() + size, 0, static_cast<size_t>(position_ - size));
    }
    std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
    position_ = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
    int64_t target = offset;
    if (origin == SeekOrigin::Current) target = position_ + offset;
    if (origin == SeekOrigin::End) target = GetSize() + offset;
    // A memory stream may stand beyond its end (a later write fills the gap), never before 0.
    position_ = std::max<int64_t>(0, target);
    return position_;
}

void TMemoryStream::SetSize(int64_t size) {
    const int64_t old = GetSize();
    SetSizeForOverwrite(size);
    if (size > old) std::memset(data_.data() + old, 0, static_cast<size_t>(size - old));
}

void TMemoryStream::SetSizeForOverwrite(int64_t size) {
    data_.resize(static_cast<size_t>(std::max<int64_t>(0, size)));
    // Shrinking pulls the position back: position 50 with a new size of 20 becomes 20.
    position_ = std::min(position_, GetSize());
}

// The pointer holds until the memory is next resized. The size counts the whole room at once, even
// if the caller then fills less of it.
uint8_t* TMemoryStream::MemoryForOverwrite(int64_t count) {
    const int64_t size = GetSize();
    const int64_t end = position_ + std::max<int64_t>(0, count);
    if (end > size) {
        data_.resize(static_cast<size_t>(end));
        if (position_ > size) std::memset(data_.data() + size, 0, static_cast<size_t>(position_ - size));
    }
    return data_.data() + position_;
}

void TMemoryStream::Clear() {
    data_.clear();
    position_ = 0;
}

TByteBuffer TMemoryStream::TakeBytes() {
    position_ = 0;
    return std::exchange(data_, {});
}

void TMemoryStream::LoadFromFile(const std::string& path) {
    // Opened before Clear, so a file that cannot be opened leaves the old contents in place.
    TFileStream file(path, FileMode::OpenRead);
    Clear();
    CopyStreamData(*this, file, 0);
    position_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& path) {
    TFileStream file(path, FileMode::Create);
    file.WriteBuffer(data_.data(), GetSize());
}

// --- TFileStream

TFileStream::TFileStream(const std::string& path, FileMode mode) : path_(path) {
    const char* how = "rb";
    // The r+b modes need an existing file and keep its bytes, w+b empties one that exists, and the
    // added x makes opening fail instead.
    switch (mode) {
        case FileMode::OpenRead: how = "rb"; break;
        case FileMode::OpenWrite:
        case FileMode::OpenReadWrite: how = "r+b"; break;
        case FileMode::Create: how = "w+b"; break;
        case FileMode::CreateExclusive: how = "w+bx"; break;
    }
    file_ = std::fopen(path.c_str(), how);
    if (!file_) throw EStreamError("cannot open file \"" + path + "\"");
}

TFileStream::~TFileStream() {
    if (file_) std::fclose(file_);
}

// A short count may mean the end or an error; fread does not tell which. On a file open for both
// directions, C requires a seek between writing and reading, which SetPosition and GetPosition
// both perform.
int64_t TFileStream::Read(void* buffer, int64_t count) {
    if (count <= 0) return 0;
    return static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(count), file_));
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    return static_cast<int64_t>(std::fwrite(buffer, 1, static_cast<size_t>(count), file_));
}

int64_t TFileStream::Seek(int64_t offset, SeekOrigin origin) {
    const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    // A seek before the start fails and leaves the position where it was.
    std::fseek(file_, static_cast<long>(offset), whence);
    return static_cast<int64_t>(std::ftell(file_));
}

int64_t TFileStream::GetSize() {
    const long here = std::ftell(file_);
    std::fseek(file_, 0, SEEK_END);
    const long size = std::ftell(file_);
    std::fseek(file_, here, SEEK_SET);
    return static_cast<int64_t>(size);
}

void TFileStream::SetSize(int64_t size) {
    // The resize goes through the path, not the handle, so buffered writes must reach the file
    // first.
    std::fflush(file_);
    std::error_code error;
    std::filesystem::resize_file(path_, static_cast<uintmax_t>(std::max<int64_t>(0, size)), error);
    if (error) throw EStreamError("cannot resize file \"" + path_ + "\"");
    if (GetPosition() > size) Seek(size, SeekOrigin::Begin);
}

void TFileStream::Flush() { std::fflush(file_); }

// --- copying

int64_t CopyStreamData(TStream& target, TStream& source, int64_t n) {
    if (n == 0) {
        source.SetPosition(0);
        n = source.GetSize();
    }
    if (n <= 0) return 0;
    if (auto* memory = dynamic_cast<TMemoryStream*>(&source)) {
        const int64_t position = memory->GetPosition();
        const int64_t available = std::max<int64_t>(0, memory->GetSize() - position);
        const int64_t count = std::min(n, available);
        if (&target == &source) {
            // Writing may move the very memory being read: copy it out first.
            const std::vector<uint8_t> bytes(memory->Memory() + position, memory->Memory() + position + count);
            return target.Write(bytes.data(), count);
        }
        const int64_t written = target.Write(memory->Memory() + position, count);
        // Reading through the pointer moved nothing, so the source advances here by what the
        // target took.
        memory->Seek(written, SeekOrigin::Current);
        return written;
    }
    constexpr int64_t kMaxBuffer = 10'485'760;
    constexpr int64_t kStep = 1'048'576;
    int64_t bufferSize = std::min(n, kMaxBuffer);
    std::unique_ptr<uint8_t[]> buffer;
    // If memory is short, the buffer shrinks by kStep per attempt; a request no larger than kStep
    // gets a single attempt.
    while (!buffer) {
        buffer.reset(new (std::nothrow) uint8_t[static_cast<size_t>(bufferSize)]);
        if (buffer) break;
        bufferSize -= kStep;
        if (bufferSize <= 0) throw std::bad_alloc();
    }
    int64_t copied = 0;
    // Copying 25,000,000 bytes with a full buffer takes two rounds of 10,485,760 and one of
    // 4,028,480.
    while (copied < n) {
        const int64_t want = std::min(bufferSize, n - copied);
        const int64_t got = source.Read(buffer.get(), want);
        if (got <= 0) break;
        const int64_t written = target.Write(buffer.get(), got);
        copied += written;
        if (written < got) break;
    }
    return copied;
}

}  // namespace kavo
