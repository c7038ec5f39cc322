#pragma once
// TKavoTile: a rectangle of the script's size filled with copies of a picture, seamlessly or one copy per
// cell of a spaced grid, the pattern scrolled by ScrollX and ScrollY. The tile is also a scrolling
// container: its children are placed relative to it minus its scroll. Film tile tracks drive it frame by
// frame through ApplyFilmFrame.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "components/kavo_images.h"

namespace kavo {

// What a film tile track hands to its tile for one frame.
struct TFilmTileFrame : TFilmImageFrame {
    int32_t width = 0, height = 0;
    int32_t distanceX = 0, distanceY = 0;
    int32_t scrollX = 0, scrollY = 0;
};

class TKavoTile : public TKavoCustomImages {
public:
    explicit TKavoTile(TKavoScene* owner);
    ~TKavoTile() override;

    uint8_t GetCompoType() const override { return LT_TILE; }
    std::string GetOnIdle() const override { return onIdle_; }
    void SetOnIdle(std::string_view value) override { onIdle_ = value; }
    // The motion's position alone while a motion runs, else Left (Top) in the parent's scrolled frame;
    // zoom, offset and plus play no part.
    int32_t GetScreenLeft() const override;
    int32_t GetScreenTop() const override;
    int32_t GetLocalLeft() const override;
    int32_t GetLocalTop() const override;
    int32_t GetDistanceX() const override { return distanceX_; }
    void SetDistanceX(int32_t value) override;
    int32_t GetDistanceY() const override { return distanceY_; }
    void SetDistanceY(int32_t value) override;
    std::string GetSource() const override { return source_; }
    // A layered image (".vsk") is tiled, a film (".kmt") plays on the tile, any other name shows nothing.
    void SetSource(std::string_view value) override;
    bool GetRepeat() const override { return true; }
    int32_t GetScrollX() const override { return scrollX_; }
    void SetScrollX(int32_t value) override;
    int32_t GetScrollY() const override { return scrollY_; }
    void SetScrollY(int32_t value) override;
    void ReleaseSurfaces() override;
    void RecreateSurfaces() override;

    void DrawImage() override;
    bool IsAutoSize() const override { return false; }
    TKavoImageList* GetCurrentImageList() const override { return list_.get(); }

    void ApplyFilmFrame(const TFilmTileFrame& frame);
    // The last film frame's transparent colour, -1 none.
    int32_t TransparentColor() const { return transparentColor_; }

private:
    // The spaced grid over content rectangles: only the rectangles that hold pixels, inside the clip.
    void DrawContentCells(TCustomDIBX& target, TCustomDIBX& picture, TCustomDIBX* mask, int64_t cellWidth,
                          int64_t cellHeight);

    std::unique_ptr<TKavoImageList> list_;
    std::string source_;
    int32_t scrollX_ = 0;
    int32_t scrollY_ = 0;
    std::string onIdle_;
    int32_t distanceX_ = 0;
    int32_t distanceY_ = 0;
    int32_t transparentColor_ = -1;
};

}  // namespace kavo
