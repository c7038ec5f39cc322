/*
 * Turns the description of a layered image into file bytes: WriteVesk writes the signature and a
 * short or long header, then each frame with its palette, layers and rectangle lists. A layer's
 * packed pixels pass through EncodeTestJpeg, Tiles or Rows, then through Zlib if the coding wants
 * it, and Block puts the size in front. Blocks given ready-made skip all of that but the size.
 * Rows and tile tables take their shuffled order from KeyOrder.
 */
#include "tests/support/vesk_writer.h"

#include <cstdlib>
#include <cstring>

#include "files/qr_random.h"
#include "tests/support/archive_writer.h"

// jpeglib.h needs FILE declared before it.
#include <jpeglib.h>

namespace kavo::test {

namespace {

void Put32(std::string& out, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

void PutString(std::string& out, const std::string& s) {
    Put32(out, static_cast<int32_t>(s.size()));
    out += s;
}

int32_t StoredBits(int32_t bits) {
    return bits == 15 ? 16 : bits;
}

size_t PackedBytes(int32_t bits, int32_t width) {
    return (static_cast<size_t>(StoredBits(bits)) * width + 7) / 8;
}

// Each call starts a new TQrRandom from the key, so no draws carry over from one block to the
// next.
std::vector<int32_t> KeyOrder(int32_t key, int32_t count) {
    TQrRandom random(key);
    random.FillPool(count);
    std::vector<int32_t> order(static_cast<size_t>(count));
    for (auto& o : order)
        o = random.Draw();
    return order;
}

// Reads back what PackPixels packs. With 4 bits, x = 3 is the low half of byte 1; with 24 bits, x
// = 2 is bytes 6 to 8, lowest first.
uint32_t PackedPixel(const std::string& pixels, int32_t bits, int32_t width, int32_t x, int32_t y) {
    const auto* row = reinterpret_cast<const uint8_t*>(pixels.data()) + PackedBytes(bits, width) * y;
    switch (StoredBits(bits)) {
        case 1:
            return (row[x / 8] >> (7 - x % 8)) & 1;
        case 4:
            return x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4;
        default: {
            uint32_t v = 0;
            const int bytes = StoredBits(bits) / 8;
            for (int b = 0; b < bytes; ++b)
                v |= uint32_t{row[static_cast<size_t>(x) * bytes + b]} << (8 * b);
            return v;
        }
    }
}

// Rows padded to 4 bytes, top first or in key order.
std::string Rows(const std::string& pixels, int32_t bits, int32_t width, int32_t height, bool keyOrdered,
                 int32_t key) {
    const size_t packed = PackedBytes(bits, width);
    // Rounds up to whole 32-bit words: 3 pixels of 24 bits are 9 bytes packed and (72 + 31) / 32 *
    // 4 = 12 padded.
    const size_t padded = (static_cast<size_t>(StoredBits(bits)) * width + 31) / 32 * 4;
    std::vector<int32_t> order;
    if (keyOrdered) order = KeyOrder(key, height);
    std::string out;
    for (int32_t i = 0; i < height; ++i) {
        // Place i in the file holds picture row order[i], so a reader must put it back at that
        // row.
        const int32_t y = keyOrdered ? order[static_cast<size_t>(i)] : i;
        // A row starting beyond the end of pixels makes substr throw; one cut short is filled up
        // with zeros.
        std::string row = pixels.substr(packed * y, packed);
        row.resize(padded, '\0');
        out += row;
    }
    return out;
}

std::string Tiles(const std::string& pixels, int32_t bits, int32_t width, int32_t height,
                  std::vector<TileEntry> entries, const VeskFileSpec& desc) {
    const int32_t tw = desc.tileWidth, th = desc.tileHeight;
    // Rounds up, so a width of 100 with tiles of 32 gives 4 across, the last 4 pixels wide.
    const int32_t across = (width + tw - 1) / tw, down = (height + th - 1) / th;
    const int32_t count = width && height ? across * down : 0;
    // Missing entries become tiles with their own pixels, and surplus ones are dropped.
    entries.resize(static_cast<size_t>(count), kTileData);
    std::vector<int32_t> order;
    if (desc.keyOrder) order = KeyOrder(desc.key, count);
    std::string out;
    for (int32_t i = 0; i < count; ++i) {
        // Key order shuffles the table alone; the pixels below follow in plain tile order.
        const TileEntry& e = entries[static_cast<size_t>(desc.keyOrder ? order[static_cast<size_t>(i)] : i)];
        Put32(out, e.first);
        Put32(out, e.second);
    }
    for (int32_t t = 0; t < count; ++t) {
        // An entry that repeats a tile or layer has no pixels in the file.
        if (entries[static_cast<size_t>(t)].first != -1) continue;
        const int32_t x0 = t % across * tw, y0 = t / across * th;
        const int32_t cw = std::min(tw, width - x0), ch = std::min(th, height - y0);
        for (int32_t j = 0; j < ch; ++j) {
            // Packs the row anew because a tile may begin inside a byte at 1 or 4 bits. Tile rows
            // end on a whole byte, without the 4-byte padding of Rows.
            const std::string row = PackPixels(cw, 1, bits, [&](int32_t x, int32_t) {
                return PackedPixel(pixels, bits, width, x0 + x, y0 + j);
            });
            out += row;
        }
    }
    return out;
}

std::string Block(const std::string& bytes) {
    std::string out;
    Put32(out, static_cast<int32_t>(bytes.size()));
    return out + bytes;
}

}  // namespace

// Takes rows without padding, as PackPixels makes them. Any depth but 32 is read as 24-bit. The
// standard error manager ends the process on a fatal error, so there is no failure to return.
std::string EncodeTestJpeg(int32_t width, int32_t height, int32_t bits, const std::string& pixels,
                           int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null buffer the library allocates one itself; out and size are valid only after
    // jpeg_finish_compress.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = bits == 32 ? 4 : 3;
    info.in_color_space = bits == 32 ? JCS_EXT_BGRX : JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t rowBytes = PackedBytes(bits, width);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            reinterpret_cast<JSAMPROW>(const_cast<char*>(pixels.data() + rowBytes * info.next_scanline));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    // Destroying the compressor does not release the output buffer, which belongs to the caller.
    std::free(out);
    return bytes;
}

std::string WriteVesk(const VeskFileSpec& desc) {
    const int32_t v = desc.version;
    std::string out;
    if (v > 0) {
        out += "Vesk";
        // Three digits with leading zeros: 106 gives "106", 5 gives "005".
        for (int32_t d : {v / 100 % 10, v / 10 % 10, v % 10})
            out.push_back(static_cast<char>('0' + d));
    }
    const int32_t frameCount = desc.frameCount.value_or(static_cast<int32_t>(desc.frames.size()));
    const bool longForm = v >= 103;
    // Below 103 the header has no place for coding or tile size, so the blocks are zlib rows
    // whatever the description says.
    const uint8_t coding = longForm ? desc.coding : 0;
    const bool tiled = longForm && desc.tileWidth > 0 && desc.tileHeight > 0;
    if (longForm) {
        // Built apart from the file so that headerSize can cut or lengthen it. The fields come to
        // 40 bytes, the default; 36 would drop the last four, and a negative size is stored as it
        // is with no header bytes after it.
        std::string header;
        const VeskFrameSpec* first = desc.frames.empty() ? nullptr : &desc.frames[0];
        Put32(header, v);
        Put32(header, first ? first->width : 0);
        Put32(header, first ? first->height : 0);
        Put32(header, first ? first->bits : 0);
        Put32(header, frameCount);
        header.push_back(1);
        header.push_back(desc.keyOrder ? 1 : 0);
        header.push_back(static_cast<char>(coding));
        header.push_back(0);
        Put32(header, desc.background);
        Put32(header, desc.tileWidth);
        Put32(header, desc.tileHeight);
        header.push_back(static_cast<char>(desc.firstLayerFlag));
        header.push_back(static_cast<char>(desc.jpegQuality));
        header.append(2, '\0');
        header.resize(static_cast<size_t>(std::max(desc.headerSize, 0)), '\0');
        Put32(out, desc.headerSize);
        out += header;
    } else {
        Put32(out, frameCount);
        out.push_back(0);
        if (v == 102) Put32(out, desc.background);
    }
    for (const VeskFrameSpec& frame : desc.frames) {
        PutString(out, frame.name);
        Put32(out, frame.transparentIndex);
        Put32(out, frame.delay);
        out.push_back(2);
        Put32(out, 0);
        Put32(out, static_cast<int32_t>(frame.layers.size()));
        Put32(out, frame.width);
        Put32(out, frame.height);
        Put32(out, frame.bits);
        // Always a full table: 8 bits give 256 entries of 4 bytes, blue first, with black for
        // colours that the palette lacks.
        if (frame.bits <= 8) {
            for (int32_t i = 0; i < (1 << frame.bits); ++i) {
                const uint32_t c =
                    static_cast<size_t>(i) < frame.palette.size() ? frame.palette[static_cast<size_t>(i)] : 0;
                out.push_back(static_cast<char>(c & 0xFF));
                out.push_back(static_cast<char>((c >> 8) & 0xFF));
                out.push_back(static_cast<char>((c >> 16) & 0xFF));
                out.push_back(0);
            }
        }
        for (const VeskLayerSpec& layer : frame.layers) {
            Put32(out, 0);
            Put32(out, 0);
            out.push_back(layer.visible ? 1 : 0);
            Put32(out, layer.transparentColor);
            Put32(out, layer.opacity);
            if (v >= 101) out.push_back(static_cast<char>(layer.alphaUsed));
            PutString(out, "Layer");
            // A JPEG picture is stored whole, and its alpha rows keep their plain order too. Tiles
            // looks at desc.keyOrder itself.
            const bool keyOrdered = longForm && desc.keyOrder && coding != 2;
            // A ready-made block wins over the pixels, even when it is empty.
            if (layer.colourBlock) {
                out += Block(*layer.colourBlock);
            } else if (layer.pixels.empty()) {
                Put32(out, 0);
            } else if (coding == 2) {
                out += Block(
                    EncodeTestJpeg(frame.width, frame.height, frame.bits, layer.pixels, desc.jpegQuality));
            } else {
                std::string bytes =
                    tiled ? Tiles(layer.pixels, frame.bits, frame.width, frame.height, layer.tiles, desc)
                          : Rows(layer.pixels, frame.bits, frame.width, frame.height, keyOrdered, desc.key);
                out += Block(coding == 0 ? Zlib(bytes) : bytes);
            }
            // Layers end here before version 100; alpha in the description is then left out.
            if (v < 100) continue;
            if (layer.alphaBlock) {
                out += Block(*layer.alphaBlock);
            } else if (layer.alpha.empty()) {
                Put32(out, 0);
            } else {
                // Alpha is always 8 bits a pixel. Beside JPEG colour it is stored as zlib rows, so
                // it loses nothing to the compression; only coding 1 leaves it raw.
                std::string bytes =
                    tiled && coding != 2
                        ? Tiles(layer.alpha, 8, frame.width, frame.height, layer.alphaTiles, desc)
                        : Rows(layer.alpha, 8, frame.width, frame.height, keyOrdered, desc.key);
                out += Block(coding == 0 || coding == 2 ? Zlib(bytes) : bytes);
            }
        }
        if (v >= 104) {
            for (const auto* list : {&frame.rects1, &frame.rects2}) {
                Put32(out, static_cast<int32_t>(list->size()));
                for (const auto& r : *list)
                    for (int32_t c : r)
                        Put32(out, c);
            }
        }
    }
    return out;
}

}  // namespace kavo::test
