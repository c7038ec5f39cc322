/*
 * Holds the timing, interpolation and placement shared by the tracks of a film. A track first
 * reads its base record, in the order the fields are stored; the tweens then rely on the absolute
 * start and next link, which this code only reads, so they make sense only after the film has
 * linked its tracks. From there the film's tick becomes a step counted from the absolute start,
 * and the position, edge, zoom, alpha and clip helpers pass it to TweenValue with their own start
 * and end values. Sums are widened to 64 bits and clamped, so extreme file values saturate instead
 * of wrapping.
 */
#include "components/frame_list.h"

#include <bit>
#include <cmath>

#include "components/coordinates.h"
#include "components/film_manager.h"
#include "components/kavo_base_list.h"
#include "components/kavo_control.h"
#include "components/kavo_screen.h"
#include "files/path_routines.h"
#include "files/stream_io.h"

namespace kavo {
namespace {

constexpr double kHalfPi = 1.5707963267948966;

// Films of version 106 and older counted 1/30 s.
int32_t Doubled(int32_t value) {
    return ClampToInt32(int64_t{value} * 2);
}

}  // namespace

void TTrackClip::Read(TStream& stream) {
    // The list order is the stream order; changing it would put every later value in the wrong
    // field.
    for (TPoint* point : {&posStart, &sizeStart, &posEnd, &sizeEnd}) {
        point->x = ReadStreamInt(stream);
        point->y = ReadStreamInt(stream);
    }
    modeX = ReadStreamByte(stream);
    modeY = ReadStreamByte(stream);
}

double ReadTrackReal(TStream& stream) {
    // Reinterprets the 64 bits instead of converting the integer: 0x3FF0000000000000 gives 1.0.
    return std::bit_cast<double>(ReadStreamInt64(stream));
}

int32_t TCustomFrameList::GetWidth() const {
    return Frames.empty() ? 0 : Frames.front()->GetWidth();
}

int32_t TCustomFrameList::GetHeight() const {
    return Frames.empty() ? 0 : Frames.front()->GetHeight();
}

// A Length of 0 makes IsActiveAt false at every tick, so an emptied track cannot become active.
void TCustomFrameList::ClearFrames() {
    Frames.clear();
    Length = 0;
}

int32_t TCustomFrameList::FrameIndexAt(int32_t localTick) const {
    // At least 1, because a zero LoopLength would divide by zero below.
    const int64_t cycle = std::max(1, LoopLength);
    // The remainder as the division truncating toward zero gives it.
    int64_t rest = int64_t{localTick} % cycle;
    for (size_t i = 0; i < Frames.size(); ++i) {
        // With durations 3 and 2 and a cycle of 5, tick 9 leaves 4: 4 - 3 = 1, then 1 - 2 = -1, so
        // frame 1 is shown.
        rest -= Frames[i]->GetDuration();
        if (rest < 0) return static_cast<int32_t>(i);
    }
    return static_cast<int32_t>(Frames.size()) - 1;
}

void TCustomFrameList::ReadFromStream(TStream& stream, std::string_view, int32_t version) {
    PreviousIndex = ReadStreamInt(stream);
    Length = ReadStreamInt(stream);
    Reserved = ReadStreamInt(stream);
    Start = ReadStreamInt(stream);
    LoopLength = ReadStreamInt(stream);
    Priority = ReadStreamInt(stream);
    FlipH = ReadStreamByte(stream) != 0;
    FlipV = ReadStreamByte(stream) != 0;
    OtherScreen = ReadStreamByte(stream) != 0;
    // Runs after all the reads, since only the three tick counts change unit: a Start of 30
    // becomes 60. Priority and the flags stay as read.
    if (version <= 106) {
        Start = Doubled(Start);
        Length = Doubled(Length);
        LoopLength = Doubled(LoopLength);
    }
}

bool TCustomFrameList::IsActiveAt(int32_t tick) const {
    // The sum is 64-bit so that a late start plus a long Length cannot wrap negative. The end is
    // exclusive, so a linked track starting there never overlaps this one.
    return absoluteStart_ <= tick && int64_t{tick} < int64_t{absoluteStart_} + Length;
}

TCustomFrameList* TCustomFrameList::ChainRoot() {
    // The film dropped every link that closed a cycle.
    TCustomFrameList* root = this;
    while (root->Previous != nullptr)
        root = root->Previous;
    return root;
}

bool TCustomFrameList::ActiveOrRelease(int32_t tick) {
    if (IsActiveAt(tick)) return true;
    if (!Manager->ControlMode() && GetComponent() != nullptr) ReleaseComponent();
    return false;
}

int32_t TCustomFrameList::LocalTick(int32_t tick) const {
    return ClampToInt32(int64_t{tick} - absoluteStart_);
}

int32_t TCustomFrameList::TweenValue(int32_t mode, int32_t from, int32_t to, int32_t step, int32_t steps) const {
    // For 10 steps the end value falls on step 9 when unlinked, but on step 10 when linked, which
    // is the next track's first tick.
    const int64_t s = int64_t{steps} + (nextLinked_ != nullptr ? 1 : 0);
    // A span of one tick or none, and a step outside it, end at one of the two values.
    if (step <= 0) return from;
    // Also guards the division below: past this line s - 1 is at least 2.
    if (step >= s - 1) return to;
    const int64_t range = int64_t{to} - from;
    // Truncates toward zero: 0 to 100 over 10 unlinked steps gives 100 * 4 / 9 = 44 at step 4.
    if (mode == 0) return ClampToInt32(from + range * step / (s - 1));
    // |sin| <= 1 and the range spans at most 2^32: the rounded product fits 64 bits.
    const double quarter = kHalfPi / static_cast<double>(s);
    auto rounded = [&](double angle) {
        return static_cast<int64_t>(std::nearbyint(std::sin(angle) * static_cast<double>(range)));
    };
    // Measures back from the end, so early steps move little: for 0 to 100 with s = 10, step 1
    // gives 100 - 95 = 5, where the other curve gives 16.
    if (mode == 1) return ClampToInt32(to - rounded(static_cast<double>(s - step - 1) * quarter));
    return ClampToInt32(from + rounded(static_cast<double>(step) * quarter));
}

double TCustomFrameList::TweenFloat(int32_t mode, int32_t step, double from, double to, int32_t steps) const {
    const int64_t s = int64_t{steps} + (nextLinked_ != nullptr ? 1 : 0);
    if (step <= 0) return from;
    if (step >= s - 1) return to;
    const double range = to - from;
    const double quarter = kHalfPi / static_cast<double>(s);
    // Divides by s, so 0 to 10 over 10 unlinked steps gives 8 at step 8, and step 9 returns the
    // end value above.
    if (mode == 0) return from + range * step / static_cast<double>(s);
    if (mode == 1) return to - std::sin(static_cast<double>(s - step - 1) * quarter) * range;
    return from + std::sin(step * quarter) * range;
}

void TCustomFrameList::GetStartEndPoints(TPoint& start, TPoint& end) const {
    start = GetStartPos();
    end = GetEndPos();
    if (Manager->ControlMode() && Manager->PlacesRelatively()) {
        const TPoint offset = Manager->Offset(), at = Manager->ControlPos();
        for (TPoint* point : {&start, &end}) {
            // A point at 100 with offset 40 and the control at 10 lands at 70.
            point->x = ClampToInt32(int64_t{point->x} - offset.x + at.x);
            point->y = ClampToInt32(int64_t{point->y} - offset.y + at.y);
        }
    }
}

TPoint TCustomFrameList::TweenPosition(int32_t tick) const {
    TPoint start, end;
    GetStartEndPoints(start, end);
    const int32_t step = ClampToInt32(int64_t{tick} - absoluteStart_);
    return {TweenValue(GetMoveModeX(), start.x, end.x, step, Length),
            TweenValue(GetMoveModeY(), start.y, end.y, step, Length)};
}

TRect TCustomFrameList::TweenEdges(int32_t tick) const {
    TPoint start, end;
    GetStartEndPoints(start, end);
    const int32_t step = ClampToInt32(int64_t{tick} - absoluteStart_);
    const TPoint at = TweenPosition(tick);
    // Tweens the last covered pixel, not the width, so an edge meant to stand still does: x from 0
    // to 10 with width from 20 to 10 keeps 19 throughout. The 1 is added back on return because
    // Right is exclusive.
    const int32_t right = TweenValue(GetMoveModeX(), ClampToInt32(int64_t{GetWidthStart()} + start.x - 1),
                                     ClampToInt32(int64_t{GetWidthEnd()} + end.x - 1), step, Length);
    const int32_t bottom = TweenValue(GetMoveModeY(), ClampToInt32(int64_t{GetHeightStart()} + start.y - 1),
                                      ClampToInt32(int64_t{GetHeightEnd()} + end.y - 1), step, Length);
    return {at.x, at.y, ClampToInt32(int64_t{right} + 1), ClampToInt32(int64_t{bottom} + 1)};
}

TPoint TCustomFrameList::TweenZoom(int32_t tick) const {
    const int32_t step = ClampToInt32(int64_t{tick} - absoluteStart_);
    auto zoom = [&](int32_t mode, double from, double to) {
        // Scales to 1/256 before tweening, so interpolation runs on integers: 4.0 becomes 1024.
        return TweenValue(mode, SaturateReal(from * 256, true), SaturateReal(to * 256, true), step, Length);
    };
    return {zoom(GetScaleXMode(), GetScaleXStart(), GetScaleXEnd()),
            zoom(GetScaleYMode(), GetScaleYStart(), GetScaleYEnd())};
}

int32_t TCustomFrameList::TweenAlpha(int32_t tick) const {
    const int32_t start = GetAlphaStart(), end = GetAlphaEnd();
    // Zero stands for an unset end and counts as 255, so a pair of 0 and 100 tweens from 255 to
    // 100.
    if (start == 0 && end == 0) return 255;
    const int32_t step = ClampToInt32(int64_t{tick} - absoluteStart_);
    const int32_t alpha = TweenValue(0, start == 0 ? 255 : start, end == 0 ? 255 : end, step, Length);
    // Negative results are folded above 256 after the tween: -10 becomes 266.
    return alpha < 0 ? ClampToInt32(256 - int64_t{alpha}) : alpha;
}

TRect TCustomFrameList::TweenClip(int32_t tick) const {
    const int32_t step = ClampToInt32(int64_t{tick} - absoluteStart_);
    const TPoint sizeFrom = GetClipSizeStart(), sizeTo = GetClipSizeEnd();
    const int32_t w = TweenValue(GetClipModeX(), sizeFrom.x, sizeTo.x, step, Length);
    const int32_t h = TweenValue(GetClipModeY(), sizeFrom.y, sizeTo.y, step, Length);
    // Size is settled first; an empty one skips the position.
    if (w < 1 || h < 1) return {};
    const TPoint posFrom = GetClipPosStart(), posTo = GetClipPosEnd();
    const int32_t left = TweenValue(GetClipModeX(), posFrom.x, posTo.x, step, Length);
    const int32_t top = TweenValue(GetClipModeY(), posFrom.y, posTo.y, step, Length);
    return ClampedBounds(left, top, w, h);
}

// Writes all four values even for an empty rectangle, replacing any earlier clip.
void TCustomFrameList::ApplyClip(TKavoObject& component, const TRect& clip) {
    component.SetClipLeft(clip.Left);
    component.SetClipTop(clip.Top);
    component.SetClipWidth(clip.Width());
    component.SetClipHeight(clip.Height());
}

void TCustomFrameList::PlaceOnParent(TKavoObject& component) const {
    if (Manager->HasCinema()) {
        // When the film has a cinema but the pointer is null, the parent stays unchanged; there is
        // no fallback to the scene.
        if (TKavoControl* cinema = Manager->Cinema()) component.SetParent(cinema);
        return;
    }
    TKavoBaseList* scene = Manager->Scene();
    if (scene == nullptr) return;
    // Uses the track's start, not the current tick, so the choice does not follow the tick within
    // the span. The exclusive or swaps screens 0 and 1.
    const int screen = Manager->GetBaseIndexAt(absoluteStart_) ^ (OtherScreen ? 1 : 0);
    component.SetParent(scene->GetBase(screen));
}

std::string TCustomFrameList::MakeComponentName(TKavoScene* scene) const {
    std::string prefix(1, kInternalNameMark);
    if (const TKavoControl* cinema = Manager->Cinema()) prefix += cinema->GetName() + kInternalNameMark;
    if (scene == nullptr) scene = Manager->Scene();
    // Without any scene the name is not checked for uniqueness.
    return scene != nullptr ? scene->MakeUniqueName(prefix) : prefix + "0";
}

std::string ResolveRelativePath(std::string_view name, std::string_view directory) {
    return ExpandRelativePath(name, directory);
}

std::unique_ptr<TCustomFrameList> CreateFrameList(TFilmManager& manager, uint8_t kind) {
    // Drops the high bit, so 0x87 makes kind 7. Callers must handle nullptr, which an empty maker
    // slot also gives.
    kind &= 0x7F;
    if (kind >= TCustomFrameList::kKindCount || FrameListMakers[kind] == nullptr) return nullptr;
    return FrameListMakers[kind](manager);
}

}  // namespace kavo
