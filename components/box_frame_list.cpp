/*
 * Plays a box track: for a given tick it works out the rectangle, clip, opacity, colours and
 * border and writes them to a target. ReadFromStream fills the track's values beforehand. ApplyAt
 * then sends the results to the manager's control in control mode, or else to a box component that
 * GetOrCreateComponent finds or makes.
 */
#include "components/box_frame_list.h"

#include "components/coordinates.h"
#include "components/film_manager.h"
#include "components/kavo_base_list.h"
#include "components/kavo_box.h"
#include "components/kavo_scene.h"
#include "files/stream_io.h"

namespace kavo {

// The values are read by position alone, so the order of these calls is the file format; moving
// one shifts what follows.
void TBoxFrameList::ReadFromStream(TStream& stream, std::string_view directory, int32_t version) {
    TCustomFrameList::ReadFromStream(stream, directory, version);
    ReadPositions(stream);
    alphaStart_ = ReadStreamInt(stream);
    alphaEnd_ = ReadStreamInt(stream);
    ReadSizes(stream);
    colorStart_ = ReadStreamInt(stream);
    colorEnd_ = ReadStreamInt(stream);
    borderWidthStart_ = ReadStreamInt(stream);
    borderWidthEnd_ = ReadStreamInt(stream);
    borderColorStart_ = ReadStreamInt(stream);
    borderColorEnd_ = ReadStreamInt(stream);
    // Data below version 101 has no clip here, and reading one would take bytes that belong to
    // what follows.
    if (version >= 101) ReadClip(stream);
}

int32_t TBoxFrameList::TweenColor(int32_t tick, int32_t from, int32_t to) const {
    if (from == to) return from;
    const int32_t step = LocalTick(tick);
    uint32_t colour = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t a = static_cast<int32_t>(static_cast<uint32_t>(from) >> shift & 0xFF);
        const int32_t b = static_cast<int32_t>(static_cast<uint32_t>(to) >> shift & 0xFF);
        // Each byte moves on its own, so nothing carries between channels: from 0x0000FF to
        // 0xFF0000 the low byte falls from 255 to 0 while the third rises from 0 to 255.
        colour |= static_cast<uint32_t>(TweenValue(0, a, b, step, Length) & 0xFF) << shift;
    }
    return static_cast<int32_t>(colour);
}

TKavoObject* TBoxFrameList::GetOrCreateComponent() {
    return component_.GetOrMake<TKavoBox>(Manager->Scene(), [this] { return MakeComponentName(); });
}

bool TBoxFrameList::ApplyAt(int32_t tick) {
    if (!ActiveOrRelease(tick)) return false;
    const bool controlMode = Manager->ControlMode();
    TKavoObject* component = controlMode ? nullptr : GetOrCreateComponent();
    const TRect edges = TweenEdges(tick);
    // The edges are subtracted in 64 bits because far-apart ones overflow 32: from -2000000000 to
    // 2000000000 is 4000000000, which is clamped to 2147483647.
    const int32_t width = ClampToInt32(int64_t{edges.Right} - edges.Left);
    const int32_t height = ClampToInt32(int64_t{edges.Bottom} - edges.Top);
    const TRect clip = TweenClip(tick);
    const int32_t alpha = TweenAlpha(tick);
    const int32_t colour = TweenColor(tick, GetColorStart(), GetColorEnd());
    const int32_t borderStart = GetBorderWidthStart(), borderEnd = GetBorderWidthEnd();
    const int32_t border = borderStart == borderEnd
                               ? borderStart
                               : TweenValue(0, borderStart, borderEnd, LocalTick(tick), Length);
    const int32_t borderColour = TweenColor(tick, GetBorderColorStart(), GetBorderColorEnd());
    if (controlMode) {
        TKavoControl* control = Manager->Control();
        // Without a control the tick still counts as applied; false is kept for a tick
        // ActiveOrRelease turns down.
        if (control == nullptr) return true;
        PlaceControl(*control, edges, alpha);
        control->SetColor(colour);
        control->SetBorderWidth(border);
        control->SetBorderColor(borderColour);
        ApplyClip(*control, clip);
        return true;
    }
    auto* box = static_cast<TKavoBox*>(component);
    if (box == nullptr) return true;
    PlaceOnParent(*box);
    box->SetBounds(edges.Left, edges.Top, width, height);
    box->SetPriority(Priority);
    box->SetAlpha(alpha);
    box->SetColor(colour);
    box->SetBorderWidth(border);
    box->SetBorderColor(borderColour);
    ApplyClip(*box, clip);
    return true;
}

}  // namespace kavo
