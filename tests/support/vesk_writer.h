#pragma once
// Writes layered images (".vsk") in every form the reader accepts: no signature (version 0), the
// short header of versions 1-102, the long header from 103 with zlib, raw or JPEG blocks, tiles that
// repeat tiles or layers, and rows or tile tables in key order.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kavo::test {

using TileEntry = std::pair<int32_t, int32_t>;
inline constexpr TileEntry kTileData{-1, 0};

struct VeskLayerSpec {
    bool visible = true;
    int32_t transparentColor = -1;
    int32_t opacity = 255;
    uint8_t alphaUsed = 0;  // stored from version 101
    // Colour pixels, top row first, each row packed to ceil(bits x width / 8) bytes; 32-bit pixels
    // as blue, green, red, unused; 15/16-bit ones as little-endian words.
    std::string pixels;
    // Alpha, width bytes a row; empty: no alpha block (alpha blocks exist from version 100).
    std::string alpha;
    // With tiles: one entry per tile position, row by row ({-1, 0} the tile's pixels follow,
    // {-2, b} repeat tile b, {a, b} layer b of frame a). Empty: every tile carries its pixels.
    std::vector<TileEntry> tiles;
    std::vector<TileEntry> alphaTiles;
    // Blocks exactly as stored, in place of the ones made from the pixels.
    std::optional<std::string> colourBlock;
    std::optional<std::string> alphaBlock;
};

struct VeskFrameSpec {
    std::string name;
    int32_t transparentIndex = -1;
    int32_t delay = 100;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 24;
    std::vector<uint32_t> palette;  // 0x00RRGGBB; 2^bits entries are written, missing ones 0
    std::vector<VeskLayerSpec> layers;
    std::vector<std::array<int32_t, 4>> rects1;  // from version 104
    std::vector<std::array<int32_t, 4>> rects2;
};

struct VeskFileSpec {
    int32_t version = 106;  // 0: no signature
    uint8_t coding = 0;     // from 103: 0 zlib, 1 raw, 2 JPEG
    bool keyOrder = false;  // from 103
    int32_t key = 0;        // the key the rows and tiles are ordered by
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    int32_t background = 0;  // 0x00BBGGRR; stored by 102 and from 103
    uint8_t firstLayerFlag = 0;
    int32_t headerSize = 40;
    int32_t jpegQuality = 90;
    std::optional<int32_t> frameCount;  // stored in place of the number of frames
    std::vector<VeskFrameSpec> frames;
};

std::string WriteVesk(const VeskFileSpec& desc);

// A JPEG stream of packed 24-bit (blue, green, red) or 32-bit rows, top first.
std::string EncodeTestJpeg(int32_t width, int32_t height, int32_t bits, const std::string& pixels,
                           int quality);

// A picture's pixels packed as VeskLayerSpec::pixels wants them, from a function of (x, y) giving
// the native value.
template <typename F>
std::string PackPixels(int32_t width, int32_t height, int32_t bits, F value) {
    const int32_t stored = bits == 15 ? 16 : bits;
    const size_t rowBytes = (static_cast<size_t>(stored) * width + 7) / 8;
    std::string out(rowBytes * height, '\0');
    for (int32_t y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint8_t*>(&out[rowBytes * y]);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = value(x, y);
            switch (stored) {
                case 1:
                    row[x / 8] |= static_cast<uint8_t>((v & 1) << (7 - x % 8));
                    break;
                case 4:
                    row[x / 2] |= static_cast<uint8_t>((v & 15) << (x % 2 ? 0 : 4));
                    break;
                default:
                    for (int b = 0; b < stored / 8; ++b)
                        row[static_cast<size_t>(x) * (stored / 8) + b] = static_cast<uint8_t>(v >> (8 * b));
            }
        }
    }
    return out;
}

// A file of one 24-bit frame whose pixels value(x, y) gives as 0x00RRGGBB; alpha, when not empty, is
// its width bytes a row.
template <typename F>
std::string WriteVeskPicture(int32_t width, int32_t height, F value, std::string alpha = {}) {
    VeskLayerSpec layer;
    layer.pixels = PackPixels(width, height, 24, value);
    if (!alpha.empty()) {
        layer.alpha = std::move(alpha);
        layer.alphaUsed = 1;
    }
    VeskFrameSpec frame;
    frame.width = width;
    frame.height = height;
    frame.layers.push_back(std::move(layer));
    VeskFileSpec file;
    file.frames.push_back(std::move(frame));
    return WriteVesk(file);
}

// A one-frame 24-bit file of greys rising from black at the left to white at the right, x × 255 div
// (width - 1), the masks of the mask-image transitions.
inline std::string WriteVeskGreyRamp(int32_t width, int32_t height) {
    return WriteVeskPicture(width, height, [width](int32_t x, int32_t) {
        const uint32_t g = width > 1 ? static_cast<uint32_t>(x) * 255 / static_cast<uint32_t>(width - 1) : 255;
        return g << 16 | g << 8 | g;
    });
}

}  // namespace kavo::test
