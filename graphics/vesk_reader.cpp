// Reading layered images: header, frame and layer records, the pixel blocks and the compositing of
// each frame. Nothing stored is trusted: counts, sizes, block lengths and tile references are checked
// before they are used, and the pixels of one file may not take more than kMaxDecodedBytes.
#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/error.h"
#include "files/stream.h"
#include "files/stream_io.h"
#include "graphics/jpeg_codec.h"
#include "graphics/vesk_format.h"
#include "graphics/vesk_key_order.h"

namespace kavo {

namespace {

// Layers stay until the whole file is read (tiles may repeat any earlier layer), so the budget counts
// every layer, alpha plane and composite of the file.
constexpr int64_t kMaxDecodedBytes = int64_t{1} << 30;
// The fixed fields of a frame take 29 bytes: seven integers less the name's length make 24, with 5
// skipped bytes; an empty name adds 4.
constexpr int64_t kMinFrameRecordBytes = 33;
// Taken from the oldest layout: four integers and the visible byte make 17, an empty name and an
// empty pixel block add 4 each. Later versions only add to it, so the bound holds for them too.
constexpr int64_t kMinLayerRecordBytes = 25;
constexpr int32_t kHeaderBytes = 40;

[[noreturn]] void Damaged(const std::string& what) {
    throw EStreamError("layered image: " + what);
}

int32_t Le32(const uint8_t* p) {
    // The top byte is shifted as unsigned, since a value of 128 or more would overflow an int. The
    // bytes FE FF FF FF give -2, one of the tile codes.
    return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24));
}

