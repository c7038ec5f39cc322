#pragma once
// The frames of picture files as components hold them, and the image components:
// TKavoImageData, one cached frame with an optional brightness-changed copy; TKavoImageList, the frames of
// one file with a current frame and a frame clock; TKavoCustomImages, an image surface stepping through
// the frames of an image list; TKavoImages, the script's image component (one list per state);
// TKavoImage, the plain image that film tracks drive.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "components/kavo_custom_image.h"
#include "script/parser.h"

namespace kavo {

class TCustomDIBX;
class TKavoCustomImages;
class TVeskItem;
class TVeskItemFrame;

// The extension of a source name with its dot, lower-cased; '.' is never the trail byte of a double-byte
// character. It picks how image components load a source (".vsk" frames, ".kmt" a film).
std::string LowerExtension(std::string_view name);

class TKavoImageData {
public:
    explicit TKavoImageData(TVeskItemFrame& frame) : frame_(frame) {}
    TKavoImageData(const TKavoImageData&) = delete;
    TKavoImageData& operator=(const TKavoImageData&) = delete;

    // The copy while the brightness offset is not 0, else the cached surface.
    TCustomDIBX* GetSurface() const;
    TCustomDIBX* GetMask() const;
    int32_t GetDelay() const;
    // The frame's transparent colour, -1 none.
    int32_t GetKeyColor() const;
    int32_t GetBrightness() const { return offset_; }
    // Each channel of the copy moves by |offset| (at most 255), up or down; the key colour moves with
    // the picture, so transparency survives. 0 shows the cached surface again and keeps the copy.
    void SetBrightness(int32_t offset);
    void ReleaseSurface() { copy_.reset(); }
    void RecreateSurface();

    // The frame on a map image: unscaled at the map's place when the sizes agree, else stretched over it.
    void DrawForMapImage(TKavoObject& map) const;
    // A rect of the frame at (x, y) with the label's opacity and flips.
    void DrawGlyph(TKavoObject& label, int32_t x, const TRect& sourceRect, int32_t y) const;
    // The frame repeated over rect, unzoomed and unmirrored, by the opacity ranges.
    void TileRect(TCustomDIBX& target, const TRect& rect, int32_t offsetX, int32_t offsetY,
                  int32_t alpha) const;

private:
    std::unique_ptr<TCustomDIBX> copy_;
    int32_t offset_ = 0;
    TVeskItemFrame& frame_;
};

class TKavoImageList {
public:
    TKavoImageList() = default;
    ~TKavoImageList();
    TKavoImageList(const TKavoImageList&) = delete;
    TKavoImageList& operator=(const TKavoImageList&) = delete;

    // Replaces the frames by those of the file from the image cache (under this list as owner) and
    // restarts at frame 0. A file the cache cannot read leaves the list empty.
    void LoadImage(std::string_view fileName, bool withMask);
    // Frees the frames and lets go of the cache entry; a component showing one of them drops it first.
    void Clear();
    int GetCount() const { return static_cast<int>(frames_.size()); }
    // nullptr outside the frames.
    TKavoImageData* GetFrame(int index) const;
    // Index, cut to the last frame; the countdown restarts with the frame's delay.
    void SetCurrent(int index);
    // One tick of the list's own frame clock; true when the frame changed.
    bool Animate();
    void ReleaseSurfaces();
    void RecreateSurfaces();
    // The component whose picture is a frame of this list, told when the list is cleared.
    void SetViewer(TKavoCustomImages* viewer) { viewer_ = viewer; }

    int32_t FrameIndex = 0;
    int32_t FrameCountdown = 0;

private:
    std::vector<std::unique_ptr<TKavoImageData>> frames_;
    TVeskItem* entry_ = nullptr;
    TKavoCustomImages* viewer_ = nullptr;
};

class TKavoCustomImages : public TKavoCustomImage {
public:
    explicit TKavoCustomImages(TKavoScene* owner);
    ~TKavoCustomImages() override;

    // The image list shown now, or nullptr.
    virtual TKavoImageList* GetCurrentImageList() const { return nullptr; }

    void SetVisible(bool value) override;
    bool GetPlaying() const override;
    int32_t GetBrightness() const override { return brightness_; }
    void SetBrightness(int32_t value) override;
    // With a motion: the film's frame shown and its length in frames; seeking moves the film's time.
    int32_t GetIndex() const override;
    void SetIndex(int32_t value) override;
    int32_t GetCount() const override;
    bool GetPaused() const override { return paused_; }
    void SetPaused(bool value) override;
    bool Update() override;
    void ReleaseSurfaces() override;
    void RecreateSurfaces() override;

