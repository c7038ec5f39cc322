#pragma once
// Mouse pointer files: ".cur" and ".ico" (a directory of pictures, each a bitmap over its AND mask or a
// PNG) and the animated ".ani" (a RIFF "ACON" whose frames are such files, with their order and rates).
#include <cstdint>

#include "platform/cursor_image.h"

namespace kavo {

class TStream;

// Pointers are at most this many pixels a side, as their directory can say.
inline constexpr int32_t kMaxCursorSide = 256;
// The whole file is read at once; a larger one is refused.
inline constexpr int64_t kMaxCursorFileSize = int64_t{8} << 20;
// All frames together.
inline constexpr int64_t kMaxCursorPixels = int64_t{4} << 20;

// Reads the stream from its position to its end. Of a directory the picture nearest the standard
// pointer size (32 pixels) is taken, the one with more colours between equals; an icon's hot spot is
// its middle. AND-mask pixels that would invert the screen are drawn black. A damaged or unknown file
// raises EStreamError.
platform::TCursorImage ReadCursorFile(TStream& stream);

}  // namespace kavo