bool IsVeskBitCount(int32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// Bytes of a tile row of `width` pixels: packed, not padded.
int64_t PackedRowBytes(int32_t storedBits, int64_t width) {
    // Rounds up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes. The width is 64
    // bits wide, so the product is too.
    return (storedBits * width + 7) / 8;
}

// The defaults stand for files older than version 103, whose header stores none of the coding, key
// order or tile fields: zlib blocks, rows in order, no tiles.
struct THeader {
    int32_t frameCount = 0;
    uint8_t keyOrder = 0;
    uint8_t coding = kVeskCodingZlib;
    int32_t background = 0;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    uint8_t firstLayerFlag = 0;
};

// Copies a w x h block between images of one bit count; the rectangles lie inside both images.
void CopyBlock(const TDIB& from, int32_t fx, int32_t fy, TDIB& to, int32_t tx, int32_t ty, int32_t w,
               int32_t h) {
    const int32_t bits = to.BitCount();
    for (int32_t j = 0; j < h; ++j) {
        // Below 8 bits several pixels share a byte and a tile may begin inside one, so they are
        // moved singly.
        if (bits < 8) {
            for (int32_t i = 0; i < w; ++i)
                to.SetPixel(tx + i, ty + j, from.GetPixel(fx + i, fy + j));
        } else {
            const int32_t bpp = bits / 8;
            // Source and target may be the same image when a tile repeats an earlier one, which is
            // why this is not memcpy.
            std::memmove(to.ScanLine(ty + j) + static_cast<size_t>(tx) * bpp,
                         from.ScanLine(fy + j) + static_cast<size_t>(fx) * bpp, static_cast<size_t>(w) * bpp);
        }
    }
}

// One packed row of w pixels into the image at (x, y).
void PutPackedRow(TDIB& image, int32_t x, int32_t y, int32_t w, const uint8_t* data) {
    const int32_t bits = image.BitCount();
    if (bits >= 8) {
        std::memcpy(image.ScanLine(y) + static_cast<size_t>(x) * (bits / 8), data,
                    static_cast<size_t>(w) * (bits / 8));
        return;
    }
    // The leftmost pixel sits in the highest bits. At 1 bit, pixel 10 is byte 1 shifted right by
    // 5; at 4 bits, the byte A3 holds pixel 10 and then pixel 3.
    for (int32_t i = 0; i < w; ++i) {
        const uint32_t v = bits == 1 ? (data[i >> 3] >> (7 - (i & 7))) & 1
                                     : ((i & 1) ? data[i >> 1] & 0x0F : data[i >> 1] >> 4);
        image.SetPixel(x + i, y, v);
    }
}

// Room for inflated blocks, kept across the blocks of a file: left uninitialised, as every byte
// handed out has just been written.
class TScratch {
public:
    // Growing drops the old contents, so a pointer from an earlier call must no longer be in use;
    // each block is decoded to its end before the next one reserves.
    uint8_t* Reserve(int64_t bytes) {
        if (bytes > capacity_) {
            data_.reset(new uint8_t[static_cast<size_t>(bytes)]);
            capacity_ = bytes;
        }
        return data_.get();
    }

private:
    std::unique_ptr<uint8_t[]> data_;
    int64_t capacity_ = 0;
};

// The bytes of one pixel block, read in place from a memory stream (else copied once) and inflated
// whole when the coding compresses them.
class TBlock {
public:
    // Reads the size and takes the stream past the block on both paths, so the next record can be
    // read whether or not the contents are used. Data taken from a memory stream points into its
    // memory, which therefore has to stay unchanged while the block lives.
    TBlock(TStream& stream, bool inflate) : inflate_(inflate) {
        const int32_t size = ReadStreamInt(stream);
        if (size < 0) Damaged("negative block size");
        // Checked before anything is allocated, so a size larger than the remaining stream is an
        // error and not a huge buffer.
        CheckStreamHolds(stream, size);
        size_ = size;
        if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
            data_ = memory->Memory() + memory->GetPosition();
            memory->Seek(size, SeekOrigin::Current);
        } else {
            copy_.resize(static_cast<size_t>(size));
            stream.ReadBuffer(copy_.data(), size);
            data_ = copy_.data();
        }
    }

    bool Empty() const { return size_ == 0; }
    bool Inflated() const { return inflate_; }

    // Inflates into out, at most bytes of it; the number of bytes written.
    int64_t InflateInto(uint8_t* out, int64_t bytes, libdeflate_decompressor* inflater) const {
        // Because the produced size is asked for, libdeflate reports success for output shorter
        // than the room given; callers that need an exact size compare the result.
        size_t produced = 0;
        switch (libdeflate_zlib_decompress(inflater, data_, static_cast<size_t>(size_), out,
                                           static_cast<size_t>(bytes), &produced)) {
            case LIBDEFLATE_SUCCESS:
                return static_cast<int64_t>(produced);
            case LIBDEFLATE_INSUFFICIENT_SPACE:
                Damaged("pixel block inflates beyond its picture");
            default:
                Damaged("compressed pixel block damaged");
        }
    }

    // The contents; inflated ones may not exceed maxBytes. Bytes after the zlib stream are ignored.
    std::pair<const uint8_t*, int64_t> Contents(int64_t maxBytes, libdeflate_decompressor* inflater,
                                                TScratch& scratch) const {
        // Stored blocks ignore maxBytes, so callers pass 0 where the block is known not to be
        // inflated.
        if (!inflate_) return {data_, size_};
        uint8_t* out = scratch.Reserve(maxBytes);
        return {out, InflateInto(out, maxBytes, inflater)};
    }

private:
    bool inflate_;
    const uint8_t* data_ = nullptr;
    int64_t size_ = 0;
    std::vector<uint8_t> copy_;
};

// Reads one file from front to back. Read takes the signature and header, then ReadFrame reads
// each frame's layers, which ReadLayer decodes and Composite draws over one another. The frames go
// straight into the list, as later tiles look up earlier layers there; the caller clears the list
// when an error is raised.
class TVeskReader {
public:
    TVeskReader(TVeskFrameList& list, TStream& stream)
        : list_(list), stream_(stream), inflater_(libdeflate_alloc_decompressor()) {
        if (!inflater_) throw EKavoError("layered image: out of memory");
    }
    ~TVeskReader() { libdeflate_free_decompressor(inflater_); }
    // The reader owns a raw decompressor handle, which a copy would free twice.
    TVeskReader(const TVeskReader&) = delete;
    TVeskReader& operator=(const TVeskReader&) = delete;

