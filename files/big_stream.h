#pragma once
// Streams with 64-bit sizes and positions for archives: a file that spans numbered segment files,
// a memory form, a read-only form over a module resource, and a read-ahead buffer.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/stream.h"
#include "platform/loose_file.h"

namespace kavo {

// The file-mode word: access in the low 4 bits, sharing in bits 4..7. Sharing is not enforced on
// this platform.
inline constexpr uint32_t kFileOpenRead = 0x0000;
inline constexpr uint32_t kFileOpenWrite = 0x0001;
inline constexpr uint32_t kFileOpenReadWrite = 0x0002;
inline constexpr uint32_t kFileShareExclusive = 0x0010;
inline constexpr uint32_t kFileShareDenyWrite = 0x0020;
inline constexpr uint32_t kFileShareDenyRead = 0x0030;
inline constexpr uint32_t kFileShareDenyNone = 0x0040;
inline constexpr uint32_t kFileCreate = 0xFFFF;

inline constexpr int64_t kBigFileSegmentSize = 1'073'741'824;

// The base versions do nothing and return 0.
class TQrBigStream {
public:
    virtual ~TQrBigStream() = default;
    TQrBigStream(const TQrBigStream&) = delete;
    TQrBigStream& operator=(const TQrBigStream&) = delete;

    virtual int64_t GetSize() { return 0; }
    virtual int64_t GetPosition() { return 0; }
    virtual void SetPosition(int64_t) {}
    virtual int64_t Write(const void*, int64_t) { return 0; }
    virtual int64_t Read(void*, int64_t) { return 0; }
    // count 0 copies the whole source from its position 0. The results are the bytes really moved.
    virtual int64_t CopyFrom(TQrBigStream&, int64_t) { return 0; }
    virtual int64_t CopyFromStream(TStream&, int64_t) { return 0; }
    virtual int64_t CopyToStream(TStream&, int64_t) { return 0; }

protected:
    TQrBigStream() = default;
};

// Segment 0 is the file itself, segment i its name without extension plus ".%.3d". Paths are
// names on disk (UTF-8).
class TQrBigFileStream : public TQrBigStream {
public:
    TQrBigFileStream(const std::string& fileName, uint32_t mode, int64_t segmentSize = kBigFileSegmentSize);
    ~TQrBigFileStream() override;

    int64_t GetSize() override;
    int64_t GetPosition() override { return position_; }
    void SetPosition(int64_t position) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Read(void* buffer, int64_t count) override;
    int64_t CopyFrom(TQrBigStream& source, int64_t count) override;
    int64_t CopyFromStream(TStream& source, int64_t count) override;
    int64_t CopyToStream(TStream& target, int64_t count) override;

    std::string SegmentFileName(int index) const;
    const std::string& FileName() const { return fileName_; }

private:
    static constexpr int64_t kCopyBufferSize = 1'048'576;

    bool CanWrite() const { return (mode_ & 0xF) != kFileOpenRead; }
    // The segment that holds position_ and the bytes it has from there on; false past the last byte.
    bool Locate(int64_t& index, int64_t& offset, int64_t& available) const;
    // The segment for a write at position_, created when it is the next one; nullptr when none.
    TFileStream* SegmentForWrite(int64_t& index, int64_t& offset);
    // Move segment by segment from position_; move(segment, done, want) returns the bytes it moved.
    template <typename Move>
    int64_t ReadSegments(int64_t count, Move move);
    template <typename Move>
    int64_t WriteSegments(int64_t count, Move move);

    std::string fileName_;
    uint32_t mode_;
    int64_t segmentSize_;
    int64_t position_ = 0;
    std::vector<std::unique_ptr<TFileStream>> segments_;
    std::vector<int64_t> segmentSizes_;  // kept by the writes; nobody else may write while open
};

// A loose file of a project read with the segment files that continue it, as TQrBigFileStream reads
// them (name without extension + ".001" ...): each segment is opened by its name below the folder
// through the walk that checks it (platform::TLooseFile), so none is reached through a link leading
// out. Read only.
class TQrBigLooseStream : public TQrBigStream {
public:
    // nullptr when the name reaches no regular file below the folder. The segments' names are formed
    // on the name in its form: in a real path only "/" separates folders.
    static std::unique_ptr<TQrBigLooseStream> Open(const std::string& diskFolder, std::string_view name,
                                                   int64_t segmentSize = kBigFileSegmentSize,
                                                   platform::TNameForm form = platform::TNameForm::Project);
    ~TQrBigLooseStream() override;

