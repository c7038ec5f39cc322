#pragma once
// Read-only windows on a big stream, handed wherever a plain stream is expected (the media players
// read archive entries and whole files through them).
#include <cstdint>
#include <memory>
#include <string>

#include "files/big_stream.h"
#include "files/stream.h"

namespace kavo {

// Shows the bytes [start, start + size) of the inner stream as positions 0 .. size. Size 0 means
// the whole inner stream, cut short where it ends. A window that does not lie inside the inner stream
// raises EStreamError. Writing writes nothing.
class TRangeStream : public TStream {
public:
    TRangeStream(std::unique_ptr<TQrBigStream> inner, int64_t size, int64_t start);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t GetSize() override { return size_; }

private:
    int64_t start_;
    int64_t size_;
    std::unique_ptr<TQrBigStream> inner_;
};

// A window on a file (UTF-8 path on disk), opened for reading with deny-write sharing.
class TFileRangeStream : public TRangeStream {
public:
    TFileRangeStream(const std::string& fileName, int64_t size, int64_t start);
};

// A window on a resource of the running executable.
class TResourceRangeStream : public TRangeStream {
public:
    TResourceRangeStream(const std::string& resourceType, int64_t size, int64_t start,
                         const std::string& resourceName);
};

}  // namespace kavo