    void Read(bool firstFrameOnly);

private:
    void ReadSignature();
    void ReadHeader();
    void ReadFrame(TVeskFrame& frame, int frameIndex);
    // True when the layer was decoded straight into the composite.
    bool ReadLayer(TVeskFrame& frame, TVeskLayer& layer, int frameIndex, int layerIndex);
    void DecodeBlock(const TBlock& block, TDIB& image, bool alphaBlock, int frameIndex, int layerIndex);
    void Composite(TVeskFrame& frame, TVeskLayer& layer, int layerIndex);
    void DecodeRows(const uint8_t* data, int64_t size, TDIB& image, bool keyOrdered) const;
    // Rows inflated in file order into the image's memory go to their places.
    void PlaceRows(TDIB& image, bool keyOrdered) const;
    void DecodeTiles(const uint8_t* data, int64_t size, TDIB& image, bool alphaBlock, int frameIndex,
                     int layerIndex) const;
    int64_t TiledBlockBytes(int64_t width, int64_t height, int32_t storedBits) const;
    void FillBackground(TDIBSurface& composite);
    const TDIB& ReferencedImage(int32_t frame, int32_t layer, bool alphaBlock, int frameIndex,
                                int layerIndex) const;
    bool Tiled() const { return version_ >= 103 && header_.tileWidth > 0 && header_.tileHeight > 0; }
    void Charge(int32_t width, int32_t height, int32_t bits);

    TVeskFrameList& list_;
    TStream& stream_;
    int32_t version_ = 0;
    THeader header_;
    int64_t charged_ = 0;
    bool filled_ = false;       // the composite of the current frame holds its background or a layer
    bool drewVisible_ = false;  // a visible layer of the current frame was drawn
    libdeflate_decompressor* inflater_;
    TScratch scratch_;
};

void TVeskReader::Read(bool firstFrameOnly) {
    ReadSignature();
    ReadHeader();
    // These are set before the frames are read, because Composite takes FirstLayerFlag from the
    // list.
    list_.Version = version_;
    list_.BackgroundColor = header_.background;
    list_.FirstLayerFlag = header_.firstLayerFlag;
    // An empty file still gives 0 here. With only the first frame wanted, the stream is left
    // behind that frame and not at the end of the file.
    const int count = firstFrameOnly ? std::min(header_.frameCount, 1) : header_.frameCount;
    for (int i = 0; i < count; ++i)
        ReadFrame(list_.AddFrame(), i);
}

void TVeskReader::ReadSignature() {
    constexpr int64_t kLength = static_cast<int64_t>(kVeskSignature.size());
    char signature[kLength] = {};
    const int64_t start = stream_.GetPosition();
    if (stream_.Read(signature, kLength) != kLength ||
        std::string_view(signature, kLength) != kVeskSignature) {
        // A file without the signature begins directly with its header, so the bytes just tried
        // are given back.
        stream_.SetPosition(start);
        version_ = 0;
        return;
    }
    char digits[3];
    stream_.ReadBuffer(digits, 3);
    version_ = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9') Damaged("version is not a number");
        // The digits "106" build up as 1, 10 and 106.
        version_ = version_ * 10 + (digit - '0');
    }
}

void TVeskReader::ReadHeader() {
    // Older headers are a frame count and one byte that is passed over; version 102 alone adds the
    // background colour.
    if (version_ < 103) {
        header_.frameCount = ReadStreamInt(stream_);
        ReadStreamByte(stream_);
        if (version_ == 102) header_.background = ReadStreamInt(stream_);
    } else {
        const int32_t size = ReadStreamInt(stream_);
        if (size < 0) Damaged("negative header size");
        CheckStreamHolds(stream_, size);
        // Zeroed first, so that fields missing from a shorter header read as 0: zlib coding, no
        // key order and no tiles.
        uint8_t bytes[kHeaderBytes] = {};
        stream_.ReadBuffer(bytes, std::min(size, kHeaderBytes));
        // Fields beyond the ones known here mean nothing to this reader.
        if (size > kHeaderBytes) stream_.Seek(size - kHeaderBytes, SeekOrigin::Current);
        header_.frameCount = Le32(bytes + 16);
        header_.keyOrder = bytes[21];
        header_.coding = bytes[22];
        header_.background = Le32(bytes + 24);
        header_.tileWidth = Le32(bytes + 28);
        header_.tileHeight = Le32(bytes + 32);
        if (version_ >= 105) header_.firstLayerFlag = bytes[36];
        // Checked once here, so the decoding below has to deal with just the three known codings.
        if (header_.coding > kVeskCodingJpeg) Damaged("unknown pixel coding");
    }
    if (header_.frameCount < 0) header_.frameCount = 0;
    // Each frame needs at least its smallest record, so a count the stream cannot hold fails
    // before frames are made. The constant makes the product 64 bits wide.
    CheckStreamHolds(stream_, header_.frameCount * kMinFrameRecordBytes);
}

