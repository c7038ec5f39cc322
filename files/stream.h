#pragma once
// The general stream abstraction every binary format is read and written through, with memory and
// file forms. Positions and sizes are 64-bit.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace kavo {

enum class SeekOrigin { Begin, Current, End };

// Leaves new elements uninitialised when a vector grows, so that a buffer about to be overwritten
// (a whole file read into memory) is not zero-filled first.
template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <typename U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using TByteBuffer = std::vector<uint8_t, DefaultInitAllocator<uint8_t>>;

class TStream {
public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Return the number of bytes moved, which may be fewer than asked.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // Returns the new position.
    virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual int64_t GetSize();
    virtual void SetSize(int64_t size);

    int64_t GetPosition() { return Seek(0, SeekOrigin::Current); }
    void SetPosition(int64_t position) { Seek(position, SeekOrigin::Begin); }
    // Bytes between the position and the end, never negative.
    int64_t Remaining();

    // Move exactly count bytes or raise EStreamError.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(TByteBuffer bytes) : data_(std::move(bytes)) {}
    explicit TMemoryStream(const std::vector<uint8_t>& bytes) : data_(bytes.begin(), bytes.end()) {}
    explicit TMemoryStream(const std::string& bytes) : data_(bytes.begin(), bytes.end()) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t GetSize() override { return static_cast<int64_t>(data_.size()); }
    // New bytes read as zero.
    void SetSize(int64_t size) override;
    // New bytes are left undefined: for a caller that fills them at once.
    void SetSizeForOverwrite(int64_t size);
    // Room for count bytes at the position, for a caller that reads them straight in and then moves the
    // position past what it filled. Only a gap between the end and the position is zeroed, as Write does.
    uint8_t* MemoryForOverwrite(int64_t count);

    void Clear();
    uint8_t* Memory() { return data_.data(); }
    const TByteBuffer& Bytes() const { return data_; }
    TByteBuffer TakeBytes();
    // Paths are names on disk (UTF-8).
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path);

private:
    TByteBuffer data_;
    int64_t position_ = 0;
};

enum class FileMode { OpenRead, OpenWrite, OpenReadWrite, Create, CreateExclusive };

// A file on disk by its path (UTF-8). Opening failures raise EStreamError.
class TFileStream : public TStream {
public:
    TFileStream(const std::string& path, FileMode mode);
    ~TFileStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t GetSize() override;
    void SetSize(int64_t size) override;
    void Flush();
    const std::string& FileName() const { return path_; }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
};

// Copies n bytes from the source's position into the target; n 0 copies the whole source from its
// start. A source that ends early stops the copy: the result is the number of bytes really copied.
int64_t CopyStreamData(TStream& target, TStream& source, int64_t n);

}  // namespace kavo
