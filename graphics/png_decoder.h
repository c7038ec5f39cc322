#pragma once
// PNG pictures through libpng, with their alpha kept apart for the layered-image loader.
#include <cstdint>

namespace kavo {

class TDIBSurface;
class TStream;

struct TPngTransparency {
    int32_t index = -1;  // a palette entry declared transparent, -1 none
    int32_t color = -1;  // a colour declared transparent (0x00BBGGRR), -1 none
};

// Reads a PNG from the stream's position into the image: palette and grey pictures become 8 bits
// with a colour table, the others 24 bits; an alpha channel, or palette transparency that is not one
// fully transparent entry, becomes the image's alpha plane (255 opaque). 16-bit channels keep their
// high byte. A damaged stream, or a picture larger than its data can describe, raises EStreamError.
void DecodePng(TStream& stream, TDIBSurface& image, TPngTransparency& transparency);

}  // namespace kavo