// Called before each allocation of pixels, so a file over the budget fails without taking the
// memory. A 1000 x 1000 picture at 24 bits adds 3,000,000 bytes. Pixels of 15 bits occupy two
// bytes, and a negative row size counts as over the limit.
void TVeskReader::Charge(int32_t width, int32_t height, int32_t bits) {
    const int64_t row = DibRowBytes(width, bits == 15 ? 16 : bits);
    charged_ += row < 0 ? kMaxDecodedBytes + 1 : row * height;
    if (charged_ > kMaxDecodedBytes) Damaged("pictures too large");
}

void TVeskReader::ReadFrame(TVeskFrame& frame, int frameIndex) {
    frame.Name = ReadStreamString(stream_);
    frame.TransparentIndex = ReadStreamInt(stream_);
    frame.Delay = ReadStreamInt(stream_);
    uint8_t skipped[5];
    stream_.ReadBuffer(skipped, 5);
    const int32_t layerCount = ReadStreamCount(stream_, kMinLayerRecordBytes);
    const int32_t width = ReadStreamInt(stream_);
    const int32_t height = ReadStreamInt(stream_);
    const int32_t bits = ReadStreamInt(stream_);
    if (width < 0 || height < 0) Damaged("negative frame size");
    // Refused before the size is set and before the shift below, which turns the bit count into a
    // number of palette entries.
    if (!IsVeskBitCount(bits)) Damaged("unsupported bit count " + std::to_string(bits));
    Charge(width, height, bits);
    TDIBSurface& composite = frame.Composite;
    composite.SetSize(width, height, bits);
    if (bits <= 8) {
        const int32_t entries = 1 << bits;
        // At 8 bits the table has 256 entries of 4 bytes, so 1024 bytes must follow.
        CheckStreamHolds(stream_, entries * 4);
        for (int32_t i = 0; i < entries; ++i) {
            uint8_t q[4];
            stream_.ReadBuffer(q, 4);
            composite.ColorTable[i] = {q[0], q[1], q[2], q[3]};
        }
    }
    // This has to follow the colour table, through which the index is turned into a colour.
    frame.KeyColor = frame.TransparentIndex >= 0
                         ? PixelValueToColor(composite, static_cast<uint32_t>(frame.TransparentIndex))
                         : -1;

    filled_ = false;
    drewVisible_ = false;
    for (int32_t i = 0; i < layerCount; ++i) {
        // Hidden layers are read and kept as well: the stream has to pass them, and tiles may
        // refer to them.
        TVeskLayer& layer = frame.AddLayer();
        if (!ReadLayer(frame, layer, frameIndex, i) && layer.Visible) Composite(frame, layer, i);
    }
    // Reached without a fill only when no layer was drawn, so such a frame shows the plain
    // background.
    if (!filled_) FillBackground(composite);

    if (version_ >= 104) {
        for (auto* list : {&frame.RectList1, &frame.RectList2}) {
            // Each rectangle takes 16 bytes, against which the count is checked before the list is
            // resized.
            const int32_t n = ReadStreamCount(stream_, 16);
            list->resize(static_cast<size_t>(n));
            for (TRect& r : *list) {
                r.Left = ReadStreamInt(stream_);
                r.Top = ReadStreamInt(stream_);
                r.Right = ReadStreamInt(stream_);
                r.Bottom = ReadStreamInt(stream_);
            }
        }
    }
}

