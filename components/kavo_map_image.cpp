/*
 * Draws a picture with the hovered area punched out of its mask and a second picture kept to that
 * same area, and turns mouse and key input into hover changes, selection and closing. The input
 * handlers funnel into SetHoveredArea and SelectArea, which change the hover and close state and
 * mark the screen; Draw then brings the masks in line with the hovered index, and Update advances
 * the close and the animation. The masks belong to cached frames that other maps may share, so
 * each list keeps a copy of the loaded mask and puts it back before the map lets go of the
 * picture.
 */
#include "components/kavo_map_image.h"

#include <map>
#include <string>

#include "components/coordinates.h"
#include "components/kavo_scene.h"
#include "components/kavo_screen.h"
#include "components/right_click_list.h"
#include "files/array_string.h"
#include "files/error.h"
#include "files/stream.h"
#include "files/vr_file_manager.h"
#include "graphics/dibx.h"
#include "graphics/mask_ops.h"
#include "graphics/vesk_collection.h"
#include "platform/key_table.h"
#include "script/param_store.h"

namespace kavo {
namespace {

using platform::VK_DOWN;
using platform::VK_ESCAPE;
using platform::VK_LEFT;
using platform::VK_RETURN;
using platform::VK_RIGHT;
using platform::VK_SPACE;
using platform::VK_UP;

// The cached masks as the cache loaded them, shared by every map that shows the same file: a map that
// loads a file while another one has cut an area out of its masks must not take the cut-out for the
// loaded mask (it would later put it back into the cache for good).
std::map<const TCustomDIBX*, std::weak_ptr<TDIBX>>& LoadedMasks() {
    // Keyed by the address of the cached mask. The references are weak, so a copy lives as long as
    // some map holds it in its saved list.
    static std::map<const TCustomDIBX*, std::weak_ptr<TDIBX>> masks;
    return masks;
}

std::shared_ptr<TDIBX> LoadedMaskOf(TCustomDIBX& mask) {
    auto& masks = LoadedMasks();
    // Dead entries go first: an address can be reused by a later mask, and the lookup below relies
    // on lock giving a live copy.
    for (auto it = masks.begin(); it != masks.end();)
        it = it->second.expired() ? masks.erase(it) : std::next(it);
    if (auto found = masks.find(&mask); found != masks.end()) return found->second.lock();
    auto copy = std::make_shared<TDIBX>();
    copy->SetSize(mask.GetWidth(), mask.GetHeight(), 8);
    copy->Assign(mask);
    masks[&mask] = copy;
    return copy;
}

}  // namespace

TKavoMapImage::TKavoMapImage(TKavoScene* owner) : TKavoControl(owner) {
    if (owner) {
        rightClickList_ = &owner->RightClickList();
        rightClickList_->AddUnique(this);
    }
}

// The cached frames can outlive this map, so their masks must not keep the shape it painted into
// them.
TKavoMapImage::~TKavoMapImage() {
    RestoreMasks(hoverList_);
    RestoreMasks(sourceList_);
    if (rightClickList_) rightClickList_->Remove(this);
    Invalidate();
}

// Fills saved and applied in step with the frames, so one index serves all three. A frame without
// a mask gets a null copy to keep the places aligned; the callers clear both vectors first.
void TKavoMapImage::Load(TMaskedList& pictures, std::string_view name) {
    pictures.list.LoadImage(name, true);
    for (int i = 0; i < pictures.list.GetCount(); ++i) {
        TCustomDIBX* mask = pictures.list.GetFrame(i)->GetMask();
        pictures.saved.push_back(mask ? LoadedMaskOf(*mask) : nullptr);
        pictures.applied.push_back(-1);
    }
}

// Needs the list to hold the frames the copies were taken from, so it has to run before another
// picture is loaded. The copies themselves stay in saved.
void TKavoMapImage::RestoreMasks(TMaskedList& pictures) {
    for (size_t i = 0; i < pictures.saved.size(); ++i) {
        TKavoImageData* frame = pictures.list.GetFrame(static_cast<int>(i));
        TCustomDIBX* mask = frame ? frame->GetMask() : nullptr;
        if (mask && pictures.saved[i]) mask->Assign(*pictures.saved[i]);
        if (i < pictures.applied.size()) pictures.applied[i] = -1;
    }
}

void TKavoMapImage::SetSource(std::string_view value) {
    if (value == source_) return;
    RestoreMasks(sourceList_);
    // Marks the box at its old size; the call at the end marks it at the new one, so a smaller
    // picture leaves no remains of a larger one.
    Invalidate();
    source_ = value;
    sourceList_.saved.clear();
    sourceList_.applied.clear();
    Load(sourceList_, value);
    if (sourceList_.list.GetCount() == 0) {
        SetWidth(0);
        SetHeight(0);
        return;
    }
    sourceList_.list.SetCurrent(0);
    TCustomDIBX* surface = sourceList_.list.GetFrame(0)->GetSurface();
    SetWidth(surface ? surface->GetWidth() : 0);
    SetHeight(surface ? surface->GetHeight() : 0);
    Invalidate();
}

void TKavoMapImage::SetHoverSource(std::string_view value) {
    if (value == hoverSource_) return;
    RestoreMasks(hoverList_);
    hoverSource_ = value;
    hoverList_.saved.clear();
    hoverList_.applied.clear();
    Load(hoverList_, value);
    if (hoverList_.list.GetCount() > 0) hoverList_.list.SetCurrent(0);
}

// The old highlight is marked while its region still exists, since InvalidateArea reads areas_.
// With an empty or unavailable name the map is left without areas.
void TKavoMapImage::SetMapSource(std::string_view value) {
    if (value == mapSource_) return;
    mapSource_ = value;
    // The highlight goes with the old areas, without events.
    InvalidateArea(hovered_);
    hovered_ = -1;
    areas_.clear();
    if (value.empty() || !ProjectFileAvailable(value) || !VrFileManager()) return;
    try {
        TMemoryStream stream;
        VrFileManager()->LoadFile(stream, value);
        areas_ = ReadMapAreas(stream);
    } catch (const EKavoError&) {
        // A file that ends early or claims more than it holds gives no areas at all.
        areas_.clear();
    }
}

void TKavoMapImage::SetAlpha(int32_t value) {
    if (value == alpha_) return;
    alpha_ = value;
    Invalidate();
}

// The value reaches the frames in DrawMasked, which sets it on a frame just before drawing it.
void TKavoMapImage::SetBrightness(int32_t value) {
    if (value == brightness_) return;
    brightness_ = value;
    Invalidate();
}

// The handler receives the area's name, then its index as text. An empty handler or an index
// outside the areas queues nothing.
void TKavoMapImage::FireAreaEvent(std::string_view handler, uint8_t eventId, int32_t index) {
    if (handler.empty() || !AreaIndexValid(index)) return;
    TArrayString args;
    args.Add(areas_[static_cast<size_t>(index)].name);
    args.Add(std::to_string(index));
    FireEvent(handler, eventId, &args);
}

// The out event is queued before the in event, and both the old and the new box are marked because
// the mask changes in both. Passing -1 clears the hover.
void TKavoMapImage::SetHoveredArea(int32_t index) {
    if (index == hovered_) return;
    const int32_t old = hovered_;
    if (old >= 0) FireAreaEvent(onMapOut_, PR_ONMAPOUT, old);
    InvalidateArea(old);
    hovered_ = index;
    // The hover animation starts from its first frame for each newly hovered area.
    hoverList_.list.SetCurrent(0);
    InvalidateArea(index);
    if (index >= 0) FireAreaEvent(onMapIn_, PR_ONMAPIN, index);
}

// Moves the region's bounds from picture to screen coordinates, in 64 bits so that large values
// cannot overflow, then trims them to the parent and the clip rectangle. An empty clip rectangle
// means no clipping, not an empty result.
void TKavoMapImage::InvalidateArea(int32_t index) {
    if (!AreaIndexValid(index) || !GetVisible()) return;
    TKavoScreen* base = GetOwnerBase();
    const TRegion& region = areas_[static_cast<size_t>(index)].region;
    if (!base || region.IsEmpty()) return;
    const TRect bounds = region.Bounds();
    const int64_t left = GetScreenLeft(), top = GetScreenTop();
    TRect box = ClampedBounds(left + bounds.Left, top + bounds.Top, int64_t{bounds.Right} - bounds.Left,
                              int64_t{bounds.Bottom} - bounds.Top);
    if (TKavoControl* parent = GetParent(); parent && !parent->ClipToDrawRect(box)) return;
    const TRect clip = GetScreenClipRect();
    if (!RectIsEmpty(clip) && !IntersectRectInPlace(box, clip)) return;
    ExtendDirtyRect(box);
    base->AddDirtyRect(box);
}

void TKavoMapImage::SetSelection(std::string_view name, int32_t index) {
    if (!ParamMan) return;
    ParamMan->SetSelStr(name);
    ParamMan->SetSelIndex(index);
}

void TKavoMapImage::SelectArea() {
    if (!AreaIndexValid(hovered_)) return;
    const int32_t index = hovered_;
    SetSelection(areas_[static_cast<size_t>(index)].name, index);
    TKavoScene* owner = GetOwner();
    // While an OnSelect of this map still waits in the queue, another click updates the selection
    // variables but queues no second event.
    if (!closing_ && owner && owner->IndexOfEvent(*this, PR_ONSELECT) < 0)
        FireAreaEvent(onSelect_, PR_ONSELECT, index);
    if (autoScrap_) {
        closeState_ = kCloseNext;
        closing_ = true;
    }
}

void TKavoMapImage::DoLBtnDown() {
    if (closing_) return;
    const uint8_t ignore = GetIgnoreMouse();
    // The left click selects unless the control ignores left clicks; ignoring right clicks alone
    // does not stop it.
    if ((ignore == IM_NONE || ignore == IM_RCLICK) && !paused_ && hovered_ >= 0) SelectArea();
    TKavoControl::DoLBtnDown();
}

void TKavoMapImage::DoMouseMove() {
    if (!closing_) {
        TKavoScene* owner = GetOwner();
        TKavoScreen* base = owner ? owner->GetActiveBase() : nullptr;
        const TPoint mouse = base ? base->GetMousePos() : TPoint{};
        const int64_t x = int64_t{mouse.x} - GetScreenLeft(), y = int64_t{mouse.y} - GetScreenTop();
        int32_t found = -1;
        // Where areas overlap, the one earlier in the list wins. The test uses picture pixels: a
        // pointer at 130 over a map at 100 is tested at 30.
        for (size_t i = 0; i < areas_.size(); ++i)
            if (areas_[i].region.Contains(x, y)) {
                found = static_cast<int32_t>(i);
                break;
            }
        SetHoveredArea(found);
    }
    TKavoControl::DoMouseMove();
}

void TKavoMapImage::DoMouseOut(TKavoObject* hit) {
    SetHoveredArea(-1);
    TKavoControl::DoMouseOut(hit);
}

// Returns true when the click was used to close the map. The empty name and -1 tell the script
// that nothing was chosen.
bool TKavoMapImage::RightClickClose() {
    if (closing_) return false;
    const uint8_t ignore = GetIgnoreMouse();
    if (ignore != IM_NONE && ignore != IM_LCLICK) return false;
    closing_ = true;
    SetSelection({}, -1);
    closeState_ = kCloseNext;
    return true;
}

void TKavoMapImage::DoKeyRepeat() {
    TKavoScene* owner = GetOwner();
    if (!closing_ && owner) {
        const auto count = static_cast<int32_t>(areas_.size());
        // Without areas the arrows have nothing to move to.
        if (owner->WasKeyRepeated(VK_UP) || owner->WasKeyRepeated(VK_LEFT)) {
            // The steps wrap around, and no hover counts as being before the start: with three
            // areas, up goes from 0 or -1 to 2, and down goes from 2 or -1 to 0.
            if (count > 0) SetHoveredArea(hovered_ < 1 ? count - 1 : hovered_ - 1);
        } else if (owner->WasKeyRepeated(VK_DOWN) || owner->WasKeyRepeated(VK_RIGHT)) {
            if (count > 0) SetHoveredArea(hovered_ < 0 || hovered_ >= count - 1 ? 0 : hovered_ + 1);
        } else if ((owner->WasKeyClicked(VK_RETURN) || owner->WasKeyClicked(VK_SPACE)) && hovered_ >= 0) {
            SelectArea();
        } else if (rClickScrap_ && owner->WasKeyClicked(VK_ESCAPE)) {
            SetSelection({}, -1);
            // Here closing_ is left to the next Update, which sets it on seeing this state.
            closeState_ = kCloseNext;
        }
    }
    TKavoControl::DoKeyRepeat();
}

void TKavoMapImage::DrawMasked(TMaskedList& pictures, bool cutOut) {
    const int index = pictures.list.FrameIndex;
    TKavoImageData* frame = pictures.list.GetFrame(index);
    if (!frame) return;
    const auto slot = static_cast<size_t>(index);
    TCustomDIBX* mask = frame->GetMask();
    // The mask is rebuilt when the hovered index differs from the one it was last built for, so
    // redraws with an unchanged hover cost no mask work.
    if (mask && slot < pictures.applied.size() && pictures.applied[slot] != hovered_) {
        pictures.applied[slot] = hovered_;
        // A leftover clip would keep the fill and the shape from reaching the whole mask.
        mask->ResetClip();
        mask->FillRect(mask->GetBoundsRect(), 0);
        if (AreaIndexValid(hovered_)) areas_[static_cast<size_t>(hovered_)].region.Paint(*mask, 255);
        // For the source, the area's 255 becomes 0 and the rest 255, so after the AND a loaded
        // value of 128 stays 128 outside the area and is 0 inside. With no area hovered nothing is
        // painted, the inversion gives 255 throughout, and the AND brings back the loaded mask.
        if (cutOut) InvertMask(*mask);
        if (pictures.saved[slot]) AndMask(*mask, *pictures.saved[slot]);
    }
    if (frame->GetBrightness() != brightness_) frame->SetBrightness(brightness_);
    frame->DrawForMapImage(*this);
}

void TKavoMapImage::Draw() {
    // The source goes first, with its hole, and the hover picture then fills that hole.
    DrawMasked(sourceList_, true);
    if (hovered_ >= 0) DrawMasked(hoverList_, false);
    TKavoControl::Draw();
}

bool TKavoMapImage::Update() {
    const bool result = TKavoControl::Update();
    // Closing takes two updates: the first moves on to kDestroyNext, the next returns true to ask
    // for the map to be freed. Both steps come before the pause check, so a paused animation does
    // not hold up the close.
    if (closeState_ == kCloseNext) {
        closing_ = true;
        closeState_ = kDestroyNext;
        return result;
    }
    if (closeState_ == kDestroyNext) return true;
    if (GetAniPaused()) return result;
    if (sourceList_.list.Animate()) Invalidate();
    // A new hover frame changes nothing outside the area, so its bounds are enough to redraw.
    if (hovered_ >= 0 && hoverList_.list.Animate() && AreaIndexValid(hovered_) && GetVisible()) {
        const TRect bounds = areas_[static_cast<size_t>(hovered_)].region.Bounds();
        if (TKavoScreen* base = GetOwnerBase(); base && !RectIsEmpty(bounds))
            base->AddDirtyRect(
                ClampedBounds(int64_t{GetScreenLeft()} + bounds.Left, int64_t{GetScreenTop()} + bounds.Top,
                              int64_t{bounds.Right} - bounds.Left, int64_t{bounds.Bottom} - bounds.Top));
    }
    return result;
}

void TKavoMapImage::ReleaseSurfaces() {
    TKavoControl::ReleaseSurfaces();
    sourceList_.list.ReleaseSurfaces();
    hoverList_.list.ReleaseSurfaces();
}

void TKavoMapImage::RecreateSurfaces() {
    sourceList_.list.RecreateSurfaces();
    hoverList_.list.RecreateSurfaces();
    // With -1 recorded, the next draw with a hovered area builds the masks again instead of
    // relying on a shape painted earlier.
    for (TMaskedList* pictures : {&sourceList_, &hoverList_})
        for (int32_t& applied : pictures->applied)
            applied = -1;
    TKavoControl::RecreateSurfaces();
}

}  // namespace kavo
