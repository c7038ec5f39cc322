/*
 * Runs a menu whose items are child pictures that change their image with hover, selection and
 * choice. Loading a source builds one picture per button plus a data record; pointer and key
 * handlers then move the hover through SetHover and start a choice through Choose. Looping looks
 * go through Show, one-time ones through Play, and a picture whose one-time play ends calls back
 * into PictureEnded. Choose counts what it started in busyCount_; while that is above zero the
 * hover is locked, and the end that brings it to zero finishes the choice. Item indexes run alike
 * through the pictures, overlays, data and the three flag arrays.
 */
#include "components/kavo_prev_menu.h"

#include <algorithm>

#include "components/film_manager.h"
#include "components/frame_list.h"
#include "components/kavo_scene.h"
#include "components/kavo_screen.h"
#include "components/prev_menu_file.h"
#include "files/array_string.h"
#include "files/error.h"
#include "files/path_routines.h"
#include "files/sjis_case.h"
#include "files/stream.h"
#include "files/vr_file_manager.h"
#include "graphics/vesk_collection.h"
#include "script/param_store.h"

namespace kavo {
namespace {

// Virtual key codes as Windows numbers them, compared in DoKeyRepeat.
constexpr int kEnter = 13;
constexpr int kSpace = 32;
constexpr int kLeft = 37;
constexpr int kUp = 38;
constexpr int kRight = 39;
constexpr int kDown = 40;
// The mouse-ignore values the hover reaches: IM_NONE, IM_CLICK, IM_LCLICK and IM_RCLICK.
constexpr uint32_t kHoverMask = 29;

// The extension decides, in any letter case, so ".KMT" counts as a film too.
bool IsFilm(std::string_view file) {
    return SameTextCp932(ExtractFileExt(file), ".kmt");
}

}  // namespace

// ---- TKavoPrevMenuData

TKavoPrevMenuData TKavoPrevMenuData::FromButton(const TContSelButton& b, int32_t itemNumber) {
    // Copied field by field because the button belongs to a list that lives only while
    // LoadPrevMenuFile runs, whereas the menu needs these names for every later change of look.
    TKavoPrevMenuData d;
    d.Image = b.Image, d.HoverImage = b.HoverImage, d.LeaveImage = b.LeaveImage,
    d.ChooseImage = b.ChooseImage;
    d.DisabledImage = b.DisabledImage, d.DisabledHoverImage = b.DisabledHoverImage;
    d.DisabledLeaveImage = b.DisabledLeaveImage;
    d.HoverOverlay = b.HoverOverlay, d.LeaveOverlay = b.LeaveOverlay, d.ChooseOverlay = b.ChooseOverlay;
    d.DisabledHoverOverlay = b.DisabledHoverOverlay, d.DisabledLeaveOverlay = b.DisabledLeaveOverlay;
    d.SelectedImage = b.SelectedImage, d.SelectedHoverImage = b.SelectedHoverImage;
    d.SelectedLeaveImage = b.SelectedLeaveImage;
    d.SelectedChooseOverlay = b.SelectedChooseOverlay, d.UnselectedChooseOverlay = b.UnselectedChooseOverlay;
    d.SelectedHoverOverlay = b.SelectedHoverOverlay, d.SelectedLeaveOverlay = b.SelectedLeaveOverlay;
    d.OverlayX = b.OverlayX, d.OverlayY = b.OverlayY;
    d.Name = b.Name;
    d.ItemNumber = itemNumber;
    d.Group = b.Group;
    return d;
}

// ---- TKavoPrevImages

void TKavoPrevImages::SetSource(std::string_view name) {
    // Setting the name already shown does nothing, so it does not restart a play. A caller that
    // needs a restart has to set another name in between, as Choose does with an empty one.
    if (name == GetSource()) return;
    // One picture object serves all the looks of its item in turn, so the end mark and the display
    // values left by the previous source are reset before the new one loads.
    endReported_ = false;
    SetAlpha(255);
    SetAngle(0);
    SetZoomX(256);
    SetZoomY(256);
    SetFlipH(false);
    SetFlipV(false);
    SetClipWidth(0);
    SetClipHeight(0);
    TKavoImages::SetSource(name);
}

// Turning repeat off arms the end report again. Play relies on this: even if the file stays the
// same and SetSource returns early, the end is still reported once more.
void TKavoPrevImages::SetRepeat(bool value) {
    if (!value) endReported_ = false;
    TKavoImages::SetRepeat(value);
}

// A motion, when there is one, decides alone. Otherwise the frames do: with 5 frames the picture
// has ended at index 4 once the countdown is below 1. A missing list counts as 0 frames, which
// also keeps the null pointer from being used.
bool TKavoPrevImages::HasEnded() const {
    if (const TKavoMotion* motion = GetMotion()) return motion->IsFinished();
    const TKavoImageList* list = GetCurrentImageList();
    const int count = list ? list->GetCount() : 0;
    // Nothing to play ends at once; otherwise the last frame ends once its time has run out.
    if (count == 0 || !list->GetFrame(GetIndex())) return true;
    return GetIndex() >= count - 1 && FrameCountdown() < 1;
}

// Reports the end of a one-time play to the menu exactly once per play; a repeating picture never
// reports.
bool TKavoPrevImages::Update() {
    const bool result = TKavoImages::Update();
    if (GetRepeat() || endReported_ || !HasEnded()) return result;
    // Marked before the call, because PictureEnded may start a new play on this very picture
    // through SetHover, which clears the mark. Setting it afterwards would swallow the end of that
    // new play.
    endReported_ = true;
    if (auto* menu = dynamic_cast<TKavoPrevMenu*>(GetParent())) menu->PictureEnded(*this);
    return false;
}

// ---- TPrevMenuList

TKavoPrevImages* TPrevMenuList::Resolve(const TKavoHandle& handle) const {
    // The cast holds because only Add and SetOverlay fill the handle lists, both from
    // TKavoPrevImages. The result can be null, so callers test it.
    if (!scene_ || handle.IsNull()) return nullptr;
    return static_cast<TKavoPrevImages*>(handle.Get(*scene_));
}

// The lists are emptied before the first picture is freed, so a call that comes back into the list
// meanwhile finds no items instead of half-freed ones. The held images go last, after the pictures
// that may show them, and forgetting the films read lets the next source read them again.
void TPrevMenuList::Clear() {
    std::vector<TKavoHandle> pictures;
    pictures.swap(pictures_);
    for (const TKavoHandle& handle : overlays_)
        pictures.push_back(handle);
    overlays_.clear();
    data_.clear();
    for (const TKavoHandle& handle : pictures)
        if (TKavoPrevImages* picture = Resolve(handle)) FreeObject(*picture);
    preloaded_.clear();
    filmsRead_.clear();
}

// The three lists grow together, with an empty handle standing for the overlay not made yet; that
// keeps one index valid for all of them.
void TPrevMenuList::Add(TKavoPrevImages& picture, TKavoPrevMenuData data) {
    pictures_.emplace_back(&picture);
    overlays_.emplace_back();
    data_.push_back(std::move(data));
}

// The index is not checked here or in Overlay: callers pass one from a loop over Count or one
// tested with InRange.
TKavoPrevImages* TPrevMenuList::Picture(int index) const {
    return Resolve(pictures_[static_cast<size_t>(index)]);
}

TKavoPrevImages* TPrevMenuList::Overlay(int index) const {
    return Resolve(overlays_[static_cast<size_t>(index)]);
}

void TPrevMenuList::SetOverlay(int index, TKavoPrevImages* overlay) {
    overlays_[static_cast<size_t>(index)] = TKavoHandle(overlay);
}

int TPrevMenuList::IndexOfPicture(const TKavoObject& picture) const {
    for (size_t i = 0; i < pictures_.size(); ++i)
        if (pictures_[i].Refers(picture)) return static_cast<int>(i);
    return -1;
}

int TPrevMenuList::IndexOfOverlay(const TKavoObject& picture) const {
    for (size_t i = 0; i < overlays_.size(); ++i)
        if (overlays_[i].Refers(picture)) return static_cast<int>(i);
    return -1;
}

// Holds the image a name stands for, or, for a film, the images its tracks name, down through
// nested films. An empty name, as a button without that look has, is skipped.
void TPrevMenuList::Preload(std::string_view file) {
    // The names still to look at, the next at the end. A film's image tracks go in reversed, so pictures
    // are held in track order, a nested film's before the tracks after it. Each film is read once, so
    // the list ends however deep films nest: nothing needs a bound.
    std::vector<std::string> pending{std::string(file)};
    while (!pending.empty()) {
        const std::string name = std::move(pending.back());
        pending.pop_back();
        if (name.empty()) continue;
        if (!IsFilm(name)) {
            Hold(name);
            continue;
        }
        // Keyed on the file reached, not the spelling: a film naming itself through its own folder
        // (".\x.kmt") would otherwise be a new name at every step, each read again, without end.
        const TVrFileManager* files = VrFileManager();
        std::string key = files ? files->FileKey(name) : std::string();
        // A film found nowhere has nothing to hold; one read before has had its pictures held already.
        if (key.empty() || !filmsRead_.insert(std::move(key)).second) continue;
        TFilmManager film;
        try {
            film.LoadFromFile(name);
        } catch (const EKavoError&) {
            // Nothing to hold: the picture that plays it shows nothing either.
            continue;
        }
        // With tracks A, B, C the names go in as C, B, A, and taking from the back yields A first.
        for (int32_t i = film.GetTrackCount() - 1; i >= 0; --i) {
            const TCustomFrameList& track = *film.GetTrack(i);
            if (track.GetKind() == TCustomFrameList::kImage) pending.push_back(track.GetFileName());
        }
    }
}

void TPrevMenuList::Hold(std::string_view file) {
    // The upper-cased name is the key, so two spellings that differ only in case share one held
    // image. It stays held until Clear.
    std::string key = UpperCaseCp932(file);
    if (preloaded_.contains(key)) return;
    auto held = std::make_unique<TCachedImage>();
    held->Acquire(file);
    preloaded_.emplace(std::move(key), std::move(held));
}

// ---- TKavoPrevMenu

TKavoPrevMenu::TKavoPrevMenu(TKavoScene* owner) : TKavoControl(owner), items_(owner) {}

// The items are freed here, while the menu's own members still exist, since the pictures are its
// children and refer to it.
TKavoPrevMenu::~TKavoPrevMenu() {
    Invalidate();
    items_.Clear();
}

// Item names in item order, with a line break between them but none after the last; no items give
// an empty text.
std::string TKavoPrevMenu::GetText() const {
    std::string text;
    for (int i = 0; i < items_.Count(); ++i) {
        if (i > 0) text += "\r\n";
        text += items_.Data(i).Name;
    }
    return text;
}

// Replaces the whole menu. Hover, busy count and flags are reset along with the old items, since
// they are indexes into or counts about them. A file that is not available leaves an empty menu of
// size 0 by 0, without an error.
void TKavoPrevMenu::SetSource(std::string_view value) {
    if (value == source_) return;
    source_ = value;
    items_.Clear();
    hoverIndex_ = -1;
    busyCount_ = 0;
    enabled_.clear();
    visible_.clear();
    selected_.clear();
    if (!ProjectFileAvailable(value)) {
        SetWidth(0);
        SetHeight(0);
        return;
    }
    try {
        LoadPrevMenuFile(value);
    } catch (const EKavoError&) {
        // A damaged or refused file leaves no items at all.
        items_.Clear();
        throw;
    }
    // The flags can only be sized now that the number of items is known: all enabled, all visible,
    // none selected.
    const auto count = static_cast<size_t>(items_.Count());
    enabled_.assign(count, 1);
    visible_.assign(count, 1);
    selected_.assign(count, 0);
    // The first item of each positive group gets its selected look, matching GetItemSelected,
    // which counts that item while no flag is set. With groups 0, 2, 2, -1, 3 these are items 1
    // and 4; zero and negative groups start with nothing selected.
    std::vector<int32_t> groupsShown;
    for (int i = 0; i < items_.Count(); ++i) {
        const int32_t group = items_.Data(i).Group;
        if (group <= 0 || std::find(groupsShown.begin(), groupsShown.end(), group) != groupsShown.end())
            continue;
        groupsShown.push_back(group);
        Show(i, items_.Data(i).SelectedImage);
    }
}

void TKavoPrevMenu::LoadPrevMenuFile(std::string_view file) {
    TMemoryStream stream;
    VrFileManager()->LoadFile(stream, file);
    // Parsing has to begin at the front, wherever loading left the position.
    stream.SetPosition(0);
    TContSelList list;
    list.LoadFromStream(stream, TVrFileManager::ExtractDir(file));
    SetWidth(list.Width);
    SetHeight(list.Height);
    TKavoScene* scene = GetOwner();
    // Without a scene there is nothing to create pictures in: the menu takes its size but stays
    // without items.
    if (!scene) return;
    const std::string prefix = std::string(1, kInternalNameMark) + GetName() + kInternalNameMark;
    for (int i = 0; i < list.GetCount(); ++i) {
        const TContSelButton& button = list.GetButton(i);
        auto& picture = CreateComponent<TKavoPrevImages>(*scene);
        // Registered right after creation, so if a later step throws, the Clear in SetSource still
        // finds and frees this picture.
        items_.Add(picture, TKavoPrevMenuData::FromButton(button, i));
        picture.SetNameField(scene->MakeUniqueName(prefix));
        picture.SetParent(this);
        picture.SetLeft(button.X);
        picture.SetTop(button.Y);
        picture.SetRepeat(true);
        picture.SetSource(button.Image);
        picture.SetCaptureMask(button.CaptureMask != 0);
        picture.SetCursor(button.Cursor);
        // Held from loading on, so that a change of look finds its image ready, including images
        // inside films.
        for (const std::string* name :
             {&button.Image, &button.HoverImage, &button.LeaveImage, &button.ChooseImage,
              &button.DisabledImage, &button.HoverOverlay, &button.LeaveOverlay, &button.ChooseOverlay,
              &button.DisabledHoverOverlay, &button.DisabledLeaveOverlay, &button.SelectedImage,
              &button.SelectedChooseOverlay, &button.UnselectedChooseOverlay, &button.SelectedHoverImage,
              &button.SelectedLeaveImage, &button.SelectedHoverOverlay, &button.SelectedLeaveOverlay})
            items_.Preload(*name);
    }
}

// An index outside the list reads as disabled, and likewise as invisible in GetItemVisible.
bool TKavoPrevMenu::GetItemEnabled(int index) const {
    return InRange(index) && enabled_[static_cast<size_t>(index)];
}

void TKavoPrevMenu::SetItemEnabled(int index, bool value) {
    if (!InRange(index) || GetItemEnabled(index) == value) return;
    enabled_[static_cast<size_t>(index)] = value;
    const TKavoPrevMenuData& data = items_.Data(index);
    Show(index, value ? data.Image : data.DisabledImage);
}

bool TKavoPrevMenu::GetItemVisible(int index) const {
    return InRange(index) && visible_[static_cast<size_t>(index)];
}

void TKavoPrevMenu::SetItemVisible(int index, bool value) {
    if (!InRange(index) || GetItemVisible(index) == value) return;
    // The flag changes before any look does, because GetItemSelected, used below for the other
    // items, depends on which items are visible.
    visible_[static_cast<size_t>(index)] = value;
    const TKavoPrevMenuData& data = items_.Data(index);
    if (TKavoPrevImages* picture = items_.Picture(index)) picture->SetVisible(value);
    if (!value)
        Show(index, {});
    else
        Show(index, GetItemEnabled(index) ? data.Image : data.DisabledImage);
    if (data.Group == 0) return;
    // Showing or hiding one item can move the selection to another. In group 2 with items 0 and 1
    // both unflagged, hiding item 0 makes item 1 the first visible one, so it now counts as
    // selected and must show it.
    for (int i = 0; i < items_.Count(); ++i) {
        if (i == index || items_.Data(i).Group != data.Group || !GetItemVisible(i)) continue;
        const TKavoPrevMenuData& other = items_.Data(i);
        if (GetItemSelected(i))
            Show(i, other.SelectedImage);
        else
            Show(i, GetItemEnabled(i) ? other.Image : other.DisabledImage);
    }
}

// Works out the selection from the flags instead of returning one. Group 0 has no selection, a
// positive group is a radio group that falls back on its first visible item, and a negative one
// may have nothing selected. At most one visible item of a group counts.
bool TKavoPrevMenu::GetItemSelected(int index) const {
    if (!InRange(index) || !GetItemVisible(index)) return false;
    const int32_t group = items_.Data(index).Group;
    if (group == 0) return false;
    bool flaggedVisible = false;
    for (int i = 0; i < items_.Count(); ++i)
        if (items_.Data(i).Group == group && GetItemVisible(i) && selected_[static_cast<size_t>(i)])
            flaggedVisible = true;
    // In item order: a flagged item counts unless an earlier one does; in a radio group without a
    // visible flagged item the first visible one counts.
    bool earlierCounts = false, earlierVisible = false;
    // For group 2 with flags 0, 1, 1, all visible: item 0 does not count since a flagged one is
    // visible, item 1 does, and item 2 does not because item 1 came earlier. Hide items 1 and 2,
    // and item 0 counts.
    for (int i = 0; i <= index; ++i) {
        if (items_.Data(i).Group != group || !GetItemVisible(i)) continue;
        const bool counts = selected_[static_cast<size_t>(i)]
                                ? !earlierCounts
                                : group > 0 && !earlierVisible && !flaggedVisible;
        if (i == index) return counts;
        earlierCounts = earlierCounts || counts;
        earlierVisible = true;
    }
    return false;
}

// Touches this item's flag and look only; flags of others in the group stay, and GetItemSelected
// settles which one counts.
void TKavoPrevMenu::SetItemSelected(int index, bool value) {
    if (!InRange(index)) return;
    selected_[static_cast<size_t>(index)] = value;
    const TKavoPrevMenuData& data = items_.Data(index);
    if (value)
        Show(index, data.SelectedImage);
    else
        Show(index, GetItemEnabled(index) ? data.Image : data.DisabledImage);
}

int32_t TKavoPrevMenu::GetItemGroupIndex(int index) const {
    return InRange(index) ? items_.Data(index).Group : 0;
}

int32_t TKavoPrevMenu::IndexOfItem(std::string_view name) const {
    for (int i = 0; i < items_.Count(); ++i)
        if (items_.Data(i).Name == name) return i;
    return -1;
}

// Repeat goes on before the source changes, so this look loops and its end is never reported to
// the menu.
void TKavoPrevMenu::Show(int index, std::string_view file) {
    if (TKavoPrevImages* picture = items_.Picture(index)) {
        picture->SetRepeat(true);
        picture->SetSource(file);
    }
}

// Plays the file once, after which the picture's Update reports the end to PictureEnded. A file
// already showing is not started over.
void TKavoPrevMenu::Play(int index, std::string_view file) {
    if (TKavoPrevImages* picture = items_.Picture(index)) {
        picture->SetRepeat(false);
        picture->SetSource(file);
    }
}

// The look of an item neither hovered nor selected. A disabled item without a disabled image keeps
// the normal one. The reference points into the item data and lasts until the list is cleared.
const std::string& TKavoPrevMenu::RestingImage(int index) const {
    const TKavoPrevMenuData& data = items_.Data(index);
    return GetItemEnabled(index) || data.DisabledImage.empty() ? data.Image : data.DisabledImage;
}

// Each item has at most one overlay, made when first needed and reused for later files. The index
// must be valid and the menu must have a scene.
TKavoPrevImages& TKavoPrevMenu::OverlayOf(int index) {
    if (TKavoPrevImages* overlay = items_.Overlay(index)) return *overlay;
    auto& overlay = CreateComponent<TKavoPrevImages>(*GetOwner());
    overlay.SetParent(this);
    overlay.SetLeft(items_.Data(index).OverlayX);
    overlay.SetTop(items_.Data(index).OverlayY);
    items_.SetOverlay(index, &overlay);
    return overlay;
}

void TKavoPrevMenu::FreeOverlay(int index) {
    // Scheduled, never freed at once: the overlay may be the picture whose update called us.
    if (TKavoPrevImages* overlay = items_.Overlay(index)) overlay->Delete();
    // The handle is dropped at once, though the picture still lives for a while. A later OverlayOf
    // therefore makes a new overlay, and an end reported by the old one matches no item.
    items_.SetOverlay(index, nullptr);
}

// Works on the hovered item, so SetHover must call it while hoverIndex_ still names the item
// meant. An empty file removes the overlay, which also clears one left by the previous state.
void TKavoPrevMenu::SetOverlay(std::string_view file, bool repeat, int32_t priority) {
    if (!InRange(hoverIndex_)) return;
    if (file.empty()) {
        FreeOverlay(hoverIndex_);
        return;
    }
    TKavoPrevImages& overlay = OverlayOf(hoverIndex_);
    overlay.SetPriority(priority);
    overlay.SetSource(file);
    overlay.SetRepeat(repeat);
}

void TKavoPrevMenu::FireItemEvent(std::string_view handler, uint8_t eventId, int index) {
    if (handler.empty() || !InRange(index)) return;
    TArrayString args;
    args.Add(items_.Data(index).Name);
    args.Add(std::to_string(items_.Data(index).ItemNumber));
    FireEvent(handler, eventId, &args);
}

// Moves the hover in two halves: the old item gets its leave look and event, then the new one its
// hover look and event. Leave images play once, hover images loop. Missing images fall back step
// by step to a plainer look. While a choice plays the call is ignored, and -1 means no item.
void TKavoPrevMenu::SetHover(int32_t index) {
    if (index == hoverIndex_ || busyCount_ > 0) return;
    if (const int32_t h = hoverIndex_; InRange(h)) {
        const TKavoPrevMenuData& d = items_.Data(h);
        const std::string* overlay;
        if (GetItemSelected(h)) {
            if (!d.SelectedLeaveImage.empty())
                Play(h, d.SelectedLeaveImage);
            else if (!d.SelectedImage.empty())
                Show(h, d.SelectedImage);
            else if (GetItemEnabled(h) || d.DisabledLeaveImage.empty())
                Show(h, d.Image);
            else
                Play(h, d.DisabledLeaveImage);
            overlay = d.SelectedLeaveOverlay.empty() ? &d.LeaveOverlay : &d.SelectedLeaveOverlay;
        } else if (GetItemEnabled(h)) {
            if (!d.LeaveImage.empty())
                Play(h, d.LeaveImage);
            else
                Show(h, d.Image);
            overlay = &d.LeaveOverlay;
        } else {
            if (!d.DisabledLeaveImage.empty())
                Play(h, d.DisabledLeaveImage);
            else
                Show(h, d.DisabledImage);
            overlay = &d.DisabledLeaveOverlay;
        }
        // Played once, so PictureEnded removes the leave overlay by itself when it is done.
        SetOverlay(*overlay, false, 0);
        FireItemEvent(onMapOut_, PR_ONMAPOUT, h);
    }
    // Set between the halves, because SetOverlay picks its item by this index: the old one above,
    // the new one below.
    hoverIndex_ = index;
    if (!InRange(index)) return;
    const TKavoPrevMenuData& d = items_.Data(index);
    const std::string* overlay;
    if (GetItemSelected(index)) {
        if (!d.SelectedHoverImage.empty())
            Show(index, d.SelectedHoverImage);
        else if (!d.SelectedImage.empty())
            Show(index, d.SelectedImage);
        else if (GetItemEnabled(index) || d.DisabledHoverImage.empty())
            Show(index, d.Image);
        else
            Show(index, d.DisabledHoverImage);
        overlay = d.SelectedHoverOverlay.empty() ? &d.HoverOverlay : &d.SelectedHoverOverlay;
    } else if (GetItemEnabled(index)) {
        Show(index, d.HoverImage.empty() ? d.Image : d.HoverImage);
        overlay = &d.HoverOverlay;
    } else {
        Show(index, d.DisabledHoverImage.empty() ? d.DisabledImage : d.DisabledHoverImage);
        overlay = &d.DisabledHoverOverlay;
    }
    SetOverlay(*overlay, true, 1);
    FireItemEvent(onMapIn_, PR_ONMAPIN, index);
}

// Carries out a choice on the hovered item: updates the group's flags, starts the one-time plays
// and counts each in busyCount_, stores the selection and fires the select event. Callers check
// beforehand that the item is enabled and no choice is running.
void TKavoPrevMenu::Choose() {
    const int32_t i = hoverIndex_;
    if (!InRange(i)) return;
    const TKavoPrevMenuData& d = items_.Data(i);
    const int32_t group = d.Group;
    if (group != 0) {
        auto& flag = selected_[static_cast<size_t>(i)];
        // The flag is tested, not GetItemSelected: the first radio item, selected only by default,
        // can still be chosen and then gets its flag. In a negative group choosing a flagged item
        // takes the flag away.
        if (flag) {
            // A chosen radio item stays chosen, and nothing happens.
            if (group > 0) return;
            flag = 0;
        } else {
            // The item that counted as selected without its flag (the first of a radio group) gives up
            // its look too.
            std::vector<int> losing;
            // Collected before the new flag is set, since that changes what GetItemSelected
            // answers. With items 0 and 1 in group 2, no flags and item 1 chosen, item 0 still
            // counts here and joins the list; one line later it would not.
            for (int j = 0; j < items_.Count(); ++j)
                if (j != i && items_.Data(j).Group == group &&
                    (selected_[static_cast<size_t>(j)] || GetItemSelected(j)))
                    losing.push_back(j);
            flag = 1;
            for (int j : losing) {
                selected_[static_cast<size_t>(j)] = 0;
                Show(j, RestingImage(j));
            }
        }
        const bool nowSelected = GetItemSelected(i);
        // The empty source in between forces a restart: the image wanted next may be the one
        // already showing, and SetSource ignores an unchanged name.
        Play(i, {});
        Play(i, nowSelected && !d.SelectedImage.empty() ? d.SelectedImage : RestingImage(i));
        // A group choice is always busy with its picture, even one without frames, whose end comes
        // with its next update. An overlay adds a second count.
        ++busyCount_;
        const std::string& overlay = nowSelected ? d.SelectedChooseOverlay : d.UnselectedChooseOverlay;
        if (!overlay.empty()) {
            TKavoPrevImages& picture = OverlayOf(i);
            picture.SetPriority(2);
            picture.SetSource(overlay);
            picture.SetRepeat(false);
            ++busyCount_;
        } else {
            FreeOverlay(i);
        }
    } else {
        // An item without a group counts only what it has: 0, 1 or 2 plays.
        if (!d.ChooseImage.empty()) {
            Play(i, {});
            Play(i, d.ChooseImage);
            ++busyCount_;
        }
        if (!d.ChooseOverlay.empty()) {
            TKavoPrevImages& picture = OverlayOf(i);
            picture.SetPriority(2);
            picture.SetSource(d.ChooseOverlay);
            picture.SetRepeat(false);
            ++busyCount_;
        } else {
            FreeOverlay(i);
        }
    }
    // Stored before the event is fired, so a handler can read the new selection.
    if (ParamMan) {
        ParamMan->SetSelStr(d.Name);
        ParamMan->SetSelIndex(d.ItemNumber);
    }
    if (TKavoScene* owner = GetOwner(); owner && owner->IndexOfEvent(*this, PR_ONSELECT) < 0)
        FireItemEvent(onSelect_, PR_ONSELECT, i);
    // With nothing started no end will ever be reported, so the choice is finished here.
    if (busyCount_ == 0) FinishChoice();
}

// A menu that scraps itself is only scheduled for deletion and fires no play-end event. Otherwise
// the event names the hovered item, which is still the chosen one because the hover was locked.
void TKavoPrevMenu::FinishChoice() {
    if (autoScrap_) {
        Delete();
        return;
    }
    FireItemEvent(onPlayEnd_, PR_ONPLAYEND, hoverIndex_);
}

// The first item in item order whose picture is hit, or -1. Disabled items are found as well,
// unlike in HitTest, since they have hover looks of their own.
int32_t TKavoPrevMenu::ItemUnderPointer() const {
    TKavoScene* owner = GetOwner();
    TKavoScreen* base = owner ? owner->GetActiveBase() : nullptr;
    if (!base) return -1;
    const TPoint mouse = base->GetMousePos();
    for (int i = 0; i < items_.Count(); ++i)
        if (TKavoPrevImages* picture = items_.Picture(i); picture && picture->HitTest(mouse, kHoverMask))
            return i;
    return -1;
}

// Called from a picture's Update. A finished overlay is removed and a finished item picture goes
// back to repeating; then, if it belongs to the choice, the busy count falls. With image and
// overlay both playing it goes from 2 to 1 at the first end, and the second finishes the choice.
void TKavoPrevMenu::PictureEnded(TKavoPrevImages& picture) {
    const int overlayOf = items_.IndexOfOverlay(picture);
    const int pictureOf = overlayOf >= 0 ? -1 : items_.IndexOfPicture(picture);
    if (overlayOf >= 0)
        FreeOverlay(overlayOf);
    else if (pictureOf >= 0)
        picture.SetRepeat(true);
    const int item = overlayOf >= 0 ? overlayOf : pictureOf;
    // Ends of leave looks on other items, or outside a choice, must not count.
    if (busyCount_ <= 0 || item < 0 || item != hoverIndex_) return;
    if (--busyCount_ > 0) return;
    FinishChoice();
    // Finishing may have scrapped the menu; then, or when paused, the hover is left alone.
    if (paused_ || IsScrapped()) return;
    TKavoScene* owner = GetOwner();
    TKavoScreen* base = owner ? owner->GetActiveBase() : nullptr;
    // The item counts only if the menu itself is what the screen finds under the pointer, not
    // something covering it.
    const int32_t candidate =
        base && base->HitTest(base->GetMousePos(), kHoverMask) == this ? ItemUnderPointer() : -1;
    // Going through -1 replaces the choice's look even when the pointer is still on the same item,
    // since SetHover ignores an unchanged index.
    SetHover(-1);
    SetHover(candidate);
}

// An enabled item's picture answers as the menu itself. Other children, overlays among them, are
// asked afterwards and answer for themselves; pictures of disabled items are never hit.
TKavoObject* TKavoPrevMenu::HitTest(TPoint point, uint32_t mask) {
    if (!GetVisible() || !PointInRect(point, GetDrawRect())) return nullptr;
    const uint8_t ignore = GetIgnoreMouse();
    // The mask has one bit per mouse-ignore value: 29 is binary 11101, so 0, 2, 3 and 4 pass and 1
    // does not. The test against 32 keeps the shift within the width of the mask, beyond which it
    // is undefined.
    if (ignore < 32 && ((mask >> ignore) & 1u)) {
        for (int i = GetChildCount(); i-- > 0;) {
            TKavoControl* child = GetChild(i);
            const int item = items_.IndexOfPicture(*child);
            if (item >= 0 && GetItemEnabled(item) && child->HitTest(point, mask)) return this;
        }
    }
    for (int i = GetChildCount(); i-- > 0;) {
        TKavoControl* child = GetChild(i);
        if (items_.IndexOfPicture(*child) >= 0) continue;
        if (TKavoObject* hit = child->HitTest(point, mask)) return hit;
    }
    return nullptr;
}

void TKavoPrevMenu::DoMouseMove() {
    SetHover(ItemUnderPointer());
    TKavoControl::DoMouseMove();
}

void TKavoPrevMenu::DoMouseOut(TKavoObject* hit) {
    // Ignored while a choice plays; PictureEnded then brings the hover up to date.
    SetHover(-1);
    TKavoControl::DoMouseOut(hit);
}

void TKavoPrevMenu::DoLBtnDown() {
    // A press on an item cuts short a running choice, unless the menu is to scrap itself.
    if (busyCount_ > 0 && !autoScrap_) {
        if (const int32_t item = ItemUnderPointer(); item >= 0) {
            // Zeroed first, because SetHover refuses to act while busy, and so that an end still
            // to come from the cut play is no longer counted.
            busyCount_ = 0;
            FinishChoice();
            // The look of the cut choice goes with it, as at the end of a choice.
            SetHover(-1);
            SetHover(item);
        }
    }
    // Taken after the hover may have moved above, so the same click can choose the new item on
    // release.
    pressIndex_ = hoverIndex_;
    TKavoControl::DoLBtnDown();
}

void TKavoPrevMenu::DoLBtnUp() {
    // A click counts only if press and release fall on the same item.
    if (pressIndex_ >= 0 && pressIndex_ == hoverIndex_ && !IsClosing() && GetItemEnabled(pressIndex_) &&
        busyCount_ <= 0)
        Choose();
    TKavoControl::DoLBtnUp();
}

void TKavoPrevMenu::DoRBtnDown() {
    // Delete only schedules the removal, so the base handler can still run on this object.
    if (rClickScrap_) Delete();
    TKavoControl::DoRBtnDown();
}

void TKavoPrevMenu::DoKeyRepeat() {
    // Keys step through the visible items only, disabled ones included.
    std::vector<int32_t> shown;
    for (int i = 0; i < items_.Count(); ++i)
        if (GetItemVisible(i)) shown.push_back(i);
    if (shown.empty()) return;
    const auto count = static_cast<int32_t>(shown.size());
    int32_t p = -1;
    for (int32_t k = 0; k < count; ++k)
        if (shown[static_cast<size_t>(k)] == hoverIndex_) p = k;
    if (TKavoScene* owner = GetOwner()) {
        if (owner->WasKeyRepeated(kLeft) || owner->WasKeyRepeated(kUp)) {
            // Wraps at both ends. With items 0, 2 and 3 visible, going back from item 0 reaches 3
            // and going forward from 3 reaches 0. With no hover, back starts at the last item and
            // forward at the first.
            SetHover(shown[static_cast<size_t>(p <= 0 ? count - 1 : p - 1)]);
        } else if (owner->WasKeyRepeated(kRight) || owner->WasKeyRepeated(kDown)) {
            SetHover(shown[static_cast<size_t>(p < 0 || p >= count - 1 ? 0 : p + 1)]);
        } else if ((owner->WasKeyRepeated(kSpace) || owner->WasKeyRepeated(kEnter)) && InRange(hoverIndex_) &&
                   GetItemEnabled(hoverIndex_) && !IsClosing() && busyCount_ <= 0) {
            Choose();
        }
    }
    TKavoControl::DoKeyRepeat();
}

// The hovered item's own cursor, or the menu's when no item is hovered or its picture is gone.
std::string TKavoPrevMenu::GetHoverCursor() const {
    if (InRange(hoverIndex_))
        if (TKavoPrevImages* picture = items_.Picture(hoverIndex_)) return picture->GetCursor();
    return GetCursor();
}

}  // namespace kavo