// Layer records hold no size of their own: a layer has the composite's size, bit count and colour
// table. The two leading integers and the name are read only to get past them.
bool TVeskReader::ReadLayer(TVeskFrame& frame, TVeskLayer& layer, int frameIndex, int layerIndex) {
    ReadStreamInt(stream_);
    ReadStreamInt(stream_);
    layer.Visible = ReadStreamByte(stream_);
    layer.TransparentColor = ReadStreamInt(stream_);
    layer.Opacity = ReadStreamInt(stream_);
    if (version_ >= 101) layer.AlphaUsed = ReadStreamByte(stream_);
    ReadStreamString(stream_);

    // A first layer that is copied over the whole composite lands in it directly, when no tile can
    // repeat it later: the composite is exactly what the copy would make of it.
    TDIBSurface& composite = frame.Composite;
    // Tiled files are excluded because a direct layer leaves its own Surface empty, and
    // ReferencedImage would have nothing to hand out.
    const bool direct = !Tiled() && layerIndex == 0 && layer.Visible && layer.Opacity > 254 &&
                        (layer.TransparentColor == -1 || header_.firstLayerFlag);
    TDIBSurface& image = direct ? composite : layer.Surface;
    if (!direct) {
        Charge(composite.Width(), composite.Height(), composite.GetBitCount());
        image.SetSize(composite.Width(), composite.Height(), composite.GetBitCount());
        // With the same table, pixel values mean the same colours in the layer and the composite.
        std::memcpy(image.ColorTable, composite.ColorTable, sizeof composite.ColorTable);
    }
    const bool jpeg = version_ >= 103 && header_.coding == kVeskCodingJpeg;
    {
        TBlock block(stream_, header_.coding == kVeskCodingZlib);
        if (!block.Empty()) {
            if (jpeg) {
                // JPEG data is not wrapped in zlib, so the contents come back as stored and the
                // limit of 0 does not apply.
                const auto [data, size] = block.Contents(0, inflater_, scratch_);
                DecodeJpegInto(data, static_cast<size_t>(size), image);
            } else {
                DecodeBlock(block, image, false, frameIndex, layerIndex);
            }
        }
    }
    if (version_ >= 100) {
        // The alpha plane of a JPEG file is compressed with zlib; only the raw coding stores it
        // plainly.
        TBlock block(stream_, header_.coding == kVeskCodingZlib || header_.coding == kVeskCodingJpeg);
        if (!block.Empty()) {
            // A stored alpha plane takes the place of the layer's transparent colour, which also
            // lets Composite use the plain copy for a first layer.
            layer.TransparentColor = -1;
            Charge(image.Width(), image.Height(), 8);
            TDIBSurface unused;
            TDIBSurface* plane = &unused;
            // Written directly, the composite gets a plane only when the layer uses its alpha,
            // matching the SetAlphaPlane that Composite does for a first layer.
            if (!direct || layer.AlphaUsed) {
                image.NeedAlphaPlane();
                plane = image.AlphaPlane();
            } else {
                // Not kept, but read all the same: a damaged block is an error wherever it is.
                unused.SetSize(image.Width(), image.Height(), 8);
            }
            DecodeBlock(block, *plane, true, frameIndex, layerIndex);
        }
    }
    if (direct) {
        filled_ = true;
        drewVisible_ = true;
    }
    return direct;
}

