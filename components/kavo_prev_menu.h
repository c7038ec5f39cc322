#pragma once
// TKavoPrevMenu (kind LT_PREVMENU): a graphical menu made from a preview-menu file. Each button of the
// file is an item shown by a picture component of its own (TKavoPrevImages, a child of the menu); the
// pointer and the arrow keys move the hover, which swaps the item's picture and shows an overlay; a click,
// Return or Space chooses the item: its choose pictures play once, "@SelStr" and "@SelIndex" take its
// name and number and OnSelect fires; when they have played OnPlayEnd fires, or with AutoScrap the menu
// goes. Items keep enabled, visible and selected states; a positive group is a radio group, a negative
// one a toggle group.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "components/cached_image.h"
#include "components/kavo_handle.h"
#include "components/kavo_images.h"

namespace kavo {

class TContSelButton;
class TKavoPrevMenu;

// The pictures and numbers of one item, as its button in the file gave them.
struct TKavoPrevMenuData {
    std::string Image, HoverImage, LeaveImage, ChooseImage;
    std::string DisabledImage, DisabledHoverImage, DisabledLeaveImage;
    std::string HoverOverlay, LeaveOverlay, ChooseOverlay;
    std::string DisabledHoverOverlay, DisabledLeaveOverlay;
    std::string SelectedImage, SelectedHoverImage, SelectedLeaveImage;
    std::string SelectedChooseOverlay, UnselectedChooseOverlay;
    std::string SelectedHoverOverlay, SelectedLeaveOverlay;
    int32_t OverlayX = 0, OverlayY = 0;
    std::string Name;
    int32_t ItemNumber = 0;
    int32_t Group = 0;

    static TKavoPrevMenuData FromButton(const TContSelButton& button, int32_t itemNumber);
};

// An item or overlay picture: an image component that tells its menu when a picture played once ends.
class TKavoPrevImages : public TKavoImages {
public:
    using TKavoImages::TKavoImages;

    // A new name first puts the picture's look back (opacity, angle, zoom, flips, clip).
    void SetSource(std::string_view name) override;
    void SetRepeat(bool value) override;
    // The animation, then, for a picture played once that has ended, the menu's PictureEnded.
    bool Update() override;
    // A picture played once has ended: nothing to play, its last frame's time run out, or its film over.
    bool HasEnded() const;

private:
    bool endReported_ = false;
};

// The item pictures, their data and overlays, and the pictures held in the image cache for the menu. It
// refers to the pictures by handle: the scene may free them first.
class TPrevMenuList {
public:
    explicit TPrevMenuList(TKavoScene* scene) : scene_(scene) {}
    ~TPrevMenuList() { Clear(); }
    TPrevMenuList(const TPrevMenuList&) = delete;
    TPrevMenuList& operator=(const TPrevMenuList&) = delete;

    // Frees the pictures and overlays that still exist and lets go of the held pictures.
    void Clear();
    int Count() const { return static_cast<int>(data_.size()); }
    void Add(TKavoPrevImages& picture, TKavoPrevMenuData data);
    TKavoPrevMenuData& Data(int index) { return data_[static_cast<size_t>(index)]; }
    const TKavoPrevMenuData& Data(int index) const { return data_[static_cast<size_t>(index)]; }
    // nullptr when the scene freed it.
    TKavoPrevImages* Picture(int index) const;
    TKavoPrevImages* Overlay(int index) const;
    void SetOverlay(int index, TKavoPrevImages* overlay);
    // The item whose picture (overlay) this is, -1 none.
    int IndexOfPicture(const TKavoObject& picture) const;
    int IndexOfOverlay(const TKavoObject& picture) const;
    // Holds the file in the image cache for the menu's life; names compare upper-cased. A film (".kmt")
    // is read for the while, once per file it reaches, and the pictures of its image tracks are held
    // instead, those of a film such a track names too, however deep; the film's own name is not held.
    void Preload(std::string_view file);
    int PreloadedCount() const { return static_cast<int>(preloaded_.size()); }

private:
    TKavoPrevImages* Resolve(const TKavoHandle& handle) const;
    // A picture's file held, once per name.
    void Hold(std::string_view file);

    TKavoScene* scene_;
    std::vector<TKavoHandle> pictures_;
    std::vector<TKavoHandle> overlays_;
    std::vector<TKavoPrevMenuData> data_;
    std::unordered_map<std::string, std::unique_ptr<TCachedImage>> preloaded_;
    // The films read for Preload, by the file each name reaches (TVrFileManager::FileKey): a film reached
    // through its own folder (".\x.kmt", "sub\..\x.kmt") is the same film.
    std::unordered_set<std::string> filmsRead_;
};

class TKavoPrevMenu : public TKavoControl {
public:
    explicit TKavoPrevMenu(TKavoScene* owner);
    // Frees the item pictures and overlays and lets go of the held pictures.
    ~TKavoPrevMenu() override;

