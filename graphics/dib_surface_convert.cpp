// Conversions of the image surface between formats: drawing into another format, counting and listing
// colours, changing the bit count (with a median-cut reduction where the colours do not fit), and the
// hand-over to plain bitmaps and JPEG streams.
#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "graphics/dib_surface.h"
#include "graphics/jpeg_codec.h"
#include "graphics/pixel_access.h"

namespace kavo {
namespace {

// Moves pictures between pixel formats by taking each pixel back to its colour and then finding
// that colour in the target format or colour table. ConvertBitDepth works on a copy of the image,
// because resizing the image in place discards what the conversion still has to read. Where the
// colours do not fit, a histogram goes through MedianCut to make the table, and TNearest then maps
// the pixels to it. DrawConvert does the same mapping into a table that already exists, and
// ConvertPicture prepares its direct-colour case. In each of these the target table has to be
// complete before the first pixel is looked up.
struct TRgb {
    int32_t r = 0, g = 0, b = 0;
};

TRGBQuad Quad(uint8_t red, uint8_t green, uint8_t blue) {
    return {blue, green, red, 0};
}

uint32_t Key24(uint8_t red, uint8_t green, uint8_t blue) {
    return uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
}

// Compares the first 2^bits entries, 64 bytes for 4 bits. The reserved byte takes part, so tables
// that differ there alone count as different. The bit count must not exceed 8.
bool SameTables(const TDIB& a, const TDIB& b, int32_t bits) {
    return std::memcmp(a.ColorTable, b.ColorTable, sizeof(TRGBQuad) << bits) == 0;
}

// --- median cut

// A box of colours (indices into the histogram's list) and its extent on each channel.
struct TColorBox {
    size_t first = 0, last = 0;  // [first, last) of the entries
    uint64_t weight = 0;
};

// A distinct colour and the number of pixels showing it. Channel 0 is red, 1 green and 2 blue,
// matching the byte order of Key24.
struct TWeighted {
    uint32_t rgb;
    uint32_t count;
    int32_t Channel(int c) const { return static_cast<int32_t>((rgb >> (16 - 8 * c)) & 0xFF); }
};

// Splits the box with the most pixels on its widest channel at the weighted median until there are
// as many boxes as colours wanted (or no box can be split); each box gives its weighted mean.
std::vector<TRGBQuad> MedianCut(std::vector<TWeighted> colours, int32_t wanted) {
    // The boxes cut the list into ranges that do not overlap. Sorting inside one box therefore
    // leaves the ranges of the others valid.
    std::vector<TColorBox> boxes;
    uint64_t total = 0;
    for (const TWeighted& w : colours)
        total += w.count;
    boxes.push_back({0, colours.size(), total});
    auto extent = [&](const TColorBox& box, int& channel) {
        // Starting at -1 makes sure a channel is chosen even when the extent is 0. On a tie the
        // earlier channel stays, so red goes before green and green before blue.
        int32_t best = -1;
        for (int c = 0; c < 3; ++c) {
            int32_t lo = 255, hi = 0;
            for (size_t i = box.first; i < box.last; ++i) {
                lo = std::min(lo, colours[i].Channel(c));
                hi = std::max(hi, colours[i].Channel(c));
            }
            if (hi - lo > best) {
                best = hi - lo;
                channel = c;
            }
        }
        return best;
    };
    while (static_cast<int32_t>(boxes.size()) < wanted) {
        // The heaviest box that holds more than one colour.
        size_t pick = boxes.size();
        for (size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].last - boxes[i].first > 1 && (pick == boxes.size() || boxes[i].weight > boxes[pick].weight))
                pick = i;
        // Each remaining box holds a single colour, so the palette ends up smaller than wanted and
        // keeps the colours exactly.
        if (pick == boxes.size()) break;
        TColorBox box = boxes[pick];
        int channel = 0;
        extent(box, channel);
        std::sort(colours.begin() + static_cast<ptrdiff_t>(box.first), colours.begin() + static_cast<ptrdiff_t>(box.last),
                  [channel](const TWeighted& a, const TWeighted& b) { return a.Channel(channel) < b.Channel(channel); });
        uint64_t half = 0;
        size_t split = box.first + 1;
        // The loop stops one entry short of the end, so both parts get at least one colour. Counts
        // 5, 1, 1, 1 (weight 8) split after the first entry, as 5 * 2 >= 8. Counts 1, 1, 1, 5
        // never reach half, and the split falls before the last entry.
        for (size_t i = box.first; i + 1 < box.last; ++i) {
            half += colours[i].count;
            split = i + 1;
            if (half * 2 >= box.weight) break;
        }
        const uint64_t lower = [&] {
            uint64_t w = 0;
            for (size_t i = box.first; i < split; ++i)
                w += colours[i].count;
            return w;
        }();
        boxes[pick] = {box.first, split, lower};
        boxes.push_back({split, box.last, box.weight - lower});
    }
    std::vector<TRGBQuad> palette;
    for (const TColorBox& box : boxes) {
        uint64_t sum[3] = {}, weight = 0;
        for (size_t i = box.first; i < box.last; ++i) {
            for (int c = 0; c < 3; ++c)
                sum[c] += static_cast<uint64_t>(colours[i].Channel(c)) * colours[i].count;
            weight += colours[i].count;
        }
        // An empty colour list leaves one box of weight 0, which would divide by zero below.
        if (weight == 0) continue;
        // Adding half the weight rounds to nearest: three pixels of 10 and one of 21 give (51 + 2)
        // / 4 = 13.
        auto mean = [&](int c) { return static_cast<uint8_t>((sum[c] + weight / 2) / weight); };
        palette.push_back(Quad(mean(0), mean(1), mean(2)));
    }
    return palette;
}

// Index of the nearest palette entry, remembered per colour.
class TNearest {
public:
    // Keeps a reference, so the image must outlive this object. Remembered answers are not
    // refreshed: build it after the colour table is final and do not change the table while it is
    // in use.
    TNearest(const TDIB& image) : image_(image) {}
    // The channels must lie in 0 to 255, since the casts would wrap other values to a different
    // colour.
    int32_t operator()(int32_t r, int32_t g, int32_t b) {
        const uint32_t key = Key24(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
        auto [it, fresh] = cache_.try_emplace(key, 0);
        if (fresh)
            it->second = image_.NearestPaletteIndex(static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                                                    static_cast<uint8_t>(b));
        return it->second;
    }

private:
    const TDIB& image_;
    std::unordered_map<uint32_t, int32_t> cache_;
};

}  // namespace

void ConvertPicture(const TDIB& picture, const TDIB& like, TDIBSurface& copy) {
    copy.CopyFrom(picture);
    copy.FreeAlphaPlane();
    if (like.BitCount() <= 8) {
        // Indexed pixels go through their colours into the other colour table.
        if (copy.BitCount() <= 8) copy.ConvertTo(24, kFormat888);
        // The pixels are direct colour by now, so replacing the table does not recolour them.
        std::memcpy(copy.ColorTable, like.ColorTable, sizeof copy.ColorTable);
    }
    copy.ConvertTo(like.BitCount(), like.PixelFormat());
}

void TDIBSurface::DrawConvert(int32_t x, int32_t y, int32_t key, const TDIBSurface& source) {
    if (Empty() || source.Empty()) return;
    // GetBitCount tells 15 from 16 bits, which share the same storage size. Comparing BitCount
    // would treat 5-5-5 pixels as if they were 5-6-5.
    const int32_t d = GetBitCount(), s = source.GetBitCount();
    if (d > 8) {
        if (d == s) {
            DrawAll(x, y, source);
            return;
        }
        TDIBSurface copy;
        ConvertPicture(source, *this, copy);
        DrawAll(x, y, copy);
        return;
    }
    // With equal tables an index means the same colour on both sides, so indices are drawn without
    // a lookup.
    if (d == s && SameTables(*this, source, d)) {
        if (key < 0)
            DrawAll(x, y, source);
        else
            DrawKeyed(x, y, source, source.GetBoundsRect(), key);
        return;
    }
    // Pixels one by one at (x + column, y + row), those outside this image left out.
    const int64_t left = std::max<int64_t>(0, -int64_t{x}), top = std::max<int64_t>(0, -int64_t{y});
    // With x = -3, a source 10 wide and an image 5 wide, left is 3 and right is min(10, 8) = 8, so
    // source columns 3 to 7 land on 0 to 4. Without overlap the range is empty and the loops do
    // nothing. The 64-bit sums cannot overflow.
    const int64_t right = std::min<int64_t>(source.Width(), int64_t{Width()} - x);
    const int64_t bottom = std::min<int64_t>(source.Height(), int64_t{Height()} - y);
    if (s > 8) {
        TNearest nearest(*this);
        for (int64_t j = top; j < bottom; ++j)
            for (int64_t i = left; i < right; ++i) {
                uint8_t r, g, b;
                source.PixelToRGB(source.GetPixel(static_cast<int32_t>(i), static_cast<int32_t>(j)), true, r, g, b);
                SetPixel(static_cast<int32_t>(x + i), static_cast<int32_t>(y + j), static_cast<uint32_t>(nearest(r, g, b)));
            }
        return;
    }
    // The nearest entry is searched once per source table entry rather than once per pixel.
    std::array<uint32_t, 256> map{};
    for (int32_t i = 0; i < (1 << s); ++i) {
        const TRGBQuad& q = source.ColorTable[i];
        map[static_cast<size_t>(i)] = static_cast<uint32_t>(NearestPaletteIndex(q.rgbRed, q.rgbGreen, q.rgbBlue));
    }
    for (int64_t j = top; j < bottom; ++j)
        for (int64_t i = left; i < right; ++i) {
            const uint32_t v = source.GetPixel(static_cast<int32_t>(i), static_cast<int32_t>(j));
            // The key is a source index, so it is compared before the mapping.
            if (key >= 0 && v == static_cast<uint32_t>(key)) continue;
            SetPixel(static_cast<int32_t>(x + i), static_cast<int32_t>(y + j), map[v & 0xFF]);
        }
}

int32_t TDIBSurface::CountColors() const {
    const int32_t bits = GetBitCount(), width = Width(), height = Height();
    if (Empty()) return 0;
    switch (bits) {
        // Counts indices rather than colours: two differing pixels give 2 even if both table
        // entries hold the same colour.
        case 1: {
            const uint32_t first = GetPixel(0, 0);
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    if (GetPixel(x, y) != first) return 2;
            return 1;
        }
        case 4:
        case 8:
        case 15:
        case 16: {
            std::vector<bool> seen(bits <= 8 ? 256 : 65536);
            int32_t count = 0;
            // Lets the scan end early: a 4-bit image stops after the row in which its sixteenth
            // value appears.
            const int32_t limit = 1 << std::min(bits, 16);
            for (int32_t y = 0; y < height && count < limit; ++y)
                for (int32_t x = 0; x < width; ++x) {
                    const uint32_t v = GetPixel(x, y);
                    if (!seen[v]) {
                        seen[v] = true;
                        ++count;
                    }
                }
            return count;
        }
        case 24:
        case 32: {
            // One bit for each 24-bit value, 2 MB in all. Value 200 is bit 8 of word 3.
            std::vector<uint64_t> seen((1u << 24) / 64);
            int32_t count = 0;
            for (int32_t y = 0; y < height; ++y) {
                const uint8_t* row = ScanLine(y);
                for (int32_t x = 0; x < width; ++x) {
                    const uint32_t v = (bits == 24 ? Load24(row + 3 * x) : *Pixels32(row + 4 * x)) & 0xFFFFFF;
                    uint64_t& word = seen[v >> 6];
                    const uint64_t bit = uint64_t{1} << (v & 63);
                    if (!(word & bit)) {
                        word |= bit;
                        ++count;
                    }
                }
            }
            return count;
        }
        default:
            return 0;
    }
}

int32_t TDIBSurface::GetColorList(std::vector<TRGBQuad>& list) const {
    list.clear();
    const int32_t bits = GetBitCount(), width = Width(), height = Height();
    std::unordered_set<uint32_t> seen;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = GetPixel(x, y);
            if (!seen.insert(v).second) continue;
            if (bits <= 8) {
                list.push_back(ColorTable[v & 0xFF]);
            } else {
                uint8_t r, g, b;
                PixelToRGB(v, false, r, g, b);
                list.push_back(Quad(r, g, b));
            }
        }
    return static_cast<int32_t>(list.size());
}