void TVeskReader::DecodeBlock(const TBlock& block, TDIB& image, bool alphaBlock, int frameIndex,
                              int layerIndex) {
    const bool jpeg = header_.coding == kVeskCodingJpeg;
    // An alpha block in a JPEG file is never tiled, even when the header gives a tile size, and
    // its rows are not key-ordered either.
    if (Tiled() && !(alphaBlock && jpeg)) {
        // Repeated tiles make a block smaller than this bound, not larger, so inflated data beyond
        // it means damage.
        const int64_t most =
            std::min(TiledBlockBytes(image.Width(), image.Height(), image.BitCount()), kMaxDecodedBytes);
        const auto [data, size] = block.Contents(most, inflater_, scratch_);
        DecodeTiles(data, size, image, alphaBlock, frameIndex, layerIndex);
    } else if (block.Inflated()) {
        // Straight into the pixel memory, then each row to its place: no buffer between.
        const int64_t bytes = int64_t{image.WidthBytes()} * image.Height();
        // Data that is too long has already been refused by InflateInto, so an inflated block has
        // to match the picture exactly. The stored rows include the padding of the image's rows.
        if (block.InflateInto(image.Bits(), bytes, inflater_) < bytes) Damaged("pixel block too short");
        PlaceRows(image, version_ >= 103 && header_.keyOrder && !jpeg);
    } else {
        const auto [data, size] = block.Contents(0, inflater_, scratch_);
        DecodeRows(data, size, image, version_ >= 103 && header_.keyOrder && !jpeg);
    }
}

void TVeskReader::PlaceRows(TDIB& image, bool keyOrdered) const {
    // Memory row m holds stored row m; stored row i belongs to picture row order[i] (or i), which
    // lies at memory row height - 1 - that, as the memory holds the bottom row first.
    const int32_t height = image.Height();
    const auto rowBytes = static_cast<size_t>(image.WidthBytes());
    std::vector<uint8_t> held(rowBytes);
    auto row = [&image, rowBytes](int32_t m) { return image.Bits() + static_cast<size_t>(m) * rowBytes; };
    if (!keyOrdered) {
        // Without a key order the rows only need turning upside down; the middle row of an odd
        // height is already in place.
        for (int32_t m = 0; m < height / 2; ++m) {
            std::memcpy(held.data(), row(m), rowBytes);
            std::memcpy(row(m), row(height - 1 - m), rowBytes);
            std::memcpy(row(height - 1 - m), held.data(), rowBytes);
        }
        return;
    }
    // Rearranges the rows within the image, holding a single row aside. This needs order to name
    // each row exactly once, or the cycles below would not close.
    const std::vector<int32_t> order = VeskKeyOrder(list_.Key, height);
    std::vector<int32_t> from(static_cast<size_t>(height));  // memory row whose data belongs at m
    // With height 3 and order {2, 0, 1}, from becomes {0, 2, 1}: memory row 0 stays, while rows 1
    // and 2 change places.
    for (int32_t i = 0; i < height; ++i)
        from[static_cast<size_t>(height - 1 - order[static_cast<size_t>(i)])] = i;
    std::vector<bool> placed(static_cast<size_t>(height));
    for (int32_t start = 0; start < height; ++start) {
        if (placed[static_cast<size_t>(start)]) continue;
        // Each cycle starts by saving the row that its first copy overwrites; every later step
        // pulls the row belonging at the current place, until the saved one closes the cycle.
        std::memcpy(held.data(), row(start), rowBytes);
        int32_t at = start;
        for (;;) {
            placed[static_cast<size_t>(at)] = true;
            const int32_t source = from[static_cast<size_t>(at)];
            if (source == start) {
                std::memcpy(row(at), held.data(), rowBytes);
                break;
            }
            std::memcpy(row(at), row(source), rowBytes);
            at = source;
        }
    }
}

void TVeskReader::DecodeRows(const uint8_t* data, int64_t size, TDIB& image, bool keyOrdered) const {
    const int64_t rowBytes = image.WidthBytes();
    const int32_t height = image.Height();
    // Unlike an inflated block, a stored one may be longer than the picture; the rest is ignored.
    if (size < rowBytes * height) Damaged("pixel block too short");
    if (!keyOrdered) {
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(image.ScanLine(y), data + y * rowBytes, static_cast<size_t>(rowBytes));
        return;
    }
    // ScanLine counts picture rows from the top, so the order applies directly, without the
    // turning that PlaceRows needs.
    const std::vector<int32_t> order = VeskKeyOrder(list_.Key, height);
    for (int32_t i = 0; i < height; ++i)
        std::memcpy(image.ScanLine(order[static_cast<size_t>(i)]), data + i * rowBytes,
                    static_cast<size_t>(rowBytes));
}

