#pragma once
// Movies of the video manager. A TDsVideoItem is played by the media library: shown as an overlay that
// the screen manager lays over the panel, or rendered into pictures that the movie component copies
// into its own surface.
#include <cstdint>
#include <memory>
#include <string_view>

#include "graphics/geometry.h"
#include "media/media_item.h"
#include "platform/media_library/kavo_api.h"

namespace kavo {

class TStream;
struct TScreenOverlay;

class TVideoItem : public TDMediaItem {
public:
    using TDMediaItem::TDMediaItem;

    // The base answers 0 or false and ignores the rest.
    virtual int32_t GetSourceHeight() { return 0; }
    virtual int32_t GetSourceWidth() { return 0; }
    // The overlay shown or hidden.
    virtual bool GetVisible() { return false; }
    virtual void SetVisible(bool) {}
    // A new picture is ready for GetDC.
    virtual bool NeedPaint() { return false; }
    // The part of the picture shown (picture pixels) and its place (panel pixels) of the overlay.
    virtual void SetRect(const TRect&, const TRect&) {}
    // The picture due now; unchanged until the next GetDC or the item's end. nullptr when none.
    virtual const KavoFrame* GetDC() { return nullptr; }
    virtual void ReleaseFrame() {}
    // The overlay to lay over the panel now; false when hidden or without a picture.
    virtual bool GetOverlay(TScreenOverlay&) { return false; }
};

class TDsVideoItem : public TVideoItem {
public:
    // A real file name the file manager handed out (a disk path) is read through the walk that checks
    // it; a Windows Media movie (".wmv", ".asf" or no extension) from its real file, extracted when
    // archived; any other through the file system's stream. Raises "%s:ファイルがありません" for a
    // missing file and "サウンドデータが不正です" for a movie the library cannot play or a stream over
    // 2 GiB.
    TDsVideoItem(TMediaManager& manager, bool renderIntoImage, std::string_view fileName);
    // The library lets go of the stream before it is freed.
    ~TDsVideoItem() override;

    bool GetAutoRepeat() override;
    void SetAutoRepeat(bool value) override;
    int32_t GetPan() override;
    int32_t GetVolume() override;
    void SetPan(int32_t pan) override;
    void SetVolume(int32_t volume) override;
    int32_t GetPosition() override;
    // Passed on unchanged; the library clamps it.
    void SetPosition(int32_t ms) override;
    int32_t GetLength() override;
    // For as long as the movie stands at its end.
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
    bool GetOverlay(TScreenOverlay& overlay) override;

    kavo_handle Handle() const { return handle_; }
    // What the library was given as the movie's path.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::unique_ptr<TStream> source_;
    kavo_handle handle_ = 0;
};

}  // namespace kavo
