#pragma once
// JPEG pixel blocks of layered images, through libjpeg.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kavo {

class TDIBSurface;

// Decodes a JPEG stream into an image already sized to the picture it must hold: a picture of
// another size, or data libjpeg cannot read, raises EStreamError. Any bit count is filled (through
// 24 bits); the unused fourth byte of 32-bit pixels is left as libjpeg writes it (255).
void DecodeJpegInto(const uint8_t* data, size_t size, TDIBSurface& image);

// How a JPEG stream is written: the faster, coarser transform, and progressive scans (shown sharper and
// sharper as they arrive) instead of one baseline scan.
struct TJpegOptions {
    bool fastest = false;
    bool progressive = false;
};

// The image as a JPEG stream at the quality (clamped to 1..100), baseline with the accurate transform
// unless the options say otherwise. Raises EKavoError for an image libjpeg cannot hold (empty, or wider
// or higher than 65,500 pixels).
std::vector<uint8_t> EncodeJpeg(const TDIBSurface& image, int32_t quality, const TJpegOptions& options = {});

}  // namespace kavo