// The size of a block in which every tile brings its own pixels: 8 table bytes per tile plus the
// packed rows. For 100 x 50 pixels at 8 bits with 32 x 32 tiles there are 4 x 2 tiles and a row
// takes 3 * 32 + 4 = 100 bytes, so the result is 64 + 5000 = 5064.
int64_t TVeskReader::TiledBlockBytes(int64_t w, int64_t h, int32_t bits) const {
    const int64_t tw = header_.tileWidth, th = header_.tileHeight;
    if (w == 0 || h == 0) return 0;
    const int64_t across = (w + tw - 1) / tw, down = (h + th - 1) / th;
    const int64_t rowOfTiles =
        (across - 1) * PackedRowBytes(bits, tw) + PackedRowBytes(bits, w - (across - 1) * tw);
    return across * down * 8 + rowOfTiles * h;
}

// The frame number has been found not negative by the caller. Layers of the current frame count
// only below layerIndex, because the layer being decoded is already in the frame's list.
const TDIB& TVeskReader::ReferencedImage(int32_t frame, int32_t layer, bool alphaBlock, int frameIndex,
                                         int layerIndex) const {
    // Only what has been decoded: earlier frames, and the earlier layers of this frame.
    if (frame > frameIndex || layer < 0) Damaged("tile refers to a layer not yet read");
    const TVeskFrame& source = *list_.GetFrame(frame);
    if (layer >= (frame == frameIndex ? layerIndex : source.LayerCount()))
        Damaged("tile refers to a layer not yet read");
    const TDIBSurface& surface = source.GetLayer(layer)->Surface;
    if (!alphaBlock) return surface;
    if (!surface.AlphaPlane()) Damaged("tile refers to a layer without alpha");
    return *surface.AlphaPlane();
}

void TVeskReader::DecodeTiles(const uint8_t* data, int64_t size, TDIB& image, bool alphaBlock, int frameIndex,
                              int layerIndex) const {
    const int64_t w = image.Width(), h = image.Height(), tw = header_.tileWidth, th = header_.tileHeight;
    if (w == 0 || h == 0) return;
    const int64_t across = (w + tw - 1) / tw, down = (h + th - 1) / th;
    const int64_t count = across * down;
    // This also keeps the count small enough for the 32-bit cast below, as a block never exceeds 2
    // GB and each tile takes 8 bytes of it.
    if (count * 8 > size) Damaged("tile table larger than its block");
    std::vector<std::pair<int32_t, int32_t>> entries(static_cast<size_t>(count));
    std::vector<int32_t> order;
    if (header_.keyOrder) order = VeskKeyOrder(list_.Key, static_cast<int32_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        const size_t position =
            order.empty() ? static_cast<size_t>(i) : static_cast<size_t>(order[static_cast<size_t>(i)]);
        // Only the table is stored in key order: entry i describes the tile at order[i]. The pixel
        // data behind it follows the tiles from left to right and top to bottom.
        entries[position] = {Le32(data + 8 * i), Le32(data + 8 * i + 4)};
    }
    int64_t offset = count * 8;
    const int32_t bits = image.BitCount();
    for (int64_t t = 0; t < count; ++t) {
        // With 4 tiles across and 32 x 32 tiles, tile 5 lies at (32, 32). Tiles at the right and
        // bottom edges are cut to what is left: in a picture 100 wide, the one at x = 96 is 4
        // wide.
        const auto x = static_cast<int32_t>(t % across * tw), y = static_cast<int32_t>(t / across * th);
        const auto cw = static_cast<int32_t>(std::min(tw, w - x)),
                   ch = static_cast<int32_t>(std::min(th, h - y));
        const auto [a, b] = entries[static_cast<size_t>(t)];
        // A first value of -1 means the pixels follow in the block, -2 repeats tile b of this
        // image, and 0 or more takes the same place from frame a, layer b. Only the first kind
        // moves offset on.
        if (a == -1) {
            const int64_t rowBytes = PackedRowBytes(bits, cw);
            if (offset + rowBytes * ch > size) Damaged("tile data beyond its block");
            for (int32_t j = 0; j < ch; ++j, offset += rowBytes)
                PutPackedRow(image, x, y + j, cw, data + offset);
        } else if (a == -2) {
            // Only tiles already decoded may be repeated, so b has to lie before t.
            if (b < 0 || b >= t) Damaged("tile refers to a tile not yet read");
            const int64_t sx = b % across * tw, sy = b / across * th;
            // A cut edge tile may repeat the upper left part of a full one, but a full tile may
            // not repeat a cut one, whose block would reach outside the image.
            if (sx + cw > w || sy + ch > h) Damaged("tile refers to a tile of another size");
            CopyBlock(image, static_cast<int32_t>(sx), static_cast<int32_t>(sy), image, x, y, cw, ch);
        } else if (a >= 0) {
            const TDIB& source = ReferencedImage(a, b, alphaBlock, frameIndex, layerIndex);
            // CopyBlock checks nothing itself and copies raw pixel values, so size, depth and
            // pixel format all have to agree first.
            if (source.Width() != w || source.Height() != h || source.BitCount() != bits ||
                !(source.PixelFormat() == image.PixelFormat()))
                Damaged("tile refers to a layer of another size");
            CopyBlock(source, x, y, image, x, y, cw, ch);
        } else {
            Damaged("unknown tile reference");
        }
    }
}

