#pragma once
// Movies of the video manager on the movie-host path (the build's video setting on): each item carries
// a movie host. Shown over the panel, its picture is an overlay placed where the host covers the whole
// video mapped onto the panel; rendered into an image, the host captures every picture and the item
// hands the latest to the movie component, one at a time.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "graphics/dib_surface.h"
#include "graphics/geometry.h"
#include "media/video_items.h"

namespace kavo {

class TActiveMovie;
namespace platform {
class TLooseFile;
class TSoundOutput;
}  // namespace platform

class TWmVideoItem : public TVideoItem {
public:
    // Without a screen manager the item has no host: it answers 0 or false (IsEnd true) and does nothing.
    TWmVideoItem(TMediaManager& manager, bool renderIntoImage, std::string_view fileName,
                 platform::TSoundOutput& output, bool decodingThread = true);
    ~TWmVideoItem() override;

    bool GetAutoRepeat() override;
    void SetAutoRepeat(bool value) override;
    int32_t GetPan() override;
    void SetPan(int32_t pan) override;
    int32_t GetVolume() override;
    void SetVolume(int32_t volume) override;
    int32_t GetPosition() override;
    void SetPosition(int32_t ms) override;
    int32_t GetLength() override;
    bool IsEnd() override;
    bool IsPlaying() override;
    bool IsPaused() override;
    void Play() override;
    void Pause() override;
    int32_t GetSourceHeight() override;
    int32_t GetSourceWidth() override;
    bool GetVisible() override;
    void SetVisible(bool value) override;
    bool NeedPaint() override;
    void SetRect(const TRect& source, const TRect& dest) override;
    const KavoFrame* GetDC() override;
    void ReleaseFrame() override;
    bool GetOverlay(TScreenOverlay& overlay) override;

    TActiveMovie* Movie() const { return movie_.get(); }
    bool Opened() const { return opened_; }
    // The host's place on the panel.
    void UpdateBounds();
    void OpenStateChanged(int32_t oldState, int32_t newState);
    void CaptureCompleted(const TDIBSurface& bitmap, int32_t destination, bool success);

private:
    int32_t PlayState();

    // The movie's file as the walk opened it, held while the host may open the path it was given.
    std::unique_ptr<platform::TLooseFile> file_;
    std::unique_ptr<TActiveMovie> movie_;
    bool renderIntoImage_ = false;
    bool opened_ = false;
    TRect source_{};
    TRect dest_{};
    int32_t pendingAction_ = 6;
    // The captured picture as 32-bit rows, top-down, for the movie component.
    std::vector<uint8_t> frame_;
    KavoFrame frameView_{};
    bool frameWaiting_ = false;
    bool painted_ = false;
    // The overlay's picture.
    std::vector<uint8_t> overlay_;
    int32_t overlayWidth_ = 0, overlayHeight_ = 0;
    uint32_t overlaySerial_ = 0;
};

}  // namespace kavo
