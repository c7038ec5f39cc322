/*
 * Loads image tracks and turns a film tick into a picture on a scene component or, in control
 * mode, on an existing control. ApplyAt picks the frame, works out position, zoom, clip, angle and
 * alpha, and hands them to the kind's ApplyValues. An image track's frames point into an entry of
 * the shared image cache, held from SetFileName until ClearFrames. Whatever shows such a picture
 * therefore has to let go of it before the entry is released.
 */
#include "components/image_frame_list.h"

#include <cmath>

#include "components/coordinates.h"
#include "components/film_manager.h"
#include "components/kavo_base_list.h"
#include "components/kavo_images.h"
#include "components/kavo_prev_menu.h"
#include "components/kavo_scene.h"
#include "files/error.h"
#include "files/stream_io.h"
#include "graphics/custom_dibx.h"
#include "graphics/vesk_collection.h"

namespace kavo {

TCustomImageFrameList::~TCustomImageFrameList() {
    component_.Delete();
}

void TCustomImageFrameList::ReadFromStream(TStream& stream, std::string_view directory, int32_t version) {
    TCustomFrameList::ReadFromStream(stream, directory, version);
    // The reads follow the order of the fields in the stream; moving, adding or dropping one
    // shifts all that come after it.
    for (TPoint* point : {&origin_, &startPos_, &endPos_}) {
        point->x = ReadStreamInt(stream);
        point->y = ReadStreamInt(stream);
    }
    moveModeX_ = ReadStreamByte(stream);
    moveModeY_ = ReadStreamByte(stream);
    angleStart_ = ReadStreamInt(stream);
    angleEnd_ = ReadStreamInt(stream);
    scaleXStart_ = ReadTrackReal(stream);
    scaleXEnd_ = ReadTrackReal(stream);
    scaleXMode_ = ReadStreamByte(stream);
    alphaStart_ = ReadStreamInt(stream);
    alphaEnd_ = ReadStreamInt(stream);
    angleMode_ = ReadStreamByte(stream);
    // Older films have no clip: it stays off.
    if (version >= 101) clip_.Read(stream);
    if (version >= 105) {
        scaleYStart_ = ReadTrackReal(stream);
        scaleYEnd_ = ReadTrackReal(stream);
        scaleYMode_ = ReadStreamByte(stream);
    } else {
        // Before 105 the stream has a single scale, so the vertical one copies it and the picture
        // keeps its proportions.
        scaleYStart_ = scaleXStart_;
        scaleYEnd_ = scaleXEnd_;
        scaleYMode_ = scaleXMode_;
    }
}

int32_t TCustomImageFrameList::TweenAngle(int32_t tick) const {
    const int32_t start = GetAngleStart(), end = GetAngleEnd();
    if (start == 0 && end == 0) return 0;
    const double degrees = TweenFloat(GetAngleMode(), LocalTick(tick), start, end, Length);
    // 90 degrees gives 64. -90 gives v = -64 and so 255 - 64 = 191.
    const int64_t v = SaturateReal(256.0 * degrees / 360.0);
    // 255, not 256, less the remainder: -1 gives 254 and -256 gives 255.
    return static_cast<int32_t>(v >= 0 ? v % 256 : 255 - (-v) % 256);
}

const TCustomFrame* TCustomImageFrameList::FrameAt(int32_t tick) const {
    const int32_t index = FrameIndexAt(LocalTick(tick));
    return index >= 0 && index < GetFrameCount() ? Frames[static_cast<size_t>(index)].get() : nullptr;
}

TPoint TCustomImageFrameList::FrameOffset(const TCustomFrame& frame) const {
    // Subtracted in 64 bits and then clamped, so extreme origins from a film cannot overflow.
    const TPoint origin = GetOrigin(), frameOrigin = frame.GetOrigin();
    return {ClampToInt32(int64_t{origin.x} - frameOrigin.x), ClampToInt32(int64_t{origin.y} - frameOrigin.y)};
}

bool TCustomImageFrameList::ApplyAt(int32_t tick) {
    if (!ActiveOrRelease(tick)) return false;
    // Made before the frame is looked up, so inside the span the component is asked for even at a
    // tick that has no frame.
    TKavoObject* component = Manager->ControlMode() ? nullptr : GetOrCreateComponent();
    const TCustomFrame* shown = FrameAt(tick);
    // Still true, as the track is in its span; nothing is applied, so the target is left with its
    // earlier values.
    if (shown == nullptr) return true;
    const TCustomFrame& frame = *shown;
    TImageTrackValues values;
    const TPoint offset = FrameOffset(frame);
    values.offsetX = offset.x;
    values.offsetY = offset.y;
    const TPoint at = TweenPosition(tick);
    values.x = at.x;
    values.y = at.y;
    const TPoint zoom = TweenZoom(tick);
    values.zoomX = zoom.x;
    values.zoomY = zoom.y;
    values.clip = TweenClip(tick);
    values.angle = TweenAngle(tick);
    values.alpha = TweenAlpha(tick);
    if (component != nullptr && !Manager->HasCinema()) PlaceOnParent(*component);
    ApplyValues(frame, values);
    return true;
}

// --- TImageFrame

int32_t TImageFrame::GetWidth() const {
    return Item->Surface ? Item->Surface->GetWidth() : 0;
}

int32_t TImageFrame::GetHeight() const {
    return Item->Surface ? Item->Surface->GetHeight() : 0;
}

TPoint TImageFrame::GetOrigin() const {
    return {Item->OffsetX, Item->OffsetY};
}

int32_t TImageFrame::GetDuration() const {
    // At least one tick, so that each frame adds to the loop length even when its delay is shorter
    // than a tick.
    return std::max(1, SaturateReal(Item->Delay / kFilmTickMs));
}

TCustomDIBX* TImageFrame::GetSurface() const {
    return Item->Surface.get();
}

TCustomDIBX* TImageFrame::GetMask() const {
    return Item->Mask.get();
}

int32_t TImageFrame::GetTransparentColor() const {
    return Item->KeyValue;
}

// --- TImageFrameList

TImageFrameList::~TImageFrameList() {
    // The picture the component or the control shows belongs to the cache entry that goes now.
    if (TKavoObject* component = component_.Get()) {
        component->SetImage(nullptr);
        component->SetMask(nullptr);
    }
    component_.Delete();
    // Called here because the base destructor no longer reaches this override, and the cache entry
    // would stay held.
    ClearFrames();
}

void TImageFrameList::SetFileName(std::string_view name) {
    // The same name does nothing, not even a reload; LoadResources has to empty fileName_ first
    // for this reason.
    if (name == fileName_) return;
    fileName_ = name;
    // The component goes before ClearFrames gives back the entry that owns its picture.
    ReleaseComponent();
    const int32_t length = Length;
    ClearFrames();
    if (VeskCollection != nullptr && !fileName_.empty()) {
        try {
            // Acquired in this track's name; ClearFrames makes the matching Release with the same
            // pointer.
            cacheEntry_ = &VeskCollection->Acquire(this, fileName_, false, false);
        } catch (const EKavoError&) {
            // Left without frames, as an image list is; the rest of the film plays.
            cacheEntry_ = nullptr;
        }
    }
    int64_t loop = 0;
    if (cacheEntry_ != nullptr) {
        imageWidth_ = cacheEntry_->Width();
        imageHeight_ = cacheEntry_->Height();
        for (int i = 0; i < cacheEntry_->GetFrameCount(); ++i) {
            auto frame = std::make_unique<TImageFrame>(*this, *cacheEntry_->GetFrame(i));
            loop += frame->GetDuration();
            Frames.push_back(std::move(frame));
        }
    }
    LoopLength = ClampToInt32(loop);
    // A length already set wins. Frames of 3 and 5 ticks give a loop of 8: a Length of 20 stays 20
    // and repeats the loop, a Length of 0 becomes 8.
    Length = length > 0 ? length : LoopLength;
}

void TImageFrameList::ClearFrames() {
    // Has to come first: it finds the control's picture by comparing it with the surfaces of the
    // frames about to go.
    ForgetControlPicture();
    TCustomFrameList::ClearFrames();
    imageWidth_ = imageHeight_ = 0;
    if (cacheEntry_ != nullptr) {
        TVeskItem* entry = cacheEntry_;
        // Emptied before the call, so a nested ClearFrames would not release the entry twice.
        cacheEntry_ = nullptr;
        entry->Release(this);
    }
}

void TImageFrameList::ForgetControlPicture() {
    if (!Manager->ControlMode() || Frames.empty()) return;
    TKavoControl* control = Manager->Control();
    if (control == nullptr) return;
    TCustomDIBX* shown = control->GetImage();
    for (const auto& frame : Frames) {
        // Matched by surface pointer, so a picture the control got from elsewhere is left alone.
        if (static_cast<const TImageFrame&>(*frame).GetSurface() != shown) continue;
        control->SetImage(nullptr);
        control->SetMask(nullptr);
        return;
    }
}

void TImageFrameList::ReleaseComponent() {
    if (TKavoObject* component = component_.Get()) component->SetImage(nullptr);
    component_.Delete();
}

void TImageFrameList::ReadFromStream(TStream& stream, std::string_view directory, int32_t version) {
    TCustomImageFrameList::ReadFromStream(stream, directory, version);
    // Stored, not loaded: LoadResources loads it once the film is linked.
    fileName_ = ResolveRelativePath(ReadStreamString(stream), directory);
}

void TImageFrameList::LoadResources() {
    const int32_t length = Length;
    const std::string name = std::move(fileName_);
    // A moved-from string has no certain content; emptied, it differs from any real name and
    // SetFileName does load.
    fileName_.clear();
    SetFileName(name);
    // The film's own length is put back even when it is 0, where SetFileName would have filled in
    // the loop length.
    Length = length;
}

TKavoObject* TImageFrameList::GetOrCreateComponent() {
    return component_.GetOrMake<TKavoImage>(Manager->Scene(), [this] { return MakeComponentName(); });
}

void TImageFrameList::ApplyValues(const TCustomFrame& base, const TImageTrackValues& values) {
    const auto& frame = static_cast<const TImageFrame&>(base);
    TKavoObject* target = nullptr;
    if (!Manager->ControlMode()) {
        auto* image = component_.As<TKavoImage>();
        // Without an image component there is nothing to apply to.
        if (image == nullptr) return;
        TFilmImageFrame shown;
        shown.parent = Manager->Cinema();
        shown.surface = frame.GetSurface();
        shown.mask = frame.GetMask();
        shown.transparentColor = frame.GetTransparentColor();
        shown.priority = Priority;
        shown.flipH = FlipH;
        shown.flipV = FlipV;
        shown.left = values.x;
        shown.top = values.y;
        shown.offsetX = values.offsetX;
        shown.offsetY = values.offsetY;
        shown.zoomX = values.zoomX;
        shown.zoomY = values.zoomY;
        shown.angle = values.angle;
        shown.alpha = values.alpha;
        shown.clip = values.clip;
        image->ApplyFilmFrame(shown);
        target = image;
    } else {
        TKavoControl* control = Manager->Control();
        if (control == nullptr) return;
        control->SetImage(frame.GetSurface());
        control->SetMask(frame.GetMask());
        if (TCustomDIBX* picture = control->GetImage()) {
            const int32_t key = frame.GetTransparentColor();
            // A negative key is passed on as -1; any other colour is first turned into a pixel
            // value of this picture.
            picture->ColorKey = key < 0 ? -1 : picture->ColorToPixel(key);
        }
        // A zoom of 256 is full size: a width of 100 at zoom 384 gives 150. The product is taken
        // in 64 bits, as it can exceed an int32 before the division.
        control->SetWidth(ClampToInt32(int64_t{frame.GetWidth()} * values.zoomX / 256));
        control->SetHeight(ClampToInt32(int64_t{frame.GetHeight()} * values.zoomY / 256));
        control->SetPriorityBias(Priority);
        control->SetFlipH(FlipH);
        control->SetFlipV(FlipV);
        control->SetMotionLeft(values.x);
        control->SetMotionTop(values.y);
        control->SetOffsetX(values.offsetX);
        control->SetOffsetY(values.offsetY);
        control->SetZoomX(values.zoomX);
        control->SetZoomY(values.zoomY);
        control->SetAngle(values.angle);
        control->SetAlpha(values.alpha);
        ApplyClip(*control, values.clip);
        // A TKavoPrevImages control has received all the values by now but is left out of the
        // capture mask set below.
        if (dynamic_cast<TKavoPrevImages*>(control) != nullptr) return;
        target = control;
    }
    target->SetCaptureMask(true);
}

}  // namespace kavo