void TVeskReader::FillBackground(TDIBSurface& composite) {
    // The background colour holds red in its low byte, then green and blue.
    const uint32_t c = static_cast<uint32_t>(header_.background);
    composite.FillRect(composite.GetBoundsRect(),
                       composite.RGBToPixel(static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                                            static_cast<uint8_t>(c >> 16)));
    filled_ = true;
}

void TVeskReader::Composite(TVeskFrame& frame, TVeskLayer& layer, int layerIndex) {
    TDIBSurface& composite = frame.Composite;
    const TDIBSurface& image = layer.Surface;
    const TDIBSurface* alpha = image.AlphaPlane();
    const bool withAlpha = alpha && layer.AlphaUsed;
    // The first layer's alpha becomes that of the whole frame; alpha of later layers only blends
    // them over what is there. The plane is charged as it is held a second time.
    if (layerIndex == 0 && withAlpha) {
        Charge(composite.Width(), composite.Height(), 8);
        composite.SetAlphaPlane(*alpha);
    }
    // Under FirstLayerFlag the first visible layer is copied whole, its transparent colour
    // ignored. An Opacity above 254 counts as fully opaque.
    const bool plainCopy = !(withAlpha && layerIndex > 0) &&
                           (layer.TransparentColor == -1 || (!drewVisible_ && list_.FirstLayerFlag)) &&
                           layer.Opacity > 254;
    // Set only after plainCopy has been worked out, which depends on whether a visible layer came
    // before this one.
    drewVisible_ = true;
    if (plainCopy) {
        // A layer covers the whole composite: a background fill before it would be overwritten.
        composite.DrawAll(0, 0, image);
        filled_ = true;
        return;
    }
    // Blending needs something beneath it, so the background is put in now if no layer has covered
    // the composite yet.
    if (!filled_) FillBackground(composite);
    if (withAlpha && layerIndex > 0)
        composite.DrawWithAlpha(0, 0, image, image.GetBoundsRect(), 255);
    else
        composite.DrawAlpha(0, 0, image, image.GetBoundsRect(), layer.TransparentColor, layer.Opacity);
}

}  // namespace

void TVeskFrameList::LoadFromStream(TStream& stream, bool firstFrameOnly) {
    Clear();
    try {
        // The reader is a temporary, so its decompressor and scratch memory are gone before the
        // layers are freed below.
        TVeskReader(*this, stream).Read(firstFrameOnly);
    } catch (...) {
        Clear();
        throw;
    }
    // Once all tiles are resolved the layers have served their purpose, and only the composites
    // stay in memory.
    for (auto& frame : frames_)
        frame->Clear();
}

}  // namespace kavo
