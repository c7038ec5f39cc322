/*
 * Turns the whole contents of a memory stream into their compressed or inflated form, in place,
 * through zlib. Both functions first take the bytes out of the stream, so that its own buffer can
 * receive the output while the taken bytes serve as input. The same bytes are the copy that
 * Restore writes back, with the old position, before a zlib failure is thrown.
 */
#include "files/compression.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "files/error.h"

namespace kavo {
namespace {

constexpr int64_t kInflateChunk = 1'000'000;  // the least the output grows by

// Puts the original bytes back when an operation fails half-way.
void Restore(TMemoryStream& stream, const TByteBuffer& bytes, int64_t position) {
    stream.Clear();
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(position);
}

}  // namespace

void CompressStream(TMemoryStream& stream) {
    const int64_t position = stream.GetPosition();
    const TByteBuffer input = stream.TakeBytes();
    // compressBound is the worst case for this input, so one compress2 call is enough. outSize
    // goes in as the room available and comes back as the length written, which the later SetSize
    // trims to.
    uLongf outSize = compressBound(static_cast<uLong>(input.size()));
    stream.SetSizeForOverwrite(static_cast<int64_t>(outSize));
    const int result =
        compress2(stream.Memory(), &outSize, input.data(), static_cast<uLong>(input.size()), 1);
    if (result != Z_OK) {
        Restore(stream, input, position);
        throw EStreamError("compression failed");
    }
    stream.SetSize(static_cast<int64_t>(outSize));
    stream.Seek(0, SeekOrigin::End);
}

void DecompressStream(TMemoryStream& stream, int64_t maxSize) {
    const int64_t position = stream.GetPosition();
    const TByteBuffer input = stream.TakeBytes();
    // Zeroed allocator fields make zlib use its own memory functions.
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        Restore(stream, input, position);
        throw EStreamError("decompression failed");
    }
    const uint8_t* next = input.data();
    const auto inputSize = static_cast<int64_t>(input.size());
    size_t inLeft = input.size();
    int64_t produced = 0;
    int result = Z_OK;
    const char* failure = nullptr;
    bool overLimit = false;
    uint8_t probe = 0;
    while (result != Z_STREAM_END) {
        // The one-byte probe tells an exact fit from an overflow. With maxSize 10, a 10-byte
        // result reaches Z_STREAM_END with the probe untouched, while an 11-byte one writes into
        // it and fails.
        if (produced >= maxSize) {
            // Full: only the end of the stream may still come, with no more output.
            z.next_out = &probe;
            z.avail_out = 1;
        } else {
            // The output is rarely smaller than the input, and growing with what came so far moves
            // the buffer a few times only.
            const int64_t chunk = std::min({std::max({kInflateChunk, produced, inputSize}),
                                            maxSize - produced, int64_t{std::numeric_limits<uInt>::max()}});
            // With 300,000 input bytes and a high limit the size goes 1,000,000, 2,000,000,
            // 4,000,000. Growing can move the buffer, so next_out is worked out afresh from
            // Memory() each time.
            stream.SetSizeForOverwrite(produced + chunk);
            z.next_out = stream.Memory() + produced;
            z.avail_out = static_cast<uInt>(chunk);
        }
        const uInt outBefore = z.avail_out;
        // zlib counts input in uInt, so longer input is handed over in several steps.
        const uInt inStep = static_cast<uInt>(std::min<size_t>(inLeft, std::numeric_limits<uInt>::max()));
        z.next_in = const_cast<Bytef*>(next);
        z.avail_in = inStep;
        result = inflate(&z, Z_NO_FLUSH);
        const uInt consumed = inStep - z.avail_in;
        next += consumed;
        inLeft -= consumed;
        const uInt written = outBefore - z.avail_out;
        if (produced >= maxSize) {
            if (written != 0) {
                failure = "compressed data inflates beyond the allowed size";
                overLimit = true;
                break;
            }
        } else {
            produced += written;
        }
        if (result == Z_STREAM_END) break;
        // Z_BUF_ERROR only says that this call could not go on; the progress check below decides
        // whether that is final.
        if (result != Z_OK && result != Z_BUF_ERROR) {
            failure = "compressed data damaged";
            break;
        }
        // No progress with all input used: the stream was cut short.
        if (consumed == 0 && written == 0) {
            // Empty input ends here on the first turn, with nothing consumed and nothing written.
            failure = "compressed data ends early";
            break;
        }
    }
    // Failures leave the loop by break rather than by throwing, so zlib's state is released on
    // this one line for every outcome.
    inflateEnd(&z);
    if (failure) {
        Restore(stream, input, position);
        if (overLimit) throw EInflateLimit(failure);
        throw EStreamError(failure);
    }
    stream.SetSize(produced);
    stream.SetPosition(0);
}

}  // namespace kavo
