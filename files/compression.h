#pragma once
// zlib (RFC 1950) compression of whole memory streams.
#include <cstdint>

#include "files/stream.h"

namespace kavo {

// Compresses the whole contents at level 1 (fastest) in place; the position ends at the end.
void CompressStream(TMemoryStream& stream);

// Inflates the whole contents in place; the position ends at 0. Data that is not one complete zlib
// stream raises EStreamError, data that would inflate to more than maxSize bytes EInflateLimit; either
// leaves the stream as it was. Bytes after the end of the zlib stream are ignored.
void DecompressStream(TMemoryStream& stream, int64_t maxSize);

}  // namespace kavo