    // The pause on the last frame of an animation is lengthened by its result, evaluated each time.
    TKavoParser& DelayExpression() { return delayExpression_; }
    int32_t FrameCountdown() const { return frameCountdown_; }
    // A list whose frame this component shows was cleared: nothing of it is shown any more.
    void ListCleared(const TKavoImageList& list);

protected:
    // Stops the lists from calling back into a component that is going away.
    void DetachList(TKavoImageList& list);
    // For a subclass that runs a frame clock of its own.
    void SetFrameCountdown(int32_t value) { frameCountdown_ = value; }
    // False: the component never becomes the viewer of a list it shows (many show one list, and the list
    // outlives none of them).
    void SetWatchesLists(bool value) { watchesLists_ = value; }

private:
    TKavoImageData* ShownFrame() const;

    int32_t frameCountdown_ = 0;
    int32_t index_ = -1;
    int32_t brightness_ = 0;
    bool paused_ = false;
    bool watchesLists_ = true;
    TKavoParser delayExpression_;
    const TKavoImageList* shownList_ = nullptr;
};

class TKavoImages : public TKavoCustomImages {
public:
    // A subclass with several looks (the button) keeps one list per state.
    explicit TKavoImages(TKavoScene* owner, int stateCount = 1);
    ~TKavoImages() override;

    virtual int32_t GetState() const { return 0; }
    virtual void SetState(int32_t) {}
    virtual int32_t GetStateCount() const { return static_cast<int32_t>(stateLists_.size()); }
    TKavoImageList* GetCurrentImageList() const override;
    TKavoImageList& StateList(int index) { return *stateLists_.at(static_cast<size_t>(index)); }
    const TKavoImageList& StateList(int index) const { return *stateLists_.at(static_cast<size_t>(index)); }

    uint8_t GetCompoType() const override { return LT_IMAGES; }
    bool GetAutoScrap() const override { return autoScrap_; }
    void SetAutoScrap(bool value) override { autoScrap_ = value; }
    std::string GetOnIdle() const override { return onIdle_; }
    void SetOnIdle(std::string_view value) override { onIdle_ = value; }
    std::string GetSource() const override { return source_; }
    // A layered image (".vsk") is loaded into list 0, a film (".kmt") is played on the component, any
    // other name loads nothing and sets the size to 0.
    void SetSource(std::string_view name) override;
    bool GetRepeat() const override { return repeat_; }
    void SetRepeat(bool value) override;
    std::string GetOnPlayEnd() const override { return onPlayEnd_; }
    void SetOnPlayEnd(std::string_view value) override { onPlayEnd_ = value; }
    void ReleaseSurfaces() override;
    void RecreateSurfaces() override;

private:
    std::vector<std::unique_ptr<TKavoImageList>> stateLists_;
    bool repeat_ = false;
    bool autoScrap_ = false;
    std::string source_;
    std::string onPlayEnd_;
    std::string onIdle_;
};

// What a film image track hands to its image for one frame.
struct TFilmImageFrame {
    TCustomDIBX* surface = nullptr;
    TCustomDIBX* mask = nullptr;
    int32_t transparentColor = -1;
    TRect clip;
    int32_t left = 0, top = 0, offsetX = 0, offsetY = 0;
    int32_t zoomX = 256, zoomY = 256;
    bool flipH = false, flipV = false;
    int32_t angle = 0, alpha = 255, priority = 0;
    TKavoControl* parent = nullptr;
};

class TKavoImage : public TKavoCustomImage {
public:
    explicit TKavoImage(TKavoScene* owner);

    std::string GetSource() const override { return source_; }
    void SetSource(std::string_view value) override;
    int32_t GetBrightness() const override { return brightness_; }
    // 0..255; below 255 the picture is darkened by 255 - Brightness.
    void SetBrightness(int32_t value) override;
    void RecreateSurfaces() override;

    // Copies frame 0 of the Source into the own surface and sizes the control by the zoom.
    void LoadSource();
    void ApplyFilmFrame(const TFilmImageFrame& frame);

private:
    std::string source_;
    int32_t brightness_ = 255;
    int32_t transparentColor_ = -1;
};

}  // namespace kavo
