#pragma once
// MIDI songs (".mid", and ".sgt", which holds no MIDI file and so plays nothing and ends at once). Each
// is a TMidiItem of the MIDI manager, whose one sequencer holds only the current item's song; the item's
// volume is controller 7 on every channel, as a percentage.
#include <cstdint>
#include <string>
#include <string_view>

#include "files/stream.h"
#include "media/media_item.h"

namespace kavo {

class TMidiManager;

class TMidiItem : public TDMediaItem {
public:
    TMidiItem(TMidiManager& manager, std::string_view fileName);
    // The current item stops the song and closes the device.
    ~TMidiItem() override;

    // The sequencer's, while current.
    bool GetAutoRepeat() override;
    void SetAutoRepeat(bool value) override;
    int32_t GetVolume() override { return volume_; }
    // Hundredths of a decibel: -10000 is 0 %, 0 is 100 %.
    void SetVolume(int32_t value) override;
    int32_t GetPosition() override;
    void SetPosition(int32_t ms) override;
    // Read once, by a parser of its own. Raises "%s:ファイルがありません" for a missing file.
    int32_t GetLength() override;
    bool IsEnd() override;
    bool IsPlaying() override;
    bool IsPaused() override { return paused_; }
    // Loads the song into the sequencer when another's is there, opens the device, and plays from the
    // pending position. Raises "%s:ファイルがありません" for a missing file.
    void Play() override;
    void Pause() override;

private:
    bool IsCurrent() const;
    void LoadIntoPlayer();

    TMidiManager& midi_;
    std::string fileName_;
    int32_t pending_ = 0;
    bool paused_ = false;
    int32_t volume_ = 0;
    int32_t length_ = 0;
};

// The whole file in memory, found as OpenSoundSource finds it.
TByteBuffer ReadMidiFile(std::string_view fileName);

}  // namespace kavo
