#pragma once
// One movie item: its sound is a voice of the mixer (silence where the movie has none), and its pictures
// follow that voice's position. The decoding thread (or Update) decodes a few pictures ahead of the
// position and converts them to 32-bit rows; the player takes the picture due now, either through
// GetFrame (render into an image) or as an overlay. Pictures and sound read the source each through a
// demuxer of their own.
//
// Locks: the picture decoder is guarded by the movie's own decoder mutex; the queue of converted
// pictures, the picture handed out and the overlay's place by the picture mutex. Lock order: decoder
// mutex, then picture mutex, then the mixer's.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/av_decoder/av_source.h"
#include "platform/av_decoder/av_video_decoder.h"
#include "platform/media_library/kavo_api.h"
#include "platform/media_library/voice.h"

namespace kavo::medialib {

class TMovie {
public:
    // Raises av::EAvError when the source holds no movie we can play.
    TMovie(std::mutex& mix_mutex, std::shared_ptr<av::IAvSource> source, bool render_into_image);
    ~TMovie();
    TMovie(const TMovie&) = delete;
    TMovie& operator=(const TMovie&) = delete;

    // Plays, pauses, seeks and repeats the movie.
    const std::shared_ptr<TVoice>& Voice() const { return voice_; }
    int32_t SourceWidth() const { return width_; }
    int32_t SourceHeight() const { return height_; }
    bool RendersIntoImage() const { return render_into_image_; }

    // Decodes pictures ahead of the voice's position; on the decoding thread or in Update.
    void Fill();
    // Frees the picture decoder: when it returns, the pictures no longer read the source (the voice is
    // closed on its own).
    void Close();

    // Rendering into an image: a picture newer than the one handed out is due.
    bool NeedPaint();
    // Rendering into an image: the picture due now, unchanged until the next call; null before the first.
    const KavoFrame* GetFrame();
    bool Visible();
    void SetVisible(bool visible);
    void SetRect(const KavoRect* source, const KavoRect* dest);
    // An overlay that is visible and placed: the picture due now with its place.
    bool GetOverlay(KavoOverlay& overlay);

private:
    struct TPicture {
        std::vector<uint8_t> pixels;
        int32_t width = 0;
        int32_t height = 0;
        int32_t pitch = 0;
        int64_t ms = 0;
        uint32_t timeline = 0;
        uint32_t serial = 0;
    };

    // The picture mutex held: the front of the queue is due; the newest due picture becomes the one
    // handed out.
    bool FrontDueLocked(int32_t clock, uint32_t timeline) const;
    bool TakeDueLocked();
    void RecycleLocked(std::unique_ptr<TPicture> picture);
    std::unique_ptr<TPicture> SparePicture();

    std::shared_ptr<TVoice> voice_;
    const bool render_into_image_;
    int32_t width_ = 0;
    int32_t height_ = 0;

    // Decoder side.
    std::mutex decoder_mutex_;
    std::unique_ptr<av::TAvVideoDecoder> pictures_;
    uint32_t timeline_ = 0;
    int64_t skip_before_ = 0;
    bool pictures_ended_ = false;

    // Picture side.
    std::mutex picture_mutex_;
    std::deque<std::unique_ptr<TPicture>> queue_;
    std::vector<std::unique_ptr<TPicture>> spare_;
    std::unique_ptr<TPicture> shown_;
    KavoFrame frame_{};
    uint32_t serial_ = 0;
    bool visible_ = false;
    KavoRect source_rect_{};
    KavoRect dest_rect_{};
};

}  // namespace kavo::medialib