    int64_t GetSize() override;
    int64_t GetPosition() override { return position_; }
    void SetPosition(int64_t position) override;
    int64_t Read(void* buffer, int64_t count) override;

private:
    explicit TQrBigLooseStream(int64_t segmentSize);

    int64_t segmentSize_;
    int64_t position_ = 0;
    std::vector<std::unique_ptr<platform::TLooseFile>> segments_;
};

class TQrBigMemoryStream : public TQrBigStream {
public:
    TQrBigMemoryStream() = default;
    // Takes the bytes over without copying them.
    explicit TQrBigMemoryStream(TByteBuffer bytes) : memory_(std::move(bytes)) {}

    int64_t GetSize() override { return memory_.GetSize(); }
    int64_t GetPosition() override { return memory_.GetPosition(); }
    void SetPosition(int64_t position) override { memory_.SetPosition(position); }
    int64_t Write(const void* buffer, int64_t count) override { return memory_.Write(buffer, count); }
    int64_t Read(void* buffer, int64_t count) override { return memory_.Read(buffer, count); }
    // Only from another memory stream; any other source copies nothing.
    int64_t CopyFrom(TQrBigStream& source, int64_t count) override;
    int64_t CopyFromStream(TStream& source, int64_t count) override;
    int64_t CopyToStream(TStream& target, int64_t count) override;

    void SaveToFile(const std::string& fileName) { memory_.SaveToFile(fileName); }
    void LoadFromFile(const std::string& fileName) { memory_.LoadFromFile(fileName); }

private:
    TMemoryStream memory_;
};

// A read-only stream over a module resource; writing raises EStreamError, and so does opening a
// resource that does not exist.
class TQrBigResourceStream : public TQrBigStream {
public:
    // module: the module file on disk (UTF-8), empty for the running executable.
    TQrBigResourceStream(const std::string& module, const std::string& resourceName,
                         const std::string& resourceType);

    int64_t GetSize() override { return size_; }
    int64_t GetPosition() override { return position_; }
    void SetPosition(int64_t position) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Read(void* buffer, int64_t count) override;
    // Only from another resource stream, which then fails as a write; any other source copies nothing.
    int64_t CopyFrom(TQrBigStream& source, int64_t count) override;
    int64_t CopyFromStream(TStream& source, int64_t count) override;
    int64_t CopyToStream(TStream& target, int64_t count) override;

    const std::string& ResourceType() const { return resourceType_; }
    const std::string& ResourceName() const { return resourceName_; }

private:
    template <typename Move>
    int64_t ReadBytes(int64_t count, Move move);

    std::unique_ptr<TFileStream> module_;
    int64_t offset_ = 0;
    int64_t size_ = 0;
    int64_t position_ = 0;
    std::string resourceType_;
    std::string resourceName_;
};

// Reads a big stream in blocks. Destroying it moves the source back over the bytes it buffered but
// did not hand out, so the source stands right after the last byte read.
class TQrBuffBigStream {
public:
    explicit TQrBuffBigStream(TQrBigStream& source) : source_(source) {}
    ~TQrBuffBigStream();
    TQrBuffBigStream(const TQrBuffBigStream&) = delete;
    TQrBuffBigStream& operator=(const TQrBuffBigStream&) = delete;

    // Stops early, with the short count, when the source ends.
    int64_t Read(void* buffer, int64_t count);

private:
    static constexpr int64_t kBlockSize = 102'400;

    TQrBigStream& source_;
    TMemoryStream buffer_;
};

}  // namespace kavo
