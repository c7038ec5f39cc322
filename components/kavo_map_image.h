#pragma once
// TKavoMapImage: a clickable map. It shows a picture (Source) and reads named areas (rectangles, ellipses,
// polygons in the picture's pixels) from an area file (MapSource). The area under the pointer, or the one
// the arrow keys moved to, is hovered: the hover picture shows through inside it while the same shape is
// cut out of the Source, by painting the shape into the cached frames' masks. A click, Enter or Space
// selects it: "@SelStr" and "@SelIndex" take its name and number and OnSelect fires; with AutoScrap the
// map then closes. A right click or Escape can close it without a selection (RClickScrap).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "components/kavo_control.h"
#include "components/kavo_images.h"
#include "components/map_areas.h"

namespace kavo {

class TDIBX;
class TKavoList;

class TKavoMapImage : public TKavoControl {
public:
    // Close states.
    static constexpr int32_t kOpen = 0;
    static constexpr int32_t kCloseNext = 100;
    static constexpr int32_t kDestroyNext = 101;

    explicit TKavoMapImage(TKavoScene* owner);
    ~TKavoMapImage() override;

    uint8_t GetCompoType() const override { return LT_MAPIMG; }
    bool GetAutoScrap() const override { return autoScrap_; }
    void SetAutoScrap(bool value) override { autoScrap_ = value; }
    bool GetRClickScrap() const override { return rClickScrap_; }
    void SetRClickScrap(bool value) override { rClickScrap_ = value; }
    std::string GetOnIdle() const override { return onIdle_; }
    void SetOnIdle(std::string_view value) override { onIdle_ = value; }
    bool IsClosing() const override { return closing_; }
    std::string GetSource() const override { return source_; }
    void SetSource(std::string_view value) override;
    std::string GetHoverSource() const override { return hoverSource_; }
    void SetHoverSource(std::string_view value) override;
    std::string GetMapSource() const override { return mapSource_; }
    void SetMapSource(std::string_view value) override;
    int32_t GetAlpha() const override { return alpha_; }
    void SetAlpha(int32_t value) override;
    int32_t GetBrightness() const override { return brightness_; }
    void SetBrightness(int32_t value) override;
    bool GetRepeat() const override { return true; }
    bool GetPaused() const override { return paused_; }
    void SetPaused(bool value) override { paused_ = value; }
    std::string GetOnSelect() const override { return onSelect_; }
    void SetOnSelect(std::string_view value) override { onSelect_ = value; }
    std::string GetOnMapIn() const override { return onMapIn_; }
    void SetOnMapIn(std::string_view value) override { onMapIn_ = value; }
    std::string GetOnMapOut() const override { return onMapOut_; }
    void SetOnMapOut(std::string_view value) override { onMapOut_ = value; }

    void Draw() override;
    bool Update() override;
    void DoLBtnDown() override;
    void DoMouseMove() override;
    void DoMouseOut(TKavoObject* hit) override;
    bool RightClickClose() override;
    void DoKeyRepeat() override;
    void ReleaseSurfaces() override;
    void RecreateSurfaces() override;

    // The hovered area changes: OnMapOut for the old one and OnMapIn for the new, each queued every time.
    void SetHoveredArea(int32_t index);
    // The hovered area is chosen: the selection variables, OnSelect, and the close with AutoScrap.
    void SelectArea();
    // Marks the area's box on the screen for redrawing.
    void InvalidateArea(int32_t index);

    int32_t HoveredArea() const { return hovered_; }
    const std::vector<TMapArea>& Areas() const { return areas_; }
    int32_t CloseState() const { return closeState_; }

private:
    // One picture list with, per cached frame, the mask as the cache loaded it and the area whose shape
    // the cached mask carries now (-1: the mask as loaded).
    struct TMaskedList {
        TKavoImageList list;
        std::vector<std::shared_ptr<TDIBX>> saved;
        std::vector<int32_t> applied;
    };
    void Load(TMaskedList& pictures, std::string_view name);
    // Puts the loaded masks back into the cache and forgets them.
    void RestoreMasks(TMaskedList& pictures);
    // The current frame of the list, its mask rebuilt for the hovered area: the shape cut out of the
    // loaded mask (cutOut), or only the shape kept.
    void DrawMasked(TMaskedList& pictures, bool cutOut);
    bool AreaIndexValid(int32_t index) const {
        return index >= 0 && index < static_cast<int32_t>(areas_.size());
    }
    void FireAreaEvent(std::string_view handler, uint8_t eventId, int32_t index);
    // "@SelStr" and "@SelIndex".
    static void SetSelection(std::string_view name, int32_t index);

    TMaskedList sourceList_;
    TMaskedList hoverList_;
    std::string source_;
    std::string hoverSource_;
    std::string mapSource_;
    int32_t alpha_ = 0;
    int32_t brightness_ = 0;
    bool autoScrap_ = false;
    bool rClickScrap_ = false;
    bool paused_ = false;
    std::string onMapIn_;
    std::string onMapOut_;
    std::string onSelect_;
    std::vector<TMapArea> areas_;
    int32_t hovered_ = -1;
    int32_t closeState_ = kOpen;
    std::string onIdle_;
    bool closing_ = false;
    // The right-click list joined at creation; left again however the map is destroyed.
    TKavoList* rightClickList_ = nullptr;
};

}  // namespace kavo
