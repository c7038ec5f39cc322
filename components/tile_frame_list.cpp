/*
 * Reads a tile track's values from a film stream and, tick by tick, gathers the tweened geometry,
 * scroll, alpha and clip and the current frame's picture into one record. That record goes to the
 * track's own tile component or, in control mode, value by value to the manager's control, and
 * then no tile is made.
 */
#include "components/tile_frame_list.h"

#include "components/coordinates.h"
#include "components/film_manager.h"
#include "components/kavo_base_list.h"
#include "components/kavo_scene.h"
#include "components/kavo_tile.h"
#include "files/stream_io.h"
#include "graphics/custom_dibx.h"

namespace kavo {

void TTileFrameList::SetFileName(std::string_view name) {
    if (name == GetFileName()) return;
    // Asked before the base setter changes the name: sizes are filled in only when the track goes
    // from no picture to one that brought frames. Replacing one picture by another keeps the
    // sizes.
    const bool wasEmpty = GetFileName().empty();
    TImageFrameList::SetFileName(name);
    if (!wasEmpty || Frames.empty()) return;
    const int32_t width = Frames.front()->GetWidth(), height = Frames.front()->GetHeight();
    // Through the setters: a linked track's start sizes stay its previous track's.
    if (GetWidthStart() == 0) SetWidthStart(width);
    if (GetWidthEnd() == 0) SetWidthEnd(width);
    if (GetHeightStart() == 0) SetHeightStart(height);
    if (GetHeightEnd() == 0) SetHeightEnd(height);
}

void TTileFrameList::ReadFromStream(TStream& stream, std::string_view directory, int32_t version) {
    TImageFrameList::ReadFromStream(stream, directory, version);
    // The order of these reads is the record's layout: both start values come before both end
    // values. They go straight into the fields, past the setters, and each scroll mode takes one
    // byte although it is held as an int32_t.
    widthStart_ = ReadStreamInt(stream);
    heightStart_ = ReadStreamInt(stream);
    widthEnd_ = ReadStreamInt(stream);
    heightEnd_ = ReadStreamInt(stream);
    scrollXStart_ = ReadStreamInt(stream);
    scrollYStart_ = ReadStreamInt(stream);
    scrollXEnd_ = ReadStreamInt(stream);
    scrollYEnd_ = ReadStreamInt(stream);
    scrollXMode_ = ReadStreamByte(stream);
    scrollYMode_ = ReadStreamByte(stream);
    distanceX_ = ReadStreamInt(stream);
    distanceY_ = ReadStreamInt(stream);
    // The record's second clip block is the one that stays.
    if (version >= 101) ReadClip(stream);
}

TKavoObject* TTileFrameList::GetOrCreateComponent() {
    // The name is made up only when a new tile is needed, which is also the case after the scene
    // has scrapped the old one.
    return component_.GetOrMake<TKavoTile>(Manager->Scene(), [this] { return MakeComponentName(); });
}

bool TTileFrameList::ApplyAt(int32_t tick) {
    // False comes only from here; a missing frame, tile or control further down still answers
    // true.
    if (!ActiveOrRelease(tick)) return false;
    const bool controlMode = Manager->ControlMode();
    // Made before the frame is looked up, so a tick without a frame can still leave a tile behind.
    TKavoObject* component = controlMode ? nullptr : GetOrCreateComponent();
    const TCustomFrame* shownFrame = FrameAt(tick);
    if (shownFrame == nullptr) return true;
    const auto& frame = static_cast<const TImageFrame&>(*shownFrame);
    const int32_t step = LocalTick(tick);
    TFilmTileFrame shown;
    const TRect edges = TweenEdges(tick);
    shown.left = edges.Left;
    shown.top = edges.Top;
    // The difference of two int32_t values may not fit one: edges at -2000000000 and 2000000000
    // lie 4000000000 apart, which is taken in 64 bits and clamped to 2147483647.
    shown.width = ClampToInt32(int64_t{edges.Right} - edges.Left);
    shown.height = ClampToInt32(int64_t{edges.Bottom} - edges.Top);
    const TPoint zoom = TweenZoom(tick);
    shown.zoomX = zoom.x;
    shown.zoomY = zoom.y;
    const TPoint offset = FrameOffset(frame);
    shown.offsetX = offset.x;
    shown.offsetY = offset.y;
    shown.clip = TweenClip(tick);
    shown.alpha = TweenAlpha(tick);
    shown.scrollX = TweenValue(GetScrollXMode(), GetScrollXStart(), GetScrollXEnd(), step, Length);
    shown.scrollY = TweenValue(GetScrollYMode(), GetScrollYStart(), GetScrollYEnd(), step, Length);
    shown.surface = frame.GetSurface();
    shown.mask = frame.GetMask();
    shown.transparentColor = frame.GetTransparentColor();
    shown.flipH = FlipH;
    shown.flipV = FlipV;
    shown.distanceX = GetDistanceX();
    shown.distanceY = GetDistanceY();
    if (!controlMode) {
        auto* tile = static_cast<TKavoTile*>(component);
        // No tile could be made because the manager has no scene.
        if (tile == nullptr) return true;
        if (!Manager->HasCinema()) PlaceOnParent(*tile);
        shown.parent = Manager->Cinema();
        shown.priority = Priority;
        // Distances go as stored: the tile's draws refuse gaps that would loop.
        tile->ApplyFilmFrame(shown);
        return true;
    }
    TKavoControl* control = Manager->Control();
    if (control == nullptr) return true;
    control->SetImage(shown.surface);
    control->SetMask(shown.mask);
    // Has to follow SetImage, as the key is set on the picture the control holds now. A negative
    // transparent colour becomes -1, any other is converted to that picture's own pixel value.
    if (TCustomDIBX* picture = control->GetImage())
        picture->ColorKey = shown.transparentColor < 0 ? -1 : picture->ColorToPixel(shown.transparentColor);
    // Added in 64 bits and clamped, so that 2147483000 plus 1000 stays at 2147483647 instead of
    // wrapping to a negative priority.
    control->SetPriority(ClampToInt32(int64_t{Manager->ControlPriority()} + Priority));
    control->SetDistanceX(shown.distanceX);
    control->SetDistanceY(shown.distanceY);
    control->SetFlipH(FlipH);
    control->SetFlipV(FlipV);
    control->SetMotionLeft(shown.left);
    control->SetMotionTop(shown.top);
    control->SetWidth(shown.width);
    control->SetHeight(shown.height);
    control->SetOffsetX(shown.offsetX);
    control->SetOffsetY(shown.offsetY);
    control->SetZoomX(shown.zoomX);
    control->SetZoomY(shown.zoomY);
    control->SetAlpha(shown.alpha);
    control->SetScrollX(shown.scrollX);
    control->SetScrollY(shown.scrollY);
    ApplyClip(*control, shown.clip);
    return true;
}

}  // namespace kavo
