/*
 * Shows pictures from the shared cache, as animated frame lists, films or a single private copy. A
 * list acquires a cache entry and wraps its frames, SetIndex hands one frame's surface and mask to
 * the component, and Update counts its delay down and moves on. The component holds pointers into
 * the list, so a picture must be withdrawn before its frames are cleared; the viewer link and the
 * order of calls in the destructor and setters serve that. Frame brightness works on a separate
 * copy and leaves the cached surface as it is.
 */
#include "components/kavo_images.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "components/coordinates.h"
#include "components/kavo_motion.h"
#include "files/error.h"
#include "graphics/dibx.h"
#include "graphics/vesk_collection.h"
#include "script/param_value.h"
#include "script/run_state.h"

namespace kavo {

namespace {

// The 64-bit parameters let two 32-bit countdowns or delays be added without wrapping; the sum
// stops at the 32-bit limits.
int32_t AddClamped(int64_t a, int64_t b) {
    return ClampToInt32(a + b);
}

// Each channel of the whole surface moves by the grey value, up for a positive offset, down for a
// negative one.
void ShiftBrightness(TCustomDIBX& surface, const TRect& rect, int32_t offset) {
    // The absolute value is taken in 64 bits because the lowest 32-bit number has no positive
    // counterpart. Offsets beyond 255 count as 255, and 128 becomes the grey 0x808080.
    const int32_t v = static_cast<int32_t>(std::min<int64_t>(std::abs(int64_t{offset}), 255));
    const uint32_t grey = static_cast<uint32_t>(surface.ColorToPixel(v | v << 8 | v << 16));
    if (offset < 0)
        surface.FillRectSub(rect, grey);
    else
        surface.FillRectAdd(rect, grey);
}

}  // namespace

std::string LowerExtension(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    // The dot is kept, so "A.B.KMT" gives ".kmt". Only the letters A to Z are lowered, independent
    // of the locale.
    std::string ext(name.substr(dot));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// ---- TKavoImageData

TCustomDIBX* TKavoImageData::GetSurface() const {
    // At offset 0 the cached surface is shown again; the copy stays allocated for the next change.
    return offset_ != 0 && copy_ ? copy_.get() : frame_.Surface.get();
}

TCustomDIBX* TKavoImageData::GetMask() const {
    return frame_.Mask.get();
}

int32_t TKavoImageData::GetDelay() const {
    return frame_.Delay;
}

int32_t TKavoImageData::GetKeyColor() const {
    return frame_.KeyValue;
}

void TKavoImageData::SetBrightness(int32_t offset) {
    if (offset == offset_) return;
    offset_ = offset;
    TCustomDIBX* cached = frame_.Surface.get();
    // Only the offset is remembered when there is no surface; RecreateSurface applies it later.
    if (offset == 0 || !cached) return;
    if (!copy_) copy_ = std::make_unique<TDIBX>();
    if (copy_->GetWidth() != cached->GetWidth() || copy_->GetHeight() != cached->GetHeight() ||
        copy_->GetBitCount() != cached->GetBitCount())
        copy_->SetSize(cached->GetWidth(), cached->GetHeight(), cached->GetBitCount());
    if (copy_->IsEmpty()) return;
    if (frame_.KeyValue >= 0) {
        // The key goes through the same change as the picture, so it still marks the same pixels.
        copy_->SetPixel(0, 0, static_cast<uint32_t>(cached->ColorKey));
        ShiftBrightness(*copy_, {0, 0, 1, 1}, offset);
        copy_->ColorKey = static_cast<int32_t>(copy_->GetPixel(0, 0));
    } else {
        copy_->ColorKey = -1;
    }
    // The shift starts from the cached picture each time, so successive offsets do not add up.
    copy_->Assign(*cached);
    ShiftBrightness(*copy_, copy_->GetBoundsRect(), offset);
}

void TKavoImageData::RecreateSurface() {
    const int32_t offset = offset_;
    // Cleared first, otherwise SetBrightness would see no change and leave the old copy in place.
    offset_ = 0;
    SetBrightness(offset);
}

void TKavoImageData::DrawForMapImage(TKavoObject& map) const {
    TCustomDIBX* surface = GetSurface();
    TCustomDIBX* target = map.GetTargetSurface();
    const int32_t alpha = map.GetAlpha();
    // Only alpha 1 to 511 draws; values outside that range show nothing.
    if (!surface || !target || alpha <= 0 || alpha >= 512) return;
    if (map.GetWidth() == surface->GetWidth() && map.GetHeight() == surface->GetHeight())
        DrawPictureByAlpha(*target, map.GetScreenLeft(), map.GetScreenTop(), *surface, GetMask(),
                           surface->GetBoundsRect(), map.GetFlipH(), map.GetFlipV(), alpha);
    else
        StretchPictureByAlpha(*target, map.GetScreenRect(), *surface, GetMask(), map.GetFlipH(),
                              map.GetFlipV(), alpha);
}

void TKavoImageData::DrawGlyph(TKavoObject& label, int32_t x, const TRect& sourceRect, int32_t y) const {
    TCustomDIBX* surface = GetSurface();
    TCustomDIBX* target = label.GetTargetSurface();
    const int32_t alpha = label.GetAlpha();
    if (!surface || !target || alpha <= 0 || alpha >= 512) return;
    DrawPictureByAlpha(*target, x, y, *surface, GetMask(), sourceRect, label.GetFlipH(), label.GetFlipV(),
                       alpha);
}

void TKavoImageData::TileRect(TCustomDIBX& target, const TRect& rect, int32_t offsetX, int32_t offsetY,
                              int32_t alpha) const {
    TCustomDIBX* surface = GetSurface();
    if (!surface) return;
    // A mask takes precedence over the colour key. An opaque picture without a key uses the plain
    // tiling; the others go through the zooming call at 256, which is a scale of 1.
    if (TCustomDIBX* mask = GetMask())
        target.ZoomTileRectMask(rect, 256, 256, *surface, offsetX, offsetY, false, false, *mask, alpha);
    else if (alpha == 255 && surface->ColorKey == -1)
        target.TileRect(rect, *surface, offsetX, offsetY, false, false);
    else
        target.ZoomTileRect(rect, 256, 256, *surface, offsetX, offsetY, surface->ColorKey != -1, false, false,
                            alpha);
}

// ---- TKavoImageList

TKavoImageList::~TKavoImageList() {
    Clear();
}

void TKavoImageList::LoadImage(std::string_view fileName, bool withMask) {
    Clear();
    if (!VeskCollection) return;
    try {
        // The list itself is the owner: two lists of one component may show the same file, and each
        // lets go of it on its own.
        entry_ = &VeskCollection->Acquire(this, fileName, withMask, false);
    } catch (const EKavoError&) {
        // A file that cannot be loaded leaves an empty list instead of passing the exception on.
        entry_ = nullptr;
        return;
    }
    for (int i = 0; i < entry_->GetFrameCount(); ++i)
        frames_.push_back(std::make_unique<TKavoImageData>(*entry_->GetFrame(i)));
    FrameIndex = 0;
    if (!frames_.empty()) FrameCountdown = AddClamped(frames_[0]->GetDelay(), 1);
}

void TKavoImageList::Clear() {
    // The viewer is told while the frames still exist, so it can drop its pointers to them. The
    // link is cleared before the call, so a nested Clear does not notify it again.
    if (viewer_) {
        TKavoCustomImages* viewer = viewer_;
        viewer_ = nullptr;
        viewer->ListCleared(*this);
    }
    frames_.clear();
    if (entry_) {
        // Released after the frames that were built from it are gone.
        TVeskItem* entry = entry_;
        entry_ = nullptr;
        entry->Release(this);
    }
}

TKavoImageData* TKavoImageList::GetFrame(int index) const {
    return index >= 0 && index < GetCount() ? frames_[static_cast<size_t>(index)].get() : nullptr;
}

void TKavoImageList::SetCurrent(int index) {
    // Only the upper end is limited. A negative index stays and means no frame, as does the -1
    // that an empty list yields.
    FrameIndex = index >= GetCount() ? GetCount() - 1 : index;
    if (TKavoImageData* frame = GetFrame(FrameIndex)) FrameCountdown = AddClamped(frame->GetDelay(), 1);
}

bool TKavoImageList::Animate() {
    const int count = GetCount();
    if (count <= 1) return false;
    FrameCountdown = AddClamped(FrameCountdown, -int64_t{TickGap.load()});
    if (FrameCountdown >= 1) return false;
    // A long tick can pass over several frames: at -30 with following delays of 20 and 20 the
    // countdown goes to -10 and then to 10, two frames on. Leaving at the wrap ends the loop even
    // when the delays are all 0.
    while (FrameCountdown < 1) {
        FrameIndex = (std::max(FrameIndex, -1) + 1) % count;
        const bool wrapped = FrameIndex == 0;
        // The overshoot is dropped at the wrap to frame 0.
        if (wrapped) FrameCountdown = 0;
        FrameCountdown = AddClamped(FrameCountdown, frames_[static_cast<size_t>(FrameIndex)]->GetDelay());
        if (wrapped) break;
    }
    return true;
}

void TKavoImageList::ReleaseSurfaces() {
    for (auto& frame : frames_)
        frame->ReleaseSurface();
}

void TKavoImageList::RecreateSurfaces() {
    for (auto& frame : frames_)
        frame->RecreateSurface();
}

// ---- TKavoCustomImages

TKavoCustomImages::TKavoCustomImages(TKavoScene* owner) : TKavoCustomImage(owner) {}

TKavoCustomImages::~TKavoCustomImages() = default;

void TKavoCustomImages::DetachList(TKavoImageList& list) {
    // After this the list's own Clear no longer calls back into this component.
    list.SetViewer(nullptr);
    if (shownList_ == &list) {
        shownList_ = nullptr;
        DropSuppliedPicture();
    }
}

void TKavoCustomImages::ListCleared(const TKavoImageList& list) {
    if (shownList_ != &list) return;
    shownList_ = nullptr;
    SetImage(nullptr);
    SetMask(nullptr);
    // With the index at -1, a following SetIndex(0) counts as a change and shows the new first
    // frame.
    index_ = -1;
}

TKavoImageData* TKavoCustomImages::ShownFrame() const {
    TKavoImageList* list = GetCurrentImageList();
    return list ? list->GetFrame(index_) : nullptr;
}

void TKavoCustomImages::SetVisible(bool value) {
    TKavoCustomImage::SetVisible(value);
    // Whatever delay remained is forgotten, so the next Update that runs the animation finds the
    // frame due at once.
    frameCountdown_ = 0;
}

bool TKavoCustomImages::GetPlaying() const {
    if (const TKavoMotion* motion = GetMotion()) return !motion->IsFinished() && !paused_ && !GetAniPaused();
    TKavoImageList* list = GetCurrentImageList();
    const int count = list ? list->GetCount() : 0;
    // Without repeat, the list has finished when its last frame's delay has run out.
    if (!GetRepeat() && index_ >= count - 1 && frameCountdown_ <= 0) return false;
    return !paused_ && !GetAniPaused();
}

void TKavoCustomImages::SetBrightness(int32_t value) {
    if (value == brightness_) return;
    brightness_ = value;
    if (TKavoImageData* frame = ShownFrame()) {
        frame->SetBrightness(value);
        // Handed over again because GetSurface may now switch between the cached surface and the
        // brightened copy.
        SetImage(frame->GetSurface());
        Invalidate();
    }
}

int32_t TKavoCustomImages::GetIndex() const {
    if (const TKavoMotion* motion = GetMotion()) return motion->Frame();
    return index_;
}

int32_t TKavoCustomImages::GetCount() const {
    if (const TKavoMotion* motion = GetMotion()) return motion->GetFrameCount();
    TKavoImageList* list = GetCurrentImageList();
    return list ? list->GetCount() : 0;
}

void TKavoCustomImages::SetIndex(int32_t value) {
    if (value == index_) return;
    if (TKavoMotion* motion = GetMotion()) {
        // The film shows the frame from the next step on; the index of the pictures stays.
        motion->SetElapsed(ClampToInt32(static_cast<int64_t>(std::trunc(value * TKavoMotion::kTickMs))));
        return;
    }
    TKavoImageList* list = GetCurrentImageList();
    // With a frame already showing, the countdown keeps its overshoot for the new delay to be
    // added to; otherwise it starts from 0.
    if (ShownFrame())
        Invalidate();
    else
        frameCountdown_ = 0;
    index_ = value;
    TKavoImageData* frame = list ? list->GetFrame(value) : nullptr;
    // The index is stored even when it names no frame, and the old picture stays; callers that
    // want it gone clear it themselves.
    if (!frame) return;
    // Has to precede GetSurface, which chooses the surface by the frame's offset.
    frame->SetBrightness(brightness_);
    SetImage(frame->GetSurface());
    SetMask(frame->GetMask());
    shownList_ = list;
    if (watchesLists_) list->SetViewer(this);
    // Added, not assigned: 30 ms overdue and a delay of 100 leave 70, so late ticks do not slow
    // the animation down.
    frameCountdown_ = AddClamped(frameCountdown_, frame->GetDelay());
    // The expression lengthens the last frame of a list of two or more, as a pause before the
    // repeat or the end.
    if (value == list->GetCount() - 1 && list->GetCount() > 1 && delayExpression_.OperationCount() > 0) {
        try {
            delayExpression_.Execute();
            if (TCustomParam* result = delayExpression_.Result())
                frameCountdown_ = AddClamped(frameCountdown_, result->GetAsInt());
        } catch (const EKavoError&) {
            // An expression that fails adds nothing.
        }
    }
    if (IsAutoSize()) {
        FitWidthToImage();
        FitHeightToImage();
    }
}

void TKavoCustomImages::SetPaused(bool value) {
    if (value == paused_) return;
    paused_ = value;
    frameCountdown_ = 0;
}

bool TKavoCustomImages::Update() {
    const bool result = TKavoCustomImage::Update();
    if (GetMotion()) return result;
    if (!ShownFrame() || !GetVisible() || paused_ || GetAniPaused()) return result;
    if (frameCountdown_ > 0) frameCountdown_ = AddClamped(frameCountdown_, -int64_t{TickGap.load()});
    // Catches up after a long tick: at -70 with following delays of 50 and 50 it passes one frame
    // at -20 and stops on the next at 30.
    while (frameCountdown_ < 1) {
        // The delay expression may change the component; the list is looked at afresh each round.
        TKavoImageList* list = GetCurrentImageList();
        if (!list || !list->GetFrame(index_)) break;
        const int count = list->GetCount();
        if (index_ < count - 1) {
            // Lists of one or two frames drop the overshoot, so a late tick does not shorten the
            // second frame.
            if (count <= 2) frameCountdown_ = 0;
            SetIndex(index_ + 1);
            continue;
        }
        if (GetRepeat()) {
            // The overshoot is dropped and the loop left, so one Update wraps at most once. A
            // single frame also comes here, where SetIndex(0) changes nothing.
            frameCountdown_ = 0;
            SetIndex(0);
            break;
        }
        if (GetAutoScrap()) return true;
        FireEvent(GetOnPlayEnd(), PR_ONPLAYEND);
        break;
    }
    return result;
}

void TKavoCustomImages::ReleaseSurfaces() {
    // The component lets go of the surface before the lists release theirs.
    SetImage(nullptr);
    TKavoCustomImage::ReleaseSurfaces();
}

void TKavoCustomImages::RecreateSurfaces() {
    if (TKavoImageData* frame = ShownFrame()) SetImage(frame->GetSurface());
    TKavoCustomImage::RecreateSurfaces();
}

// ---- TKavoImages

TKavoImages::TKavoImages(TKavoScene* owner, int stateCount) : TKavoCustomImages(owner) {
    // At least one list is made, since SetSource uses list 0 without a check.
    for (int i = 0; i < std::max(stateCount, 1); ++i)
        stateLists_.push_back(std::make_unique<TKavoImageList>());
}

TKavoImages::~TKavoImages() {
    // The lists go before the base classes: the picture they supply must be let go of first.
    Invalidate();
    for (auto& list : stateLists_)
        DetachList(*list);
}

TKavoImageList* TKavoImages::GetCurrentImageList() const {
    const int32_t state = GetState();
    return state >= 0 && state < static_cast<int32_t>(stateLists_.size())
               ? stateLists_[static_cast<size_t>(state)].get()
               : nullptr;
}

void TKavoImages::SetSource(std::string_view name) {
    if (name == source_) return;
    source_ = name;
    // While state 0 is current, its picture is withdrawn before the list's frames are destroyed
    // below. The other states keep their lists.
    if (GetState() == 0) {
        SetIndex(-1);
        SetImage(nullptr);
        SetMask(nullptr);
    }
    stateLists_[0]->Clear();
    SetMotion(nullptr);
    const std::string ext = LowerExtension(name);
    if (ext == ".vsk") {
        stateLists_[0]->LoadImage(name, false);
    } else if (ext == ".kmt") {
        StartMotion(name);
        if (TKavoMotion* motion = GetMotion()) {
            // The film is put through one step at loading and then taken back to its beginning, so
            // playback still starts from there.
            motion->Advance();
            motion->Restart();
        }
    } else {
        SetWidth(0);
        SetHeight(0);
    }
    // A film or a failed load leaves list 0 empty, and no index is set.
    if (GetState() == 0 && stateLists_[0]->GetCount() > 0) SetIndex(0);
}

void TKavoImages::SetRepeat(bool value) {
    if (value == repeat_) return;
    repeat_ = value;
    if (!value) return;
    TKavoImageList* list = GetCurrentImageList();
    TKavoMotion* motion = GetMotion();
    // A list still showing a frame needs nothing here, because Update wraps it by itself. A
    // finished film is restarted, and a component without a frame begins at 0.
    if ((list && list->GetFrame(GetIndex())) || motion) {
        if (motion && motion->IsFinished()) motion->Restart();
    } else {
        SetIndex(0);
    }
}

void TKavoImages::ReleaseSurfaces() {
    TKavoCustomImages::ReleaseSurfaces();
    for (auto& list : stateLists_)
        list->ReleaseSurfaces();
}

void TKavoImages::RecreateSurfaces() {
    // The reverse order of releasing: the lists rebuild their surfaces first, then the base picks
    // up the shown one.
    for (auto& list : stateLists_)
        list->RecreateSurfaces();
    TKavoCustomImages::RecreateSurfaces();
}

// ---- TKavoImage

TKavoImage::TKavoImage(TKavoScene* owner) : TKavoCustomImage(owner) {}

void TKavoImage::SetSource(std::string_view value) {
    if (value == source_) return;
    source_ = value;
    LoadSource();
}

void TKavoImage::SetBrightness(int32_t value) {
    value = std::clamp(value, 0, 255);
    if (value == brightness_) return;
    brightness_ = value;
    // The own surface is darkened in place, so a different brightness needs a fresh copy from the
    // cache.
    LoadSource();
}

void TKavoImage::RecreateSurfaces() {
    TKavoCustomImage::RecreateSurfaces();
    // A picture supplied from elsewhere, such as a film's, is not replaced by the source.
    if (GetImage() == OwnImage()) LoadSource();
}

void TKavoImage::LoadSource() {
    Invalidate();
    TCustomDIBX* own = OwnImage();
    TVeskItem* entry = nullptr;
    if (VeskCollection) {
        try {
            // The entry is held only while its first frame is copied; each way out below releases
            // it.
            entry = &VeskCollection->Acquire(this, source_, false, false);
        } catch (const EKavoError&) {
            entry = nullptr;
        }
    }
    // Sizes by the zoom straight into the fields; a zoom of 0 keeps a size set by hand.
    auto fit = [](int64_t size, int32_t zoom, int32_t current) {
        // A size of 100 at zoom 128 gives 50. At zoom 0 a current size of 80 stays 80, and a
        // current size of 0 takes the picture's 100.
        return zoom > 0 ? ClampToInt32(size * zoom / 256) : current > 0 ? current : ClampToInt32(size);
    };
    const int64_t w = entry ? entry->Width() : 0, h = entry ? entry->Height() : 0;
    SetBounds(GetLeft(), GetTop(), fit(w, GetZoomX(), GetWidth()), fit(h, GetZoomY(), GetHeight()));
    TVeskItemFrame* frame = entry ? entry->GetFrame(0) : nullptr;
    try {
        // An entry without frames leaves the own surface empty.
        if (own && frame && frame->Surface) {
            TCustomDIBX& source = *frame->Surface;
            own->SetSize(source.GetWidth(), source.GetHeight(), source.GetBitCount());
            own->ColorKey = source.ColorKey;
            own->Assign(source);
        } else if (own) {
            own->Reset();
        }
    } catch (...) {
        // Sizing or copying the surface may throw; without this release the entry would remain
        // acquired for this component.
        if (entry) entry->Release(this);
        throw;
    }
    if (entry) entry->Release(this);
    // 255 leaves the picture as it is and lower values only darken: 200 takes 55 from each
    // channel.
    if (own && !own->IsEmpty() && brightness_ < 255)
        ShiftBrightness(*own, own->GetBoundsRect(), brightness_ - 255);
    Invalidate();
}

void TKavoImage::ApplyFilmFrame(const TFilmImageFrame& frame) {
    if (frame.surface) {
        // The test sees the zoom left by the previous frame, as the new one is set further down.
        // At 256 the side is the surface's own size; a frame without a surface keeps the bounds.
        if (GetZoomX() == 256) SetBounds(GetLeft(), GetTop(), frame.surface->GetWidth(), GetHeight());
        if (GetZoomY() == 256) SetBounds(GetLeft(), GetTop(), GetWidth(), frame.surface->GetHeight());
    }
    // A frame without a parent leaves the current one in place.
    if (frame.parent) SetParent(frame.parent);
    ShowFilmPicture(frame.surface, frame.mask, frame.transparentColor);
    transparentColor_ = frame.transparentColor;
    SetZoomX(frame.zoomX);
    SetZoomY(frame.zoomY);
    SetPriority(frame.priority);
    SetFlipH(frame.flipH);
    SetFlipV(frame.flipV);
    SetOffsetX(frame.offsetX);
    SetOffsetY(frame.offsetY);
    SetLeft(frame.left);
    SetTop(frame.top);
    SetAngle(frame.angle);
    SetAlpha(frame.alpha);
    SetFilmClip(frame.clip);
}

}  // namespace kavo
