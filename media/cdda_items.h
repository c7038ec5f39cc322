#pragma once
// CD tracks: a sound named "CD_" and a track number plays that track of the disc in the drive the CD
// manager chose. Only the current item uses the manager's player; without a drive, a disc or the track
// the item stays silent and says nothing.
#include <cstdint>
#include <string>
#include <string_view>

#include "media/media_item.h"

namespace kavo {

class TCddaManager;
namespace platform {
class TRegistry;
}

class TCddaItem : public TDMediaItem {
public:
    TCddaItem(TCddaManager& manager, std::string_view name);
    // The current item stops the player and closes the device.
    ~TCddaItem() override;

    // The number after "CD_"; -1 for text that is no number.
    int Track() const { return track_; }

    bool GetAutoRepeat() override { return autoRepeat_; }
    void SetAutoRepeat(bool value) override;
    int32_t GetVolume() override { return volume_; }
    // -5000 and below silence the line, 0 and above give the user's setting.
    void SetVolume(int32_t value) override;
    int32_t GetPosition() override;
    void SetPosition(int32_t ms) override;
    int32_t GetLength() override;
    bool IsEnd() override;
    bool IsPlaying() override;
    bool IsPaused() override { return paused_; }
    void Play() override;
    void Pause() override;

private:
    bool IsCurrent() const;
    bool IsOpen() const;
    // Makes this item the player's: its track alone in the play list.
    void SelectTrack();

    TCddaManager& cd_;
    std::string name_;
    int track_;
    int32_t pending_ = 0;  // seconds
    bool paused_ = false;
    int32_t volume_ = 0;
    int32_t length_ = 0;
    bool autoRepeat_ = false;
};

// "CDDrive" under "Software\" and the project's key: empty without a key or a value; one character
// gets ":" appended.
std::string ReadCDDriveSetting(const platform::TRegistry& registry, std::string_view projectKey);

}  // namespace kavo
