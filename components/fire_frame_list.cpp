/*
 * Animates a fire between the start and end values of a track: position, grid size, zoom and clip
 * are worked out for the tick, while the power stays constant. The results go either to the
 * control the film drives or to a fire obtained through ChainComponent, so a new property has to
 * be written in both branches of ApplyAt.
 */
#include "components/fire_frame_list.h"

#include "components/coordinates.h"
#include "components/film_manager.h"
#include "components/kavo_fire.h"
#include "files/stream_io.h"

namespace kavo {

// A film 640 wide gives a grid 160 by 30 at both ends. The manager must know its size by now,
// which is why the film reader stores it before making tracks.
TFireFrameList::TFireFrameList(TFilmManager& manager) : TChainedRectFrameList(manager) {
    const int32_t width = manager.Size().x / 4;
    SetWidthStart(width);
    SetWidthEnd(width);
    SetHeightStart(30);
    SetHeightEnd(30);
}

// The calls follow the order of the fields in the file; moving one would make each later field
// read the wrong bytes.
void TFireFrameList::ReadFromStream(TStream& stream, std::string_view directory, int32_t version) {
    TCustomFrameList::ReadFromStream(stream, directory, version);
    ReadPositions(stream);
    ReadSizes(stream);
    ReadClip(stream);
    // Both start scales come before both end scales.
    for (double* value : {&scaleXStart_, &scaleYStart_, &scaleXEnd_, &scaleYEnd_})
        *value = ReadTrackReal(stream);
    scaleXMode_ = ReadStreamByte(stream);
    scaleYMode_ = ReadStreamByte(stream);
    power_ = ReadStreamInt(stream);
}

TKavoFire* TFireFrameList::GetOrCreateFire() {
    return ChainComponent<TKavoFire>(true);
}

TKavoFire* TFireFrameList::GetFire() {
    return ChainComponent<TKavoFire>(false);
}

bool TFireFrameList::ApplyAt(int32_t tick) {
    if (!IsActiveAt(tick)) {
        LeaveTrack(tick);
        return false;
    }
    const bool controlMode = Manager->ControlMode();
    // Control mode drives a control that already exists, so no fire is made for it.
    if (!controlMode) GetOrCreateFire();
    const int32_t t = LocalTick(tick);
    const TPoint at = TweenPosition(tick);
    // The move modes serve for the grid too.
    const int32_t gridWidth = TweenValue(GetMoveModeX(), GetWidthStart(), GetWidthEnd(), t, Length);
    const int32_t gridHeight = TweenValue(GetMoveModeY(), GetHeightStart(), GetHeightEnd(), t, Length);
    const TPoint zoom = TweenZoom(tick);
    const TRect clip = TweenClip(tick);
    if (controlMode) {
        TKavoControl* control = Manager->Control();
        // The result tells that the tick lies within the track, so it stays true even when there
        // is nothing to draw on.
        if (control == nullptr) return true;
        // The track's priority counts from the control's base: 5 and 3 give 8. The sum is clamped
        // so that extreme values do not wrap round.
        control->SetPriority(ClampToInt32(int64_t{Manager->ControlPriority()} + Priority));
        control->SetMotionLeft(at.x);
        control->SetMotionTop(at.y);
        control->SetOrigWidth(gridWidth);
        control->SetOrigHeight(gridHeight);
        control->SetZoomX(zoom.x);
        control->SetZoomY(zoom.y);
        control->SetPower(power_);
        ApplyClip(*control, clip);
        return true;
    }
    TKavoFire* fire = GetFire();
    if (fire == nullptr) return true;
    PlaceOnParent(*fire);
    // Here the track's priority is used as it is, with no base added.
    fire->SetPriority(Priority);
    fire->SetLeft(at.x);
    fire->SetTop(at.y);
    fire->SetOrigWidth(gridWidth);
    fire->SetOrigHeight(gridHeight);
    fire->SetZoomX(zoom.x);
    fire->SetZoomY(zoom.y);
    fire->SetPower(power_);
    ApplyClip(*fire, clip);
    return true;
}

}  // namespace kavo
