/*
 * Gives data already in memory the IAvSource interface that the demuxer reads through.
 */
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/av_decoder/av_source.h"

namespace kavo::av {

// Bytes of its own, copied in.
class TMemoryAvSource : public IAvSource {
public:
    // The caller may free data once this returns.
    TMemoryAvSource(const void* data, size_t size);
    int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
    int64_t ReadAt(int64_t offset, void* buffer, int64_t count) override;

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace kavo::av
