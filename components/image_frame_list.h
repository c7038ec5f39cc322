#pragma once
// The image-like tracks. TCustomImageFrameList holds what image, tile and label tracks share (origin,
// positions, zoom, angle, alpha, clip) and their common per-tick application; TImageFrameList (kind 0)
// shows the frames of an image file, taken from the shared image cache, as an image component.
#include <cstdint>
#include <string>
#include <string_view>

#include "components/frame_list.h"
#include "components/track_component.h"

namespace kavo {

class TCustomDIBX;
class TVeskItem;
class TVeskItemFrame;

// What the per-tick application hands a kind for one frame.
struct TImageTrackValues {
    int32_t x = 0, y = 0;
    int32_t offsetX = 0, offsetY = 0;
    int32_t zoomX = 256, zoomY = 256;
    // In 1/256 of a turn.
    int32_t angle = 0;
    int32_t alpha = 255;
    TRect clip;
};

class TCustomImageFrameList : public TCustomFrameList {
public:
    using TCustomFrameList::TCustomFrameList;
    // Deletes the component.
    ~TCustomImageFrameList() override;

    KAVO_TRACK_FIELD(Origin, TPoint, origin_)
    KAVO_TRACK_LINKED(StartPos, EndPos, TPoint, startPos_)
    KAVO_TRACK_FIELD(EndPos, TPoint, endPos_)
    KAVO_TRACK_FIELD(MoveModeX, int32_t, moveModeX_)
    KAVO_TRACK_FIELD(MoveModeY, int32_t, moveModeY_)
    KAVO_TRACK_LINKED(AngleStart, AngleEnd, int32_t, angleStart_)
    KAVO_TRACK_FIELD(AngleEnd, int32_t, angleEnd_)
    KAVO_TRACK_FIELD(AngleMode, int32_t, angleMode_)
    KAVO_TRACK_LINKED(ScaleXStart, ScaleXEnd, double, scaleXStart_)
    KAVO_TRACK_FIELD(ScaleXEnd, double, scaleXEnd_)
    KAVO_TRACK_LINKED(ScaleYStart, ScaleYEnd, double, scaleYStart_)
    KAVO_TRACK_FIELD(ScaleYEnd, double, scaleYEnd_)
    KAVO_TRACK_FIELD(ScaleXMode, int32_t, scaleXMode_)
    KAVO_TRACK_FIELD(ScaleYMode, int32_t, scaleYMode_)
    KAVO_TRACK_LINKED(AlphaStart, AlphaEnd, int32_t, alphaStart_)
    KAVO_TRACK_FIELD(AlphaEnd, int32_t, alphaEnd_)
    KAVO_TRACK_CLIP(clip_)

    TKavoObject* GetComponent() const override { return component_.Get(); }
    // Everything up to the vertical scale's mode; the kinds read what follows.
    void ReadFromStream(TStream& stream, std::string_view directory, int32_t version) override;
    // Inside the span: the frame at the tick, placed, zoomed, turned, faded and clipped, handed to
    // ApplyValues; outside it the component goes (not in control mode).
    bool ApplyAt(int32_t tick) override;

    // The turn at the tick in 1/256 of a turn.
    int32_t TweenAngle(int32_t tick) const;

protected:
    // The component, made in the film's scene when there is none.
    virtual TKavoObject* GetOrCreateComponent() { return nullptr; }
    virtual void ApplyValues(const TCustomFrame&, const TImageTrackValues&) {}
    // The frame shown at the tick, nullptr when the index is not a frame's.
    const TCustomFrame* FrameAt(int32_t tick) const;
    // Where the frame's origin meets the track's.
    TPoint FrameOffset(const TCustomFrame& frame) const;
    // The tile record's second clip block, which replaces the first.
    void ReadClip(TStream& stream) { clip_.Read(stream); }

    TTrackComponent component_;

private:
    TPoint origin_, startPos_, endPos_;
    int32_t moveModeX_ = 0, moveModeY_ = 0;
    int32_t angleStart_ = 0, angleEnd_ = 0, angleMode_ = 0;
    double scaleXStart_ = 1.0, scaleXEnd_ = 1.0, scaleYStart_ = 1.0, scaleYEnd_ = 1.0;
    int32_t scaleXMode_ = 0, scaleYMode_ = 0;
    int32_t alphaStart_ = 0, alphaEnd_ = 0;
    TTrackClip clip_;
};

// One frame of the image file.
class TImageFrame : public TCustomFrame {
public:
    TImageFrame(TCustomFrameList& owner, TVeskItemFrame& item) : TCustomFrame(owner), Item(&item) {}
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    TPoint GetOrigin() const override;
    // The delay in ticks, at least 1.
    int32_t GetDuration() const override;
    TCustomDIBX* GetSurface() const;
    TCustomDIBX* GetMask() const;
    int32_t GetTransparentColor() const;

    TVeskItemFrame* Item;
};

class TImageFrameList : public TCustomImageFrameList {
public:
    using TCustomImageFrameList::TCustomImageFrameList;
    // Lets go of the component's picture before the frames and the cache entry go.
    ~TImageFrameList() override;

    std::string GetFileName() const override { return fileName_; }
    std::array<uint32_t, 3> GetPropertySet() const override { return {0x39FE703F, 0x1FF80000, 0x00000072}; }
    // Loads the image through the cache: its frames, its size, and a loop of their durations. A picture
    // the cache cannot decode leaves the track without frames.
    void SetFileName(std::string_view name) override;
    int32_t GetWidth() const override { return imageWidth_; }
    int32_t GetHeight() const override { return imageHeight_; }
    void ClearFrames() override;
    void ReleaseComponent() override;
    void ReadFromStream(TStream& stream, std::string_view directory, int32_t version) override;
    void LoadResources() override;

protected:
    TKavoObject* GetOrCreateComponent() override;
    void ApplyValues(const TCustomFrame& frame, const TImageTrackValues& values) override;
    // Control mode: the control lets go of a picture of this track's frames.
    void ForgetControlPicture();

private:
    std::string fileName_;
    int32_t imageWidth_ = 0;
    int32_t imageHeight_ = 0;
    TVeskItem* cacheEntry_ = nullptr;
};

}  // namespace kavo
