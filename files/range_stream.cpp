/*
 * Presents a section of another stream as a stream of its own, numbered from 0. The inner stream's
 * position is the only one kept: Read measures what is left from it, and Seek moves it and
 * converts the result back. The constructor therefore has to place it at the start of the window
 * before the first read.
 */
#include "files/range_stream.h"

#include <algorithm>
#include <limits>

#include "files/error.h"

namespace kavo {
namespace {

int64_t SaturatingAdd(int64_t a, int64_t b) {
    int64_t sum;
    // A sum overflows only when both terms have the same sign, so the sign of b tells which limit
    // to return.
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

}  // namespace

TRangeStream::TRangeStream(std::unique_ptr<TQrBigStream> inner, int64_t size, int64_t start)
    : start_(start), size_(size), inner_(std::move(inner)) {
    const int64_t whole = inner_->GetSize();
    // Start and size usually come from an archive index, so they are checked against the data.
    if (start_ < 0 || size_ < 0 || start_ > whole || size_ > whole - start_)
        throw EStreamError("stream window lies outside the data");
    // A size of 0 means everything from the start to the end of the data.
    if (size_ == 0) size_ = whole - start_;
    inner_->SetPosition(start_);
}

int64_t TRangeStream::Read(void* buffer, int64_t count) {
    const int64_t left = start_ + size_ - inner_->GetPosition();
    if (count <= 0 || left <= 0) return 0;
    return inner_->Read(buffer, std::min(count, left));
}

int64_t TRangeStream::Seek(int64_t offset, SeekOrigin origin) {
    int64_t target = inner_->GetPosition();
    switch (origin) {
        case SeekOrigin::Begin:
            target = SaturatingAdd(start_, offset);
            break;
        case SeekOrigin::Current:
            target = SaturatingAdd(target, offset);
            break;
        case SeekOrigin::End:
            target = SaturatingAdd(start_ + size_, offset);
            break;
    }
    // Targets outside the window stop at its nearer edge.
    inner_->SetPosition(std::clamp(target, start_, start_ + size_));
    return inner_->GetPosition() - start_;
}

TFileRangeStream::TFileRangeStream(const std::string& fileName, int64_t size, int64_t start)
    : TRangeStream(std::make_unique<TQrBigFileStream>(fileName, kFileOpenRead | kFileShareDenyWrite), size,
                   start) {}

TResourceRangeStream::TResourceRangeStream(const std::string& resourceType, int64_t size, int64_t start,
                                           const std::string& resourceName)
    : TRangeStream(std::make_unique<TQrBigResourceStream>(std::string(), resourceName, resourceType), size,
                   start) {}

}  // namespace kavo
