/*
 * Turns a mode index into an open display and a memory surface of matching depth, then copies what
 * changed on that surface to the window. SetModeIndex is the way between states: it gives back the
 * drawing context, closes the display when crossing between window and full screen, and lets
 * RebuildSurfaces open it and make the surface. A display found closed after a rebuild for full
 * screen is the sign of failure. Present then works on the result in a fixed order: context,
 * surface lock, screen copies, overlays, clearing of the dirty lists. shownOverlays_ remembers
 * what the display was told, so that only differences are sent.
 */
#include "graphics/screen_manager.h"

#include <algorithm>
#include <climits>

#include "files/error.h"
#include "graphics/clip_list.h"
#include "graphics/dibx.h"
#include "graphics/surface_lock.h"
#include "platform/text_encoding.h"

namespace kavo {

namespace {

const std::string& CannotInitialise() {
    static const std::string text = platform::Utf8ToCp932("DirectDrawを初期化できません");
    return text;
}

// Assumed where no display object can be asked: the preview.
constexpr platform::TDisplayFormat kAssumedFormat{24, 0xFF, 0xFF00, 0xFF0000};

// The masks decide, not the depth, because a 5-5-5 display may report 16 bits per pixel.
// RebuildSurfaces therefore asks this before it looks at the bit count.
bool Is555(const platform::TDisplayFormat& f) {
    return f.redMask == 0x7C00 && f.greenMask == 0x03E0 && f.blueMask == 0x001F;
}

// Coordinate times zoom / 100, kept inside int32.
int32_t Zoomed(int32_t v, int32_t zoom) {
    // The product is formed in 64 bits, so it cannot overflow before the division, which
    // truncates: 33 at zoom 150 gives 4950 / 100 = 49.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} * zoom / 100, INT32_MIN, INT32_MAX));
}

platform::TDisplayRect ToDisplay(const TRect& r) {
    return {r.Left, r.Top, r.Right, r.Bottom};
}

}  // namespace

int EnumDisplayModesCallback(const platform::TDisplayMode& mode, TScreenManager& manager) {
    if (static_cast<uint32_t>(mode.width) < static_cast<uint32_t>(manager.screenWidth_) ||
        static_cast<uint32_t>(mode.height) < static_cast<uint32_t>(manager.screenHeight_) ||
        mode.bitsPerPixel < 16)
        return 1;
    manager.AddMode(mode.width, mode.height, mode.bitsPerPixel, mode.refreshRate);
    const int added = manager.GetModeCount() - 1;
    const int selected = manager.SelectedModeIndex;
    // The first mode kept is selected whatever its size, so there is a choice even if the
    // preferred size never comes.
    if (selected < 0 || selected >= added) {
        manager.SelectedModeIndex = added;
        return 1;
    }
    const DisplayModeRecord& n = manager.modes_[static_cast<size_t>(added)];
    const DisplayModeRecord& b = manager.modes_[static_cast<size_t>(selected)];
    auto preferredSize = [&manager](const DisplayModeRecord& m) {
        return m.Width == manager.preferredWidth_ && m.Height == manager.preferredHeight_;
    };
    if (!preferredSize(n)) return 1;
    const int32_t depth = manager.preferredBitCount_;
    // The preferred size beats any other size at any depth; after that only the preferred depth
    // can take over, and at equal depth the lower refresh rate. With 75 Hz selected, 60 Hz
    // replaces it and 85 Hz does not; a rate of 0 counts as the lowest.
    if (!preferredSize(b) ||
        (n.BitsPerPixel == depth && (b.BitsPerPixel != depth || static_cast<uint32_t>(n.RefreshRate) <
                                                                    static_cast<uint32_t>(b.RefreshRate))))
        manager.SelectedModeIndex = added;
    return 1;
}

TScreenManager::TScreenManager(platform::IDisplay& display, int32_t screenWidth, int32_t screenHeight,
                               int32_t preferredWidth, int32_t preferredHeight, bool preview)
    : display_(display),
      preview_(preview),
      screenWidth_(screenWidth),
      screenHeight_(screenHeight),
      preferredWidth_(preferredWidth),
      preferredHeight_(preferredHeight) {
    if (!preview_ && display_.IsAvailable()) {
        if (!display_.Open()) throw EKavoError(CannotInitialise());
        try {
            platform::TDisplayFormat format;
            // Read before the modes are walked, since the callback compares each depth with
            // preferredBitCount_.
            if (display_.ReadFormat(format)) preferredBitCount_ = format.bitsPerPixel;
            for (const platform::TDisplayMode& mode : display_.ListModes())
                EnumDisplayModesCallback(mode, *this);
        } catch (...) {
            // The destructor does not run for a constructor that throws, so the display has to be
            // closed here.
            display_.Close();
            throw;
        }
        // The object of the enumeration is a temporary one.
        display_.Close();
    }
    // SetModeIndex returns at once for an unchanged index; starting from -2 makes the call with -1
    // build the window's surface.
    modeIndex_ = -2;
    SetModeIndex(-1);
}

TScreenManager::~TScreenManager() {
    DropOverlays();
    ReleaseDC();
    screenSurface_.reset();
    if (display_.IsOpen()) display_.Close();
}

TCustomDIBX* TScreenManager::ScreenSurface() const {
    return screenSurface_.get();
}

void TScreenManager::AddMode(int32_t width, int32_t height, int32_t bits, int32_t refresh) {
    modes_.push_back({width, height, bits, refresh});
}

bool TScreenManager::GetMode(int index, DisplayModeRecord& record) const {
    if (index < 0 || index >= GetModeCount()) return false;
    record = modes_[static_cast<size_t>(index)];
    return true;
}

void TScreenManager::SetModeIndex(int32_t index) {
    if (index == modeIndex_) return;
    const int32_t old = modeIndex_;
    modeIndex_ = index;
    // The context is given back while the display it came from is still open.
    ReleaseDC();
    // Between window and full screen the display object is made anew.
    if ((old < 0) != (index < 0) && display_.IsOpen()) {
        screenSurface_.reset();
        display_.Close();
    }
    RebuildSurfaces();
    // The window is built directly, with the index already set to -1; the second rebuild opens the
    // display again if it can.
    if (modeIndex_ >= 0 && !display_.IsOpen()) {
        modeIndex_ = -1;
        RebuildSurfaces();
    }
}

void TScreenManager::MakeScreenSurface(int32_t bits) {
    UseMemorySurfaces = 1;
    auto surface = std::make_unique<TDIBX>();
    surface->SetSize(screenWidth_, screenHeight_, bits);
    // Taken from the finished surface rather than from the argument, so ScreenDepth reports what
    // the surface really has.
    ScreenBitCount = surface->GetBitCount();
    screenSurface_ = std::move(surface);
}

void TScreenManager::RebuildSurfaces() {
    // Cleared first, so that an early return below leaves no surface and no full-screen flag from
    // the previous mode.
    IsFullScreen = 0;
    UseMemorySurfaces = 0;
    screenSurface_.reset();
    if (!preview_ && !display_.IsOpen() && (!display_.IsAvailable() || !display_.Open())) {
        // No display to ask: a 16-bit surface in memory.
        MakeScreenSurface(16);
        return;
    }
    platform::TDisplayFormat format = kAssumedFormat;
    if (modeIndex_ < 0) {
        if (display_.IsOpen()) {
            if (!display_.LeaveFullScreen()) {
                display_.Close();
                return;
            }
            // If the format cannot be read, the assumed 24-bit one stays, which leads to a 32-bit
            // surface.
            platform::TDisplayFormat read;
            if (display_.ReadFormat(read)) format = read;
        }
        displayBitCount_ = format.bitsPerPixel;
        // 5-5-5 gives 15 bits, other depths up to 16 give 16, and anything deeper 32, so a 24-bit
        // display gets a 32-bit surface. Full screen differs below 16 bits, where it takes 15.
        MakeScreenSurface(Is555(format) ? 15 : static_cast<uint32_t>(format.bitsPerPixel) <= 16 ? 16 : 32);
        return;
    }
    if (!preview_) {
        if (!display_.IsOpen()) return;
        if (modeIndex_ >= GetModeCount()) {
            // Never read outside the list: the switch fails and SetModeIndex falls back.
            display_.Close();
            return;
        }
        const DisplayModeRecord& m = modes_[static_cast<size_t>(modeIndex_)];
        if (!display_.EnterFullScreen({m.Width, m.Height, m.BitsPerPixel, m.RefreshRate})) {
            display_.LeaveFullScreen();
            display_.Close();
            return;
        }
        platform::TDisplayFormat read;
        if (display_.ReadFormat(read)) format = read;
    }
    displayBitCount_ = format.bitsPerPixel;
    MakeScreenSurface(format.bitsPerPixel < 16 || Is555(format) ? 15 : format.bitsPerPixel == 16 ? 16 : 32);
    IsFullScreen = 1;
}

bool TScreenManager::GetDC() {
    // A failed BeginPresent leaves the flag false, so the next call tries again.
    if (!dcHeld_) dcHeld_ = display_.BeginPresent();
    return dcHeld_;
}

void TScreenManager::ReleaseDC() {
    if (!dcHeld_) return;
    dcHeld_ = false;
    display_.EndPresent();
}

void TScreenManager::Present(IPresentScene* scene) {
    if (!scene) return;
    TCustomDIBX* image = scene->GetImage();
    if (!image) return;
    // Gives the context back on every way out, exceptions included. Being declared before the
    // surface lock, it is destroyed after it.
    struct Release {
        TScreenManager& manager;
        ~Release() { manager.ReleaseDC(); }
    } release{*this};
    const bool drawing = GetDC();
    const int32_t zoom = scene->GetZoom();
    TSurfaceLock lock(*image, 0, 0);
    const TRect bounds = image->GetBoundsRect();
    const platform::TPixelView pixels{lock ? lock.Row(0) : nullptr, lock.Pitch(), bounds.Right, bounds.Bottom,
                                      image->GetBitCount()};
    // One rectangle of the surface to the window, scaled by the zoom.
    auto copy = [&](const TRect& rect) {
        const TRect source = ClipRectToRect(rect, bounds);
        if (!drawing || !lock || RectIsEmpty(source)) return;
        const TRect dest{Zoomed(source.Left, zoom), Zoomed(source.Top, zoom), Zoomed(source.Right, zoom),
                         Zoomed(source.Bottom, zoom)};
        if (!RectIsEmpty(dest)) display_.CopyPixels(pixels, ToDisplay(source), ToDisplay(dest));
    };
    // Only at whole multiples of 100 do source edges fall on whole window pixels. At 150 the edge
    // 33 would land on 49.5, so the full screen is copied instead of single rectangles.
    if (zoom % 100 != 0) {
        copy({0, 0, scene->GetWidth(), scene->GetHeight()});
    } else {
        const TRect whole = scene->GetPresentRect();
        if (RectIsEmpty(whole)) {
            const TClipList& dirty = scene->GetDirtyList(scene->GetActiveIndex() & 1);
            for (int i = 0; i < dirty.Count(); ++i) {
                const TRect& r = dirty.GetRect(i);
                if (!RectIsEmpty(r)) copy(r);
            }
        } else {
            copy(whole);
        }
    }
    if (drawing && lock) PresentOverlays(copy, zoom);
    scene->GetDirtyList(0).Clear();
    scene->GetDirtyList(1).Clear();
}

void TScreenManager::AddOverlaySource(IOverlaySource& source) {
    // Removing first keeps a source listed once. It then gets a new slot, so overlays shown under
    // the old one are withdrawn at the next present.
    RemoveOverlaySource(source);
    overlaySources_.emplace_back(&source, nextOverlaySlot_++);
}

void TScreenManager::RemoveOverlaySource(IOverlaySource& source) {
    // Overlays already shown stay on the display until the next PresentOverlays no longer finds
    // them listed.
    std::erase_if(overlaySources_, [&source](const auto& entry) { return entry.first == &source; });
}

void TScreenManager::PresentOverlays(const std::function<void(const TRect&)>& copy, int32_t zoom) {
    std::vector<TShownOverlay> now;
    for (const auto& [source, slot] : overlaySources_) {
        overlayScratch_.clear();
        source->ListOverlays(overlayScratch_);
        for (const TScreenOverlay& overlay : overlayScratch_) {
            const TRect picture{0, 0, overlay.pixels.width, overlay.pixels.height};
            const TRect part = ClipRectToRect(overlay.source, picture);
            // An overlay skipped here is missing from the new list, so if it was shown before, the
            // loop below removes it.
            if (!overlay.pixels.top || overlay.pixels.bitCount != 32 || RectIsEmpty(part) ||
                RectIsEmpty(overlay.dest))
                continue;
            // The slot fills the bits from 40 up and the overlay's id the low 40, which keeps
            // equal ids of two sources apart: slot 2 with id 5 becomes 0x20000000005.
            const TShownOverlay shown{uint64_t{slot} << 40 | (overlay.id & ((uint64_t{1} << 40) - 1)),
                                      overlay.version, part, overlay.dest};
            const auto before = std::find_if(shownOverlays_.begin(), shownOverlays_.end(),
                                             [&](const TShownOverlay& s) { return s.id == shown.id; });
            // The pixels are not compared, so a new picture under an unchanged version is not
            // sent.
            const bool same = before != shownOverlays_.end() && before->version == shown.version &&
                              before->source == shown.source && before->dest == shown.dest;
            if (!same)
                display_.SetOverlay(shown.id, overlay.pixels, ToDisplay(part), ToDisplay(overlay.dest));
            now.push_back(shown);
        }
    }
    for (const TShownOverlay& old : shownOverlays_) {
        const auto kept =
            std::find_if(now.begin(), now.end(), [&](const TShownOverlay& s) { return s.id == old.id; });
        if (kept == now.end()) display_.RemoveOverlay(old.id);
        if (kept != now.end() && kept->dest == old.dest) continue;
        // The screen shows through where the overlay stood: that part of the surface is presented again.
        const int32_t z = std::max(zoom, 1);
        copy({static_cast<int32_t>(int64_t{old.dest.Left} * 100 / z),
              static_cast<int32_t>(int64_t{old.dest.Top} * 100 / z),
              static_cast<int32_t>((int64_t{old.dest.Right} * 100 + z - 1) / z),
              static_cast<int32_t>((int64_t{old.dest.Bottom} * 100 + z - 1) / z)});
    }
    shownOverlays_ = std::move(now);
}

void TScreenManager::DropOverlays() {
    for (const TShownOverlay& old : shownOverlays_)
        display_.RemoveOverlay(old.id);
    shownOverlays_.clear();
}

void TScreenManager::FreeSurfaces() {
    DropOverlays();
    ReleaseDC();
    screenSurface_.reset();
    if (display_.IsOpen()) display_.Close();
    // With -2 a later SetModeIndex for the window or a mode sees a change and builds everything
    // again; the mode list and the overlay sources are kept.
    modeIndex_ = -2;
}

int32_t ScreenDepth() {
    return ScreenManager ? ScreenManager->ScreenBitCount : 32;
}

}  // namespace kavo
