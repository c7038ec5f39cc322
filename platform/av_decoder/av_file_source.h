#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/av_decoder/av_source.h"

namespace kavo::av {

// A regular file on disk, opened for reading only and never by waiting on a FIFO; Open gives nullptr
// when it cannot be opened or is anything else.
class TFileAvSource : public IAvSource {
public:
    static std::unique_ptr<TFileAvSource> Open(const std::string& path);
    ~TFileAvSource() override;
    int64_t Size() override { return size_; }
    int64_t ReadAt(int64_t offset, void* buffer, int64_t count) override;

private:
    TFileAvSource(int fd, int64_t size) : fd_(fd), size_(size) {}
    int fd_;
    int64_t size_;
};

}  // namespace kavo::av