    uint8_t GetCompoType() const override { return LT_PREVMENU; }
    bool GetAutoScrap() const override { return autoScrap_; }
    void SetAutoScrap(bool value) override { autoScrap_ = value; }
    bool GetRClickScrap() const override { return rClickScrap_; }
    void SetRClickScrap(bool value) override { rClickScrap_ = value; }
    std::string GetOnIdle() const override { return onIdle_; }
    void SetOnIdle(std::string_view value) override { onIdle_ = value; }
    // The item names, one a line.
    std::string GetText() const override;
    std::string GetSource() const override { return source_; }
    // A new file: the items of the old go, those of the new are made (see LoadPrevMenuFile). A file that
    // cannot be read leaves no items and the size as it was; a missing one sets the size to 0.
    void SetSource(std::string_view value) override;
    int32_t GetCount() const override { return items_.Count(); }
    bool GetPaused() const override { return paused_; }
    void SetPaused(bool value) override { paused_ = value; }
    bool GetItemEnabled(int index) const override;
    void SetItemEnabled(int index, bool value) override;
    bool GetItemVisible(int index) const override;
    void SetItemVisible(int index, bool value) override;
    // Whether the item counts as selected by the rules of its group.
    bool GetItemSelected(int index) const override;
    void SetItemSelected(int index, bool value) override;
    int32_t GetItemGroupIndex(int index) const override;
    std::string GetOnSelect() const override { return onSelect_; }
    void SetOnSelect(std::string_view value) override { onSelect_ = value; }
    std::string GetOnMapIn() const override { return onMapIn_; }
    void SetOnMapIn(std::string_view value) override { onMapIn_ = value; }
    std::string GetOnMapOut() const override { return onMapOut_; }
    void SetOnMapOut(std::string_view value) override { onMapOut_ = value; }
    std::string GetOnPlayEnd() const override { return onPlayEnd_; }
    void SetOnPlayEnd(std::string_view value) override { onPlayEnd_ = value; }

    // The menu when an enabled item's picture is hit; else an overlay or another child that is hit.
    TKavoObject* HitTest(TPoint point, uint32_t mask) override;
    bool Update() override { return false; }
    void DoLBtnDown() override;
    void DoLBtnUp() override;
    void DoRBtnDown() override;
    void DoMouseMove() override;
    void DoMouseOut(TKavoObject* hit) override;
    void DoKeyRepeat() override;
    // The hovered item picture's cursor, else the menu's.
    std::string GetHoverCursor() const override;

    // The first item with exactly this name, -1 none.
    int32_t IndexOfItem(std::string_view name) const override;
    void SetHover(int32_t index);
    void Choose();
    void FinishChoice();
    // A picture of the menu that was played once has ended.
    void PictureEnded(TKavoPrevImages& picture);
    // The hovered item's overlay: an empty file frees it.
    void SetOverlay(std::string_view file, bool repeat, int32_t priority);

    int32_t HoverIndex() const { return hoverIndex_; }
    int32_t BusyCount() const { return busyCount_; }
    const TPrevMenuList& Items() const { return items_; }

private:
    void LoadPrevMenuFile(std::string_view file);
    bool InRange(int index) const { return index >= 0 && index < items_.Count(); }
    // The item's picture loops the file (Show) or plays it once (Play).
    void Show(int index, std::string_view file);
    void Play(int index, std::string_view file);
    // Image when enabled (or without a DisabledImage where allowRestingImage), else DisabledImage.
    const std::string& RestingImage(int index) const;
    // The overlay of the item, made when it has none.
    TKavoPrevImages& OverlayOf(int index);
    void FreeOverlay(int index);
    // The first item whose picture lies under the screen's pointer, -1 none.
    int32_t ItemUnderPointer() const;
    void FireItemEvent(std::string_view handler, uint8_t eventId, int index);

    std::string source_;
    bool paused_ = false;
    bool autoScrap_ = false;
    bool rClickScrap_ = false;
    std::string onSelect_, onIdle_, onMapIn_, onMapOut_, onPlayEnd_;
    TPrevMenuList items_;
    int32_t hoverIndex_ = -1;
    int32_t pressIndex_ = 0;
    int32_t busyCount_ = 0;
    std::vector<uint8_t> enabled_, visible_, selected_;
};

}  // namespace kavo
