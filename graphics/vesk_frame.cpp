// Frames of layered images: alpha from the transparent index, cropping to the visible part, the copy
// into drawable surfaces; the list's PNG, BMP and file loaders.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "files/error.h"
#include "files/stream.h"
#include "graphics/custom_dibx.h"
#include "graphics/pixel_access.h"
#include "graphics/png_decoder.h"
#include "graphics/surface_files.h"
#include "graphics/surface_lock.h"
#include "graphics/vesk_format.h"
#include "platform/private_files.h"

namespace kavo {

namespace {

// Rectangles clipped to the cut and moved with it; those left empty go.
void CutRects(std::vector<TRect>& rects, const TRect& cut) {
    // A rectangle {10, 10, 50, 50} under the cut {20, 20, 40, 60} is clipped to {20, 20, 40, 50}
    // and stored as {0, 0, 20, 30}.
    std::vector<TRect> kept;
    for (const TRect& r : rects) {
        TRect c = ClipRectToRect(r, cut);
        if (RectIsEmpty(c)) continue;
        kept.push_back({c.Left - cut.Left, c.Top - cut.Top, c.Right - cut.Left, c.Bottom - cut.Top});
    }
    rects = std::move(kept);
}

// The result keeps its dot: "pics/A.PNG" gives ".png". A dot before the last slash belongs to a
// folder, so "v1.2/image" has no extension.
std::string LowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot);
    // The cast to unsigned char is required, as std::tolower is undefined for negative values
    // other than EOF.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

// Lets a one-pixel image with the same format and colour table do the conversion, so palette and
// direct-colour values take one path.
int32_t PixelValueToColor(const TDIBSurface& image, uint32_t value) {
    TDIB one;
    one.SetPixelFormat(image.PixelFormat());
    one.SetSize(1, 1, image.BitCount());
    std::memcpy(one.ColorTable, image.ColorTable, sizeof image.ColorTable);
    one.SetPixel(0, 0, value);
    one.ConvertTo(24, kFormat888);
    const uint32_t bgr = one.GetPixel(0, 0);
    // Swaps the outer bytes and keeps the middle one: a 24-bit pixel 0xFF8000 becomes 0x0080FF,
    // with red lowest.
    return static_cast<int32_t>(((bgr >> 16) & 0xFF) | (bgr & 0xFF00) | ((bgr & 0xFF) << 16));
}

// --- TVeskFrame

TVeskLayer* TVeskFrame::GetLayer(int index) const {
    return index >= 0 && index < LayerCount() ? layers_[static_cast<size_t>(index)].get() : nullptr;
}

TVeskLayer& TVeskFrame::AddLayer() {
    // Layers are held by pointer, so a reference returned here stays valid while more layers are
    // added.
    layers_.push_back(std::make_unique<TVeskLayer>(this));
    return *layers_.back();
}

void TVeskFrame::TransparentToAlpha() {
    // A plane that is already there keeps its values, so alpha read from the file is combined with
    // the transparent index instead of being replaced by it.
    if (!Composite.AlphaPlane()) {
        Composite.NeedAlphaPlane();
        Composite.MakeAlphaOpaque();
    }
    // Without an index the frame still leaves with an alpha plane, which the mask copy relies on.
    if (TransparentIndex < 0) return;
    const auto key = static_cast<uint32_t>(TransparentIndex);
    TDIBSurface& plane = *Composite.AlphaPlane();
    for (int32_t y = 0; y < Composite.Height(); ++y) {
        uint8_t* alpha = plane.ScanLine(y);
        for (int32_t x = 0; x < Composite.Width(); ++x)
            if (Composite.GetPixel(x, y) == key) alpha[x] = 0;
    }
}

// Alpha decides the visible part when there is a plane, and the transparent index only otherwise.
// The rectangle returned is in the coordinates of the uncut frame, so its left and top serve the
// cache as offsets.
void TVeskFrame::Crop(TRect& rect) {
    rect = Composite.GetBoundsRect();
    TRect bounds;
    if (const TDIBSurface* plane = Composite.AlphaPlane())
        bounds = plane->KeyBounds(0);
    else if (KeyColor != -1)
        bounds = Composite.KeyBounds(TransparentIndex);
    else
        return;
    // A frame with nothing visible stays whole instead of shrinking to an empty picture.
    if (RectIsEmpty(bounds) || bounds == rect) return;
    rect = bounds;
    Composite.Crop(bounds);
    // The rectangle lists were given for the uncut frame and have to move with the pixels.
    CutRects(RectList1, bounds);
    CutRects(RectList2, bounds);
}

void TVeskFrame::CopyToDIBX(TCustomDIBX& target) const {
    const int32_t bits = Composite.GetBitCount();
    // Sources of 24 and 32 bits go into a 32-bit target row by row; other pairs of depths are left
    // to TransferPicture, which works at the target's own bit count.
    if (target.GetBitCount() == 32 && (bits == 24 || bits == 32)) {
        target.SetSize(Width(), Height(), 32);
        TSurfaceLock lock(target, 0, 0);
        if (lock && target.GetWidth() == Width() && target.GetHeight() == Height()) {
            for (int32_t y = 0; y < Height(); ++y) {
                const uint8_t* in = Composite.ScanLine(y);
                Pixel32* out = Pixels32(lock.Row(y));
                if (bits == 24) {
                    for (int32_t x = 0; x < Width(); ++x)
                        out[x] = Load24(in + 3 * x);
                } else {
                    const Pixel32* from = Pixels32(in);
                    // The top byte is cleared so that a pixel can equal a colour key, which has
                    // nothing there.
                    for (int32_t x = 0; x < Width(); ++x)
                        out[x] = from[x] & 0x00FFFFFF;
                }
            }
        }
    } else {
        target.SetSize(Width(), Height(), target.GetBitCount());
        TransferPicture(Composite, target);
    }
    target.ContentRects = RectList1;
    target.RectList2 = RectList2;
}

// Without an alpha plane the target is left untouched, size included.
void TVeskFrame::CopyAlphaToDIBX(TCustomDIBX& target) const {
    const TDIBSurface* plane = Composite.AlphaPlane();
    if (!plane) return;
    target.SetSize(Width(), Height(), 8);
    TSurfaceLock lock(target, 0, 0);
    if (!lock || target.GetBitCount() != 8 || target.GetWidth() != Width() || target.GetHeight() != Height())
        return;
    // Row by row, because the two images may pad or order their rows differently; only the width
    // in bytes is copied.
    for (int32_t y = 0; y < Height(); ++y)
        std::memcpy(lock.Row(y), plane->ScanLine(y), static_cast<size_t>(Width()));
}

void TVeskFrame::CopyAlphaToSurface(TDIBSurface& surface) const {
    const TDIBSurface* plane = Composite.AlphaPlane();
    if (!plane) return;
    surface.SetSize(Width(), Height(), 8);
    for (int32_t y = 0; y < Height(); ++y)
        std::memcpy(surface.ScanLine(y), plane->ScanLine(y), static_cast<size_t>(Width()));
}

// --- TVeskFrameList

TVeskFrame* TVeskFrameList::GetFrame(int index) const {
    return index >= 0 && index < Count() ? frames_[static_cast<size_t>(index)].get() : nullptr;
}

TVeskFrame& TVeskFrameList::AddFrame() {
    // Held by pointer as well: the reader and the tile references use frames while the list grows.
    frames_.push_back(std::make_unique<TVeskFrame>(this));
    return *frames_.back();
}

void TVeskFrameList::TransparentToAlpha() {
    for (auto& frame : frames_)
        frame->TransparentToAlpha();
}

void TVeskFrameList::LoadFromFile(const std::string& path, bool firstFrameOnly) {
    TFileStream stream(path, FileMode::OpenRead);
    const std::string ext = LowerExtension(path);
    if (ext == ".vsk")
        LoadFromStream(stream, firstFrameOnly);
    else if (ext == ".png")
        LoadPNG(stream);
    else if (ext == ".bmp" || ext == ".dib")
        LoadBMP(stream);
    else
        Clear();
}

void TVeskFrameList::LoadPNG(TStream& stream) {
    Clear();
    TVeskFrame& frame = AddFrame();
    TPngTransparency transparency;
    // A failed decode must not leave the half-made frame in the list.
    try {
        DecodePng(stream, frame.Composite, transparency);
    } catch (...) {
        Clear();
        throw;
    }
    TDIBSurface& image = frame.Composite;
    int32_t value = -1;
    // A palette image prefers the index the file names; a transparent colour is matched to the
    // nearest palette entry. The colour holds red in its low byte, as KeyColor does.
    if (image.BitCount() <= 8) {
        if (transparency.index >= 0)
            value = transparency.index;
        else if (transparency.color >= 0)
            value = image.NearestPaletteIndex(static_cast<uint8_t>(transparency.color),
                                              static_cast<uint8_t>(transparency.color >> 8),
                                              static_cast<uint8_t>(transparency.color >> 16));
    } else if (transparency.color >= 0) {
        value = static_cast<int32_t>(image.RGBToPixel(static_cast<uint8_t>(transparency.color),
                                                      static_cast<uint8_t>(transparency.color >> 8),
                                                      static_cast<uint8_t>(transparency.color >> 16)));
    }
    frame.TransparentIndex = value;
    // Computed back from the pixel value, so after a nearest match KeyColor is the palette's
    // actual colour and not the one asked for.
    frame.KeyColor = value >= 0 ? PixelValueToColor(image, static_cast<uint32_t>(value)) : -1;
}

void TVeskFrameList::LoadBMP(TStream& stream) {
    Clear();
    TVeskFrame& frame = AddFrame();
    TDIBSurface& image = frame.Composite;
    try {
        image.LoadFromStream(stream);
    } catch (...) {
        Clear();
        throw;
    }
    // Only 32-bit images carry a fourth byte per pixel to use as alpha; others stay as loaded.
    if (image.BitCount() != 32) return;
    image.NeedAlphaPlane();
    TDIBSurface& plane = *image.AlphaPlane();
    for (int32_t y = 0; y < image.Height(); ++y) {
        const uint8_t* in = image.ScanLine(y);
        uint8_t* alpha = plane.ScanLine(y);
        for (int32_t x = 0; x < image.Width(); ++x)
            alpha[x] = in[4 * x + 3];
    }
    // The conversion comes after the loop, as the 24-bit pixels no longer hold the alpha byte.
    image.ConvertTo(24, kFormat888);
}

void TVeskFrameList::SaveToFile(const platform::TCheckedFolder& folder, const std::string& entry) const {
    // The whole file is built in memory first, so an error while encoding comes before the stored
    // entry is touched.
    TMemoryStream bytes;
    SaveToStream(bytes, kVeskCodingZlib, 70);
    if (!folder.ReplaceFile(entry, bytes.Memory(), bytes.GetSize()))
        throw EKavoError("cannot write " + folder.DiskPathOf(entry));
}

}  // namespace kavo
