// Writing layered images: version 106, one layer per frame, rows (in key order under a key) raw or
// zlib-coded, or the colour as JPEG.
#include <climits>
#include <cstring>
#include <string>

#include "files/compression.h"
#include "files/error.h"
#include "files/stream.h"
#include "files/stream_io.h"
#include "graphics/jpeg_codec.h"
#include "graphics/vesk_format.h"
#include "graphics/vesk_key_order.h"

namespace kavo {

namespace {

// The coding the file really uses: rows stored under a key are never compressed.
uint8_t EffectiveCoding(int32_t key, uint8_t coding) {
    // The check comes before the key is looked at, so an unknown coding throws even where a key
    // would have forced raw rows.
    if (coding > kVeskCodingJpeg) throw EKavoError("layered image: unknown pixel coding");
    return key != 0 ? kVeskCodingRaw : coding;
}

// Writes the low byte first whatever the host's byte order. The cast to unsigned keeps the shifts
// well defined for negative values: -2 is stored as FE FF FF FF.
void Put32(uint8_t* p, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// A block is its byte count as a 32-bit integer followed by the bytes. An empty block is the zero
// count alone.
void WriteBlock(TStream& stream, TMemoryStream& block) {
    const int64_t size = block.GetSize();
    if (size > INT32_MAX) throw EKavoError("layered image: pixel block too large");
    WriteStreamInt(stream, static_cast<int32_t>(size));
    if (size) stream.WriteBuffer(block.Memory(), size);
}

// Rows in the image's row size, top first or in key order, compressed when asked.
void WriteRows(TStream& stream, const TDIB& image, int32_t key, bool compress) {
    TMemoryStream block;
    const int64_t rowBytes = image.WidthBytes();
    block.SetSize(rowBytes * image.Height());
    if (key != 0) {
        // order[i] names the source row stored at position i, so the file holds the rows shuffled
        // while the pixels inside each row stay as they are.
        const std::vector<int32_t> order = VeskKeyOrder(key, image.Height());
        for (int32_t i = 0; i < image.Height(); ++i)
            std::memcpy(block.Memory() + i * rowBytes, image.ScanLine(order[static_cast<size_t>(i)]),
                        static_cast<size_t>(rowBytes));
    } else {
        for (int32_t y = 0; y < image.Height(); ++y)
            std::memcpy(block.Memory() + y * rowBytes, image.ScanLine(y), static_cast<size_t>(rowBytes));
    }
    // Compression works on the block itself, so the size WriteBlock puts in front is the
    // compressed one.
    if (compress) CompressStream(block);
    WriteBlock(stream, block);
}

}  // namespace

void TVeskFrameList::WriteHeader(TStream& stream, uint8_t coding, int32_t quality) const {
    const uint8_t effective = EffectiveCoding(Key, coding);
    // Zeroed first because bytes 23, 28 to 35, 38 and 39 are not set below, yet go out with the
    // rest. The size must agree with the 40 that SaveToStream writes just before.
    uint8_t header[40] = {};
    // With no frames the size and bit depth stay 0 and the header is still complete.
    const TVeskFrame* first = GetFrame(0);
    Put32(header, kVeskWriteVersion);
    Put32(header + 4, first ? first->Width() : 0);
    Put32(header + 8, first ? first->Height() : 0);
    Put32(header + 12, first ? first->Composite.GetBitCount() : 0);
    Put32(header + 16, Count());
    header[20] = 1;
    header[21] = Key != 0 ? 1 : 0;
    header[22] = effective;
    Put32(header + 24, BackgroundColor);
    header[36] = FirstLayerFlag;
    header[37] = static_cast<uint8_t>(quality);
    stream.WriteBuffer(header, sizeof header);
}

void TVeskFrameList::SaveToStream(TStream& stream, uint8_t coding, int32_t quality) const {
    // Resolved before the first write, so a bad coding throws while the stream is still untouched.
    // The header resolves the same pair again and records the same result.
    const uint8_t effective = EffectiveCoding(Key, coding);
    static_assert(kVeskWriteVersion >= 100 && kVeskWriteVersion <= 999, "three digits follow the signature");
    const std::string signature = std::string(kVeskSignature) + std::to_string(kVeskWriteVersion);
    stream.WriteBuffer(signature.data(), static_cast<int64_t>(signature.size()));
    WriteStreamInt(stream, 40);
    WriteHeader(stream, coding, quality);
    for (const auto& frame : frames_)
        frame->SaveToStream(stream, effective, quality, Key);
}

// The fields have no tags, so their order and widths are the format. Callers pass a coding already
// resolved against the key, since JPEG output ignores the key.
void TVeskFrame::SaveToStream(TStream& stream, uint8_t coding, int32_t quality, int32_t key) const {
    const TDIBSurface& image = Composite;
    WriteStreamString(stream, Name);
    WriteStreamInt(stream, -1);
    WriteStreamInt(stream, Delay);
    WriteStreamByte(stream, 2);
    WriteStreamInt(stream, 0);
    WriteStreamInt(stream, 1);
    WriteStreamInt(stream, image.Width());
    WriteStreamInt(stream, image.Height());
    const int32_t bits = image.GetBitCount();
    WriteStreamInt(stream, bits);
    // Palette images carry 1 << bits entries of four bytes, blue first: 16 entries for 4 bits, 256
    // for 8. Deeper images write nothing here.
    if (bits <= 8) {
        for (int32_t i = 0; i < (1 << bits); ++i) {
            const TRGBQuad& q = image.ColorTable[i];
            const uint8_t entry[4] = {q.rgbBlue, q.rgbGreen, q.rgbRed, q.rgbReserved};
            stream.WriteBuffer(entry, 4);
        }
    }
    WriteStreamInt(stream, 0);
    WriteStreamInt(stream, 0);
    WriteStreamByte(stream, 1);
    WriteStreamInt(stream, -1);
    WriteStreamInt(stream, 255);
    WriteStreamByte(stream, HasAlpha() ? 1 : 0);
    WriteStreamString(stream, "Layer");
    // An empty image still writes a zero length, which keeps the alpha block that follows in its
    // place.
    if (image.Empty()) {
        WriteStreamInt(stream, 0);
    } else if (coding == kVeskCodingJpeg) {
        const std::vector<uint8_t> jpeg = EncodeJpeg(image, quality);
        WriteStreamInt(stream, static_cast<int32_t>(jpeg.size()));
        stream.WriteBuffer(jpeg.data(), static_cast<int64_t>(jpeg.size()));
    } else {
        WriteRows(stream, image, key, coding == kVeskCodingZlib);
    }
    // The alpha plane has its own block, or a zero length when there is none. JPEG covers only the
    // colour, so with that coding the plane is zlib-coded instead.
    const TDIBSurface* plane = image.AlphaPlane();
    if (!plane || plane->Empty())
        WriteStreamInt(stream, 0);
    else
        WriteRows(stream, *plane, key, coding == kVeskCodingZlib || coding == kVeskCodingJpeg);
    WriteStreamInt(stream, 0);
    WriteStreamInt(stream, 0);
}

}  // namespace kavo