void TDIBSurface::ConvertBitDepth(int32_t bitCount, int32_t colours, bool dither) {
    const int32_t bits = GetBitCount();
    if (Empty() || !(bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 15 || bitCount == 16 ||
                     bitCount == 24 || bitCount == 32))
        return;
    TDIBSurface copy;
    copy.AssignSurface(*this);
    // SetSize does not keep the contents of the alpha plane, so each path that rebuilds the image
    // puts the plane back from the copy at its end.
    auto keepAlpha = [&] {
        if (const TDIBSurface* plane = copy.AlphaPlane()) SetAlphaPlane(*plane);
    };
    // Tests the size of the old table, not the colours in use: 4 to 8 bits takes this path when at
    // least 16 colours are allowed.
    if (bits <= 8 && bitCount <= 8 && bitCount >= bits && colours >= (1 << bits)) {
        TRGBQuad table[256] = {};
        std::copy_n(copy.ColorTable, 1 << bits, table);
        SetSize(Width(), Height(), bitCount);
        // The table has to be in place before DrawConvert, which picks the indices by it.
        std::copy_n(table, 256, ColorTable);
        DrawConvert(0, 0, -1, copy);
        keepAlpha();
        return;
    }
    if (bitCount <= 8) {
        // Every colour kept, when they fit both the count asked for and the table of the new bit count.
        std::vector<TRGBQuad> list;
        const int32_t count = CountColors();
        // The cheap count is tested first, so the list is built only when it may fit. The list's
        // own length is tested too, because it is what gets copied into the table.
        if (colours >= count && count <= (1 << bitCount) && GetColorList(list) <= (1 << bitCount)) {
            std::unordered_map<uint32_t, uint32_t> index;
            for (size_t i = 0; i < list.size(); ++i)
                index.try_emplace(Key24(list[i].rgbRed, list[i].rgbGreen, list[i].rgbBlue), static_cast<uint32_t>(i));
            SetSize(Width(), Height(), bitCount);
            std::fill(std::begin(ColorTable), std::end(ColorTable), TRGBQuad{});
            std::copy(list.begin(), list.end(), ColorTable);
            for (int32_t y = 0; y < Height(); ++y)
                for (int32_t x = 0; x < Width(); ++x) {
                    const uint32_t v = copy.GetPixel(x, y);
                    uint8_t r, g, b;
                    if (bits <= 8) {
                        // The old indices need the copy's table, as this image's own has just been
                        // replaced.
                        const TRGBQuad& q = copy.ColorTable[v & 0xFF];
                        r = q.rgbRed, g = q.rgbGreen, b = q.rgbBlue;
                    } else {
                        copy.PixelToRGB(v, false, r, g, b);
                    }
                    // Each key is present because the list was made from these same pixels with
                    // the same PixelToRGB flag. A missing one would be silently added as index 0.
                    SetPixel(x, y, index[Key24(r, g, b)]);
                }
            keepAlpha();
            return;
        }
    }
    if (bitCount > 8) {
        ConvertTo(bitCount, bitCount == 15 ? kFormat555 : bitCount == 16 ? kFormat565 : kFormat888);
        // The top byte is set to 255 in each pixel, replacing whatever a 32-bit source had there.
        if (bitCount == 32)
            for (int32_t y = 0; y < Height(); ++y) {
                auto* row = Pixels32(ScanLine(y));
                for (int32_t x = 0; x < Width(); ++x)
                    row[x] |= 0xFF000000;
            }
        keepAlpha();
        return;
    }
    // The colours reduced to at most the count asked for (256 when it is 0 or more than 256) by a
    // median cut, each pixel mapped to the nearest, Floyd-Steinberg dithered when asked.
    const int32_t wanted = std::min(colours <= 0 || colours > 256 ? 256 : colours, 1 << bitCount);
    const int32_t width = Width(), height = Height();
    std::vector<TRgb> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    std::unordered_map<uint32_t, uint32_t> histogram;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t r, g, b;
            copy.PixelToRGB(copy.GetPixel(x, y), false, r, g, b);
            pixels[static_cast<size_t>(y) * width + x] = {r, g, b};
            ++histogram[Key24(r, g, b)];
        }
    std::vector<TWeighted> weighted;
    weighted.reserve(histogram.size());
    for (const auto& [rgb, count] : histogram)
        weighted.push_back({rgb, count});
    // The hash map's order is unspecified. Sorting gives the cut a fixed starting order, so the
    // same picture gives the same palette.
    std::sort(weighted.begin(), weighted.end(), [](const TWeighted& a, const TWeighted& b) { return a.rgb < b.rgb; });
    // A request for 0 colours at 8 bits arrives here as 256. A picture with no more colours than
    // that is split down to single colours and loses none.
    const std::vector<TRGBQuad> palette = MedianCut(std::move(weighted), std::max(wanted, 1));
    SetSize(width, height, bitCount);
    std::fill(std::begin(ColorTable), std::end(ColorTable), TRGBQuad{});
    std::copy(palette.begin(), palette.end(), ColorTable);
    // Made after the table is filled, since its cache would otherwise hold answers for the old
    // entries.
    TNearest nearest(*this);
    // Errors carried to the next pixel and the row below, in sixteenths.
    std::vector<TRgb> below(static_cast<size_t>(width) + 2), next(static_cast<size_t>(width) + 2);
    for (int32_t y = 0; y < height; ++y) {
        // After the swap, below holds the errors the previous row left for this one, and next is
        // cleared to collect those for the following row.
        std::swap(below, next);
        std::fill(next.begin(), next.end(), TRgb{});
        // Starts at zero on each row, so the error of the last pixel does not wrap round to the
        // left edge.
        TRgb carry;
        for (int32_t x = 0; x < width; ++x) {
            TRgb c = pixels[static_cast<size_t>(y) * width + x];
            if (dither) {
                // Slots are shifted by one: pixel x reads slot x + 1. The pixel to the lower left
                // of column 0 and the one to the lower right of the last column thus have slots of
                // their own, which are never read.
                const TRgb& e = below[static_cast<size_t>(x) + 1];
                // The clamp keeps the channels within what the lookup accepts.
                c = {std::clamp(c.r + (e.r + carry.r) / 16, 0, 255), std::clamp(c.g + (e.g + carry.g) / 16, 0, 255),
                     std::clamp(c.b + (e.b + carry.b) / 16, 0, 255)};
            }
            const int32_t index = nearest(c.r, c.g, c.b);
            SetPixel(x, y, static_cast<uint32_t>(index));
            if (!dither) continue;
            const TRGBQuad& q = ColorTable[index];
            // Measured from the adjusted colour, so error received from neighbours is passed on
            // too. With 100 wanted and 80 found the error is 20: the next pixel gets 140
            // sixteenths, the row below 60, 100 and 20, together 320 = 16 * 20.
            const TRgb err{c.r - q.rgbRed, c.g - q.rgbGreen, c.b - q.rgbBlue};
            carry = {err.r * 7, err.g * 7, err.b * 7};
            auto spread = [&](size_t at, int32_t weight) {
                next[at].r += err.r * weight;
                next[at].g += err.g * weight;
                next[at].b += err.b * weight;
            };
            spread(static_cast<size_t>(x), 3);
            spread(static_cast<size_t>(x) + 1, 5);
            spread(static_cast<size_t>(x) + 2, 1);
        }
    }
    keepAlpha();
}

void TDIBSurface::CopyToBitmap(TDIB& bitmap) const {
    const int32_t bits = GetBitCount();
    bitmap.SetPixelFormat(PixelFormat());
    // 15-bit pixels are stored in 16 bits, and the pixel format carries the masks that tell the
    // two apart.
    bitmap.SetSize(Width(), Height(), bits == 15 ? 16 : bits);
    bitmap.SetPixelFormat(PixelFormat());
    if (bits <= 8) std::copy_n(ColorTable, 1 << bits, bitmap.ColorTable);
    // Counts the storage bits, rounded up to whole bytes: 5 pixels of 4 bits take 3 bytes.
    // GetBitCount would cut 15-bit rows short, giving 15 bytes instead of 16 for 8 pixels.
    const auto rowBytes = static_cast<size_t>((static_cast<int64_t>(Width()) * BitCount() + 7) / 8);
    for (int32_t y = 0; y < Height(); ++y)
        std::memcpy(bitmap.ScanLine(y), ScanLine(y), rowBytes);
}

std::vector<uint8_t> TDIBSurface::CopyToJPEG(int32_t quality) const {
    return EncodeJpeg(*this, quality);
}

}  // namespace kavo
