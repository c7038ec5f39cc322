#pragma once
// Ogg Vorbis and WAV sounds of the waveOut path: the library only decodes them into PCM (TOggStream),
// the Ogg manager's own mixer plays them.
#include <cstdint>
#include <memory>
#include <string_view>

#include "media/ogg_items.h"

namespace kavo {

class TWavBuffer;
class TWavOut;

class TOggWaveItem : public TCustomOggItem {
public:
    // Raises "%s:ファイルがありません" for a missing file and "サウンドデータが不正です" for data the
    // library cannot decode.
    TOggWaveItem(TMediaManager& manager, TWavOut& mixer, std::string_view fileName);
    ~TOggWaveItem() override;

    bool GetAutoRepeat() override;
    void SetAutoRepeat(bool value) override;
    // Loop start in ms, through the decoded format's bytes a second.
    int32_t GetRepeatPosition() override;
    void SetRepeatPosition(int32_t ms) override;
    int32_t GetVolume() override { return volume_; }
    // -5000 and below are silent, 0 full.
    void SetVolume(int32_t volume) override;
    int32_t GetPosition() override;
    void SetPosition(int32_t ms) override;
    int32_t GetLength() override;
    // A looping sound that finished starts again and is not at its end.
    bool IsEnd() override;
    bool IsPlaying() override;
    bool IsPaused() override { return paused_; }
    // While the manager is disabled, only remembered.
    void Play() override;
    void Pause() override;

    TWavBuffer* Source() const { return source_; }

private:
    double BytesPerSecond() const;
    // Between bytes of the decoded format and ms, rounded; 0 ms for a format of no bytes.
    int32_t MsOf(int64_t bytes) const;
    int64_t BytesOf(int32_t ms) const;

    TWavOut& mixer_;
    std::unique_ptr<TStream> stream_;
    std::unique_ptr<TOggStream> decoder_;
    TWavBuffer* source_ = nullptr;
    bool paused_ = false;
    int32_t volume_ = 0;
};

}  // namespace kavo
