#pragma once
// TKavoCustomImage: the visual control that shows one picture, drawn at its place with an opacity or
// additive mode, mirrored, turned about a pivot, zoomed on each axis and shaped by an optional 8-bit mask.
// It loads nothing itself: a subclass draws into the own surface or supplies a surface it keeps alive
// (a frame of an image list or of a film) for as long as it is shown.
#include <cstdint>
#include <memory>

#include "components/kavo_control.h"

namespace kavo {

class TCustomDIBX;

// The surface operation an image draw takes by its opacity: 1..254 blends, 255 copies, from 256 the
// picture is added with strength opacity - 256. Without a mask the picture's colour key is skipped when
// it has one. Nothing is drawn below 1.
void DrawPictureByAlpha(TCustomDIBX& target, int32_t x, int32_t y, TCustomDIBX& picture, TCustomDIBX* mask,
                        const TRect& sourceRect, bool flipH, bool flipV, int32_t alpha);
// The stretched form, which copies or blends up to 255 and adds above.
void StretchPictureByAlpha(TCustomDIBX& target, const TRect& destRect, TCustomDIBX& picture,
                           TCustomDIBX* mask, bool flipH, bool flipV, int32_t alpha);

class TKavoCustomImage : public TKavoControl {
public:
    explicit TKavoCustomImage(TKavoScene* owner);
    ~TKavoCustomImage() override;

    // Draws the picture; called between PreDrawImage and PostDrawImage when the picture is not empty.
    virtual void DrawImage();
    // True while no motion runs: Width and Height follow the picture.
    virtual bool IsAutoSize() const;
    virtual void PreDrawImage() {}
    virtual void PostDrawImage() {}
    // The screen point the picture turns about, and the picture point that lands on it (mirrored with
    // the picture).
    virtual void GetPivotAndOffset(TPoint& pivot, TPoint& offset) const;

    TRect GetDrawRect() const override;
    bool GetNeedsRelayout() const override { return needsRelayout_; }
    void SetNeedsRelayout(bool value) override { needsRelayout_ = value; }
    // A size set by hand on a control whose size follows its picture sets that axis's zoom to 0: the
    // picture is then stretched to the size, and refits keep it (see FitWidthToImage).
    void SetWidth(int32_t value) override;
    void SetHeight(int32_t value) override;
    int32_t GetOrigWidth() const override;
    int32_t GetOrigHeight() const override;
    int32_t GetZoomX() const override { return zoomX_; }
    void SetZoomX(int32_t value) override;
    int32_t GetZoomY() const override { return zoomY_; }
    void SetZoomY(int32_t value) override;
    void SetPosZoomed(bool value) override;
    TCustomDIBX* GetImage() const override;
    void SetImage(TCustomDIBX* image) override;
    TCustomDIBX* GetMask() const override { return suppliedMask_; }
    void SetMask(TCustomDIBX* mask) override { suppliedMask_ = mask; }
    bool GetFlipH() const override { return flipH_; }
    void SetFlipH(bool value) override;
    bool GetFlipV() const override { return flipV_; }
    void SetFlipV(bool value) override;
    bool GetCaptureMask() const override { return captureMask_; }
    void SetCaptureMask(bool value) override { captureMask_ = value; }
    int32_t GetAlpha() const override { return alpha_; }
    void SetAlpha(int32_t value) override;
    int32_t GetAngle() const override { return angle_; }
    void SetAngle(int32_t value) override;

    void Invalidate() override;
    void Draw() override;
    TKavoObject* HitTest(TPoint point, uint32_t mask) override;
    bool Update() override;
    void ReleaseSurfaces() override;
    void RecreateSurfaces() override;

    // Width (Height) from the picture: tied to the parent's picture when placed in its pixels, else the
    // picture's size times the zoom. Nothing while a motion runs.
    void FitWidthToImage();
    void FitHeightToImage();
    // The screen bounds of a rect of the picture turned and zoomed about the pivot.
    TRect GetRotatedRect(const TRect& rect) const;
    bool HitTestPlain(TPoint point) const;
    bool HitTestRotated(TPoint point) const;

    TCustomDIBX* OwnImage() const { return ownImage_.get(); }
    // The low 8 bits of Angle; 0 is no rotation.
    int32_t Rotation() const { return angle_ & 255; }

protected:
    // Marks the picture's place on the screen base dirty, cut to the parent's area: parentArea when the
    // caller knows it, else the parent's draw rect.
    void MarkPicture(TKavoScreen* base, const TRect* parentArea);
    // Forgets the supplied picture and mask without invalidating (their owner is going away).
    void DropSuppliedPicture() {
        suppliedImage_ = nullptr;
        suppliedMask_ = nullptr;
    }
    // The draw of the whole picture at (x, y) by the alpha rules.
    void DrawUnscaled(TCustomDIBX& target, int32_t x, int32_t y);
    // What a film track hands over for one frame: the picture, its mask and its transparent colour
    // (0x00BBGGRR, -1 none), which becomes the surface's key; and the clip rectangle.
    void ShowFilmPicture(TCustomDIBX* surface, TCustomDIBX* mask, int32_t transparentColor);
    void SetFilmClip(const TRect& clip);

private:
    void FitToImage(Axis axis);
    // Scale of an axis for the rotated draws and the mask test: the zoom, or with a zoom of 0 (a size
    // set by hand) the size shown over the picture's size.
    int64_t EffectiveZoom(Axis axis) const;
    bool MaskHit(int64_t dx, int64_t dy) const;
    void MarkRelayout();

    std::unique_ptr<TCustomDIBX> ownImage_;
    TCustomDIBX* suppliedImage_ = nullptr;
    TCustomDIBX* suppliedMask_ = nullptr;
    int32_t alpha_ = 255;
    int32_t zoomX_ = 256;
    int32_t zoomY_ = 256;
    int32_t angle_ = 0;
    bool flipH_ = false;
    bool flipV_ = false;
    bool captureMask_ = false;
    bool needsRelayout_ = false;
};

}  // namespace kavo
