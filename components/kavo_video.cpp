/*
 * Plays a movie as a component, either drawn with the scene or shown as an overlay placed on the
 * panel. SetPlayState obtains the item from the video manager and makes a surface of the movie's
 * size. For a drawn movie, Update polls for new pictures and invalidates, then Draw copies the
 * picture into that surface and lets the base class draw it. For an overlay, PlaceOverlay passes
 * the clipped and scaled rectangles to the item. A fade works on the item and the image points at
 * the surface, so the fade goes before the item and the image before the surface.
 */
#include "components/kavo_video.h"

#include <algorithm>
#include <cstring>

#include "components/coordinates.h"
#include "components/kavo_base_list.h"
#include "components/kavo_mixer.h"
#include "components/media_volume.h"
#include "files/vr_file_manager.h"
#include "graphics/dibx.h"
#include "graphics/screen_manager.h"
#include "graphics/surface_lock.h"
#include "media/media_startup.h"
#include "media/video_items.h"
#include "script/run_state.h"

namespace kavo {
namespace {

// New pictures are looked for at most this often.
constexpr uint32_t kPollMs = 33;

// A side of the picture times a zoom in 1/256.
int64_t Zoomed(int32_t side, int32_t zoom) {
    // Multiplied in 64 bits and left unclamped for the callers: a side of 320 at zoom 384 gives
    // 480.
    return int64_t{side} * zoom / 256;
}

}  // namespace

void CopyMoviePicture(const KavoFrame& frame, TCustomDIBX& surface) {
    // Only the area common to both is copied, so a picture and a surface of different sizes never
    // run past each other's rows.
    const int32_t width = std::min(frame.width, surface.GetWidth());
    const int32_t height = std::min(frame.height, surface.GetHeight());
    if (!frame.pixels || width <= 0 || height <= 0) return;
    TSurfaceLock lock(surface, 0, 0);
    if (!lock) return;
    const int bits = surface.GetBitCount();
    for (int32_t y = 0; y < height; ++y) {
        const auto* in = static_cast<const uint8_t*>(frame.pixels) + static_cast<ptrdiff_t>(y) * frame.pitch;
        uint8_t* out = lock.Row(y);
        if (bits == 32) {
            std::memcpy(out, in, static_cast<size_t>(width) * 4);
            continue;
        }
        auto* words = reinterpret_cast<uint16_t*>(out);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t b = in[4 * x], g = in[4 * x + 1], r = in[4 * x + 2];
            // Each channel loses its low bits. Red 255, green 128, blue 0 becomes 0xFC00 in the
            // 5-6-5 layout and 0x7E00 in 5-5-5, which is used for every depth other than 32 and
            // 16.
            words[x] = static_cast<uint16_t>(bits == 16 ? (r >> 3) << 11 | (g >> 2) << 5 | b >> 3
                                                        : (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
        }
    }
}

TKavoVideo::TKavoVideo(TKavoScene* owner) : TKavoCustomImage(owner) {
    // The base setters are called directly, which bypasses the resizing and redrawing in SetZoom.
    // 256 is the movie's natural size.
    TKavoCustomImage::SetZoomX(256);
    TKavoCustomImage::SetZoomY(256);
}

TKavoVideo::~TKavoVideo() {
    SetImage(nullptr);
    fade_.reset();
    ReleaseItem();
    frame_.reset();
    Invalidate();
}

int32_t TKavoVideo::ItemVolume() const {
    return DecibelVolume(volume_);
}

void TKavoVideo::ReleaseItem() {
    // item_ is already null while the manager frees the item. Callers drop fade_ beforehand,
    // because it was built on this item.
    TVideoItem* item = item_;
    item_ = nullptr;
    if (item && VideoMan()) VideoMan()->FreeItem(item);
}

void TKavoVideo::FadeIn() {
    // Replaces any fade in progress. Callers use this in place of Play and do not start the item
    // themselves.
    fade_ = std::make_unique<TKavoMixerFadein>(item_, ItemVolume(), delay_);
}

void TKavoVideo::MakeFrameSurface() {
    // Needs an item. A side reported as 0 becomes 1, so the surface always has a size.
    frame_ = std::make_unique<TDIBX>();
    frame_->SetSize(std::max(1, item_->GetSourceWidth()), std::max(1, item_->GetSourceHeight()),
                    ScreenDepth());
    SetImage(frame_.get());
}

void TKavoVideo::PlaceOverlay() {
    if (!item_) return;
    const int32_t sourceWidth = item_->GetSourceWidth(), sourceHeight = item_->GetSourceHeight();
    // A zoom of zero or less counts as 1, because the source rectangle below divides by it.
    const int32_t zoomX = std::max(GetZoomX(), 1), zoomY = std::max(GetZoomY(), 1);
    const TRect whole = ClampedBounds(GetScreenLeft(), GetScreenTop(), Zoomed(sourceWidth, zoomX),
                                      Zoomed(sourceHeight, zoomY));
    TRect shown = whole;
    bool visible = !RectIsEmpty(shown);
    if (visible && GetParent()) visible = GetParent()->ClipToDrawRect(shown);
    if (visible) {
        const TRect clip = GetScreenClipRect();
        // An empty clip rectangle means no clipping here, not that everything is hidden.
        if (!RectIsEmpty(clip)) visible = IntersectRectInPlace(shown, clip);
    }
    // What was cut off on the screen is converted back into movie pixels. At zoom 512 a movie
    // whose left 100 screen pixels are clipped starts at source column 50.
    const TRect source{ClampToInt32((int64_t{shown.Left} - whole.Left) * 256 / zoomX),
                       ClampToInt32((int64_t{shown.Top} - whole.Top) * 256 / zoomY),
                       ClampToInt32(sourceWidth - (int64_t{whole.Right} - shown.Right) * 256 / zoomX),
                       ClampToInt32(sourceHeight - (int64_t{whole.Bottom} - shown.Bottom) * 256 / zoomY)};
    if (!visible || RectIsEmpty(source) || !IsShowing()) {
        item_->SetVisible(false);
        return;
    }
    const auto* scene = dynamic_cast<const TKavoBaseList*>(GetOwner());
    const int64_t scale = scene ? scene->DisplayScale() : 100;
    // The display scale is a percentage: at 150, screen position 200 becomes 300 on the panel. An
    // owner that is not a TKavoBaseList counts as 100.
    const auto panel = [scale](int32_t v) { return ClampToInt32(scale * v / 100); };
    item_->SetRect(source, {panel(shown.Left), panel(shown.Top), panel(shown.Right), panel(shown.Bottom)});
    item_->SetVisible(true);
}

template <class T, class Set>
void TKavoVideo::Move(T value, T current, Set set) {
    // Shared by the position and visibility setters. Update places an overlay again only when its
    // visibility is out of step, so a move has to be passed on here.
    if (value == current) return;
    set();
    if (overlay_) PlaceOverlay();
}

void TKavoVideo::SetVisible(bool value) {
    Move(value, GetVisibleFlag(), [&] { TKavoCustomImage::SetVisible(value); });
}

void TKavoVideo::SetLeft(int32_t value) {
    Move(value, GetLeft(), [&] { TKavoCustomImage::SetLeft(value); });
}

void TKavoVideo::SetTop(int32_t value) {
    Move(value, GetTop(), [&] { TKavoCustomImage::SetTop(value); });
}

void TKavoVideo::SetOffsetX(int32_t value) {
    Move(value, GetOffsetX(), [&] { TKavoCustomImage::SetOffsetX(value); });
}

void TKavoVideo::SetOffsetY(int32_t value) {
    Move(value, GetOffsetY(), [&] { TKavoCustomImage::SetOffsetY(value); });
}

void TKavoVideo::SetPlusX(int32_t value) {
    Move(value, GetPlusX(), [&] { TKavoCustomImage::SetPlusX(value); });
}

void TKavoVideo::SetPlusY(int32_t value) {
    Move(value, GetPlusY(), [&] { TKavoCustomImage::SetPlusY(value); });
}

void TKavoVideo::SetZoom(bool horizontal, int32_t value) {
    if (value == (horizontal ? GetZoomX() : GetZoomY())) return;
    // Invalidated with the old bounds first and, for a drawn movie, again with the new ones, so
    // both areas are repainted.
    Invalidate();
    if (horizontal)
        TKavoCustomImage::SetZoomX(value);
    else
        TKavoCustomImage::SetZoomY(value);
    if (item_) {
        // Only the side whose zoom changed is recomputed from the movie; the other keeps its
        // present size. Without an item the size is 0 until SetPlayState sets the bounds.
        const int32_t width =
            horizontal ? ClampToInt32(Zoomed(item_->GetSourceWidth(), GetZoomX())) : GetWidth();
        const int32_t height =
            horizontal ? GetHeight() : ClampToInt32(Zoomed(item_->GetSourceHeight(), GetZoomY()));
        SetBounds(GetLeft(), GetTop(), width, height);
    } else {
        SetBounds(GetLeft(), GetTop(), 0, 0);
    }
    if (overlay_)
        PlaceOverlay();
    else
        Invalidate();
}

void TKavoVideo::SetZoomX(int32_t value) {
    SetZoom(true, value);
}

void TKavoVideo::SetZoomY(int32_t value) {
    SetZoom(false, value);
}

void TKavoVideo::SetSource(std::string_view value) {
    if (value == source_) return;
    source_ = value;
    // The fade and the image let go before the item and the surface they refer to. startPosition_
    // is kept, so a position set earlier still applies to the next LP_PLAY.
    fade_.reset();
    SetImage(nullptr);
    ReleaseItem();
    frame_.reset();
    playState_ = LP_STOP;
}

void TKavoVideo::SetPlayState(uint8_t value) {
    fade_.reset();
    // The state is recorded even if nothing can be played, for instance when the file is not
    // available.
    playState_ = value;
    switch (value) {
        case LP_PLAY:
        case LP_PLAYFADE:
            // An existing item is kept, so asking to play again neither restarts nor rewinds the
            // movie.
            if (item_ || !IsMediaFileAvailable(source_) || !VideoMan()) return;
            item_ = &VideoMan()->CreateItem(source_, !overlay_);
            item_->SetAutoRepeat(repeat_);
            if (overlay_ && GetVisible()) PlaceOverlay();
            MakeFrameSurface();
            item_->SetAutoRepeat(repeat_);
            SetBounds(GetLeft(), GetTop(), ClampToInt32(Zoomed(item_->GetSourceWidth(), GetZoomX())),
                      ClampToInt32(Zoomed(item_->GetSourceHeight(), GetZoomY())));
            Invalidate();
            item_->SetPan(balance_);
            if (value == LP_PLAY) {
                item_->SetVolume(ItemVolume());
                item_->Play();
                // A paused movie is still started and then held, so that its item exists and a
                // later resume only has to call Play.
                if (!Running()) item_->Pause();
                if (startPosition_ > 0) item_->SetPosition(startPosition_);
            } else if (Running()) {
                // While paused no fade is made; RunningChanged starts it on resume because
                // playState_ is LP_PLAYFADE.
                FadeIn();
            }
            return;
        case LP_STOP:
            if (!item_) return;
            // The area is invalidated while the movie is still there; the start position is
            // cleared so that the next play begins at the start.
            Invalidate();
            ReleaseItem();
            SetImage(nullptr);
            frame_.reset();
            startPosition_ = 0;
            return;
        case LP_STOPFADE:
            if (!item_) {
                // With nothing to fade out, the component goes at once.
                Delete();
                return;
            }
            // The item stays until the update that ends the fade takes the component with it.
            fade_ = std::make_unique<TKavoMixerFadeout>(item_, delay_);
            startPosition_ = 0;
            return;
        default:
            return;
    }
}

bool TKavoVideo::GetPlaying() const {
    // Without an item nothing plays, whatever Repeat says.
    if (!item_ || !Running()) return false;
    if (repeat_) return true;
    // The last position counts as the end: with a length of 100, position 98 is still playing and
    // 99 is not.
    return int64_t{GetIndex()} < int64_t{GetCount()} - 1;
}

void TKavoVideo::SetPaused(bool value) {
    if (value == paused_) return;
    // Running is read before and after the flag changes, so RunningChanged touches the item only
    // if the outcome differs.
    const bool before = Running();
    paused_ = value;
    RunningChanged(before);
}

void TKavoVideo::SetAniPaused(bool value) {
    if (value == TKavoCustomImage::GetAniPaused()) return;
    const bool before = Running();
    TKavoCustomImage::SetAniPaused(value);
    RunningChanged(before);
}

// A resume in LP_PLAYFADE begins a new fade-in; in the other states the item simply plays on.
void TKavoVideo::RunningChanged(bool before) {
    if (!item_ || Running() == before) return;
    if (!Running())
        item_->Pause();
    else if (playState_ == LP_PLAYFADE)
        FadeIn();
    else
        item_->Play();
}

int32_t TKavoVideo::GetIndex() const {
    return item_ ? item_->GetPosition() : 0;
}

void TKavoVideo::SetIndex(int32_t value) {
    startPosition_ = value;
    if (item_) item_->SetPosition(value);
}

int32_t TKavoVideo::GetCount() const {
    if (item_) return item_->GetLength();
    if (!IsMediaFileAvailable(source_) || !VideoMan() || !VrFileManager()) return 0;
    // A movie not playing yet is measured with an item of its own, released again at once.
    TVideoItem& probe = VideoMan()->CreateItem(VrFileManager()->GetRealFileName(source_), !overlay_);
    // Frees the probe on every way out, an exception included, and only after the length has been
    // read.
    struct TRelease {
        TVideoItem* item;
        ~TRelease() {
            if (VideoMan()) VideoMan()->FreeItem(item);
        }
    } release{&probe};
    return probe.GetLength();
}

void TKavoVideo::SetRepeat(bool value) {
    repeat_ = value;
    if (!item_) return;
    item_->SetAutoRepeat(value);
    // Switching repeat on at the end of the movie rewinds it at once, using the same last-position
    // test as GetPlaying.
    if (value && !paused_ && int64_t{item_->GetPosition()} >= int64_t{item_->GetLength()} - 1)
        item_->SetPosition(0);
}

void TKavoVideo::SetOverlay(bool value) {
    if (value == overlay_) return;
    overlay_ = value;
    if (!item_) return;
    // The overlay mode is fixed when the item is created, so the item must be made anew. LP_STOP
    // clears startPosition_, which is why the position is read before it and stored after it.
    const int32_t position = item_->GetPosition();
    SetPlayState(LP_STOP);
    startPosition_ = position;
    SetPlayState(LP_PLAY);
}

void TKavoVideo::SetVolume(int32_t value) {
    if (value == volume_) return;
    volume_ = value;
    if (item_) item_->SetVolume(ItemVolume());
    // A fade-in under way would otherwise end at the old volume; a fade-out has no target to
    // change.
    if (auto* fadeIn = dynamic_cast<TKavoMixerFadein*>(fade_.get())) fadeIn->SetTargetVolume(ItemVolume());
}

void TKavoVideo::SetBalance(int32_t value) {
    // Compared before clamping, so repeating an out-of-range value just applies the same clamped
    // balance again.
    if (value == balance_) return;
    balance_ = ClampBalance(value);
    if (item_) item_->SetPan(balance_);
}

void TKavoVideo::Draw() {
    if (!item_ || !frame_) return;
    // Without a picture from the item the surface keeps the last one, and that is drawn again.
    if (const KavoFrame* picture = item_->GetDC()) CopyMoviePicture(*picture, *frame_);
    TKavoCustomImage::Draw();
}

bool TKavoVideo::Update() {
    bool destroy = false;
    if (item_) {
        // Catches changes of IsShowing that did not come through this component's own setters.
        if (overlay_ && item_->GetVisible() != IsShowing()) PlaceOverlay();
        const uint32_t now = SystemMilliseconds();
        // Unsigned subtraction survives the clock's wrap: from 0xFFFFFFF0 to 0x15 is 37 ms, enough
        // for a new poll.
        if (now - lastPoll_ >= kPollMs) {
            lastPoll_ = now;
            if (item_->NeedPaint()) Invalidate();
        }
        if (item_->IsEnd() && !repeat_) {
            if (autoScrap_)
                Delete();
            else
                FireEvent(onPlayEnd_, PR_ONPLAYEND);
        }
    }
    if (fade_ && fade_->Step()) {
        // The kind of fade must be checked before fade_ is reset. A finished fade-out returns true
        // to have the component removed; a finished fade-in only drops the fade.
        if (dynamic_cast<TKavoMixerFadeout*>(fade_.get())) {
            Invalidate();
            destroy = true;
        }
        fade_.reset();
    }
    return destroy;
}

void TKavoVideo::PlayFromStart() {
    startPosition_ = 0;
    // Cleared before SetPlayState so that this pause does not hold back the start.
    paused_ = false;
    SetPlayState(LP_PLAYFADE);
    if (!item_) return;
    // Drops the fade SetPlayState may have just begun; the one below starts after the rewind.
    // Pausing and silencing come first, so nothing is heard from the old position.
    fade_.reset();
    if (delay_ > 0) {
        item_->Pause();
        item_->SetVolume(TKavoMixerFadeout::kSilent);
        item_->SetPosition(0);
        FadeIn();
    } else {
        item_->SetVolume(ItemVolume());
        item_->SetPosition(0);
        if (item_->IsPaused()) item_->Play();
    }
}

void TKavoVideo::ReleaseSurfaces() {
    // The item stays and keeps its position; Draw does nothing until RecreateSurfaces has made a
    // new surface.
    SetImage(nullptr);
    frame_.reset();
}

void TKavoVideo::RecreateSurfaces() {
    if (item_) MakeFrameSurface();
}

void TKavoVideo::EnterCabinet() {
    // paused_ is left alone, so LeaveCabinet can apply the same test and resume just what was held
    // here. A movie the script paused stays paused, and one fading out is not held.
    if (item_ && Running() && (playState_ == LP_PLAY || playState_ == LP_PLAYFADE)) item_->Pause();
}

void TKavoVideo::LeaveCabinet() {
    if (item_ && Running() && (playState_ == LP_PLAY || playState_ == LP_PLAYFADE)) item_->Play();
}

}  // namespace kavo
