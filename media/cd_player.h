#pragma once
// TCDP: plays audio CD tracks through a CD audio device (platform/cd_audio.h). It keeps the list of
// drives, opens one, plays the tracks of a play list one after another (each track by a play request
// of its own that ends one second before the track's whole-second length), notices a disc put in or
// taken out by a 200 ms poll, and moves through the play list when a play request ends. Times are
// TMSF: the track in the low byte, then minutes, seconds and frames (75 a second).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cd_audio.h"

namespace kavo {

enum class TCDPTimeMode { cdpTrackPast, cdpTrackLeft, cdpTotalPast, cdpTotalLeft, cdpNone };

constexpr uint32_t MakeTmsf(int track, int minutes, int seconds, int frames) {
    return (static_cast<uint32_t>(track) & 0xFF) | (static_cast<uint32_t>(minutes) & 0xFF) << 8 |
           (static_cast<uint32_t>(seconds) & 0xFF) << 16 | (static_cast<uint32_t>(frames) & 0xFF) << 24;
}
constexpr int TmsfTrack(uint32_t tmsf) {
    return static_cast<int>(tmsf & 0xFF);
}
constexpr int TmsfMinutes(uint32_t tmsf) {
    return static_cast<int>(tmsf >> 8 & 0xFF);
}
constexpr int TmsfSeconds(uint32_t tmsf) {
    return static_cast<int>(tmsf >> 16 & 0xFF);
}
constexpr int TmsfFrames(uint32_t tmsf) {
    return static_cast<int>(tmsf >> 24 & 0xFF);
}

// The end of a play request, as the device window received it.
constexpr int kNotifySuccessful = 1;
constexpr int kNotifySuperseded = 2;
constexpr int kNotifyAborted = 4;
constexpr int kNotifyFailure = 8;

class TCDP {
public:
    // Lists the drives of `audio`, which must outlive the player.
    explicit TCDP(platform::ICdAudio& audio);
    // Closes the device and drops the poll and the notices still queued.
    ~TCDP();
    TCDP(const TCDP&) = delete;
    TCDP& operator=(const TCDP&) = delete;

    bool IntroPlay = false;
    int32_t IntroTime = 10;
    bool RepeatPlay = false;
    int32_t Seconds = 3;
    std::string TimeFormat = "%.2d:%.2d";
    TCDPTimeMode TimeMode = TCDPTimeMode::cdpTrackPast;
    std::function<void()> OnCDInsert;
    std::function<void()> OnCDExit;
    std::function<void()> OnSongChange;
    std::function<void()> OnTime;

    // Track numbers as decimal text, in playing order; entries that are no decimal number are skipped.
    const std::vector<std::string>& PlayList() const { return playList_; }
    void SetPlayList(const std::vector<std::string>& list);
    int32_t NotifyAt() const { return notifyAt_; }
    // Re-arms OnTime.
    void SetNotifyAt(int32_t seconds);
    bool ShufflePlay() const { return shufflePlay_; }
    // Only with a device open; off with a disc ready resets the play list to every track.
    void SetShufflePlay(bool value);

    const std::vector<std::string>& Drives() const { return drives_; }
    bool IsOpen() const { return device_ != nullptr; }
    int CurrentTrack() const { return currentTrack_; }
    int PlayListIndex() const { return playListIndex_; }
    int DiscState() const { return discState_; }

    // Opens the drive of that index in the list and starts the poll; no device when it fails.
    void OpenDrive(int index);
    void Close();
    // 0 playing, 1 stopped, 3 seeking, 5 door open, 4 otherwise and without a device.
    int GetMode();
    int GetTrackCount();
    // Whole seconds; 0 without a device or for a track not on the disc.
    int32_t GetTrackLength(int track);
    // TMSF; 0 without a device or a disc.
    uint32_t GetPosition();
    int32_t GetTrackPositionSeconds();
    bool IsReady();
    // From a TMSF place (0: where the head is) to one second before the end of its track.
    void PlayFrom(uint32_t tmsf);
    void PlayListItem(int index);
    void PlayNext();
    void Play();
    void PlayTrackAt(int track, int32_t seconds);
    void SeekTo(uint32_t tmsf);
    void Rewind();
    void Stop();

    // The 200 ms poll and the end of a play request; the timer and the device's notices call them.
    void Poll();
    void Notify(int code);

private:
    // The track of a play-list entry, nothing for one that is no decimal number.
    std::optional<int> EntryTrack(int index) const;
    // The first entry from `index` on that names a track, -1 when none does.
    int NextEntry(int index) const;
    void SetCurrentTrack(int track);
    int32_t PositionInCurrentTrack();
    void ResetPlayList();

    platform::ICdAudio& audio_;
    std::vector<std::string> drives_;
    std::unique_ptr<platform::ICdDevice> device_;
    std::vector<std::string> playList_;
    bool shufflePlay_ = false;
    int32_t notifyAt_ = 0;
    bool notifyFired_ = false;
    int currentTrack_ = 1;
    int playListIndex_ = 0;
    int discState_ = 0;
    int pollCount_ = 0;
    bool busy_ = false;
    bool runContinues_ = false;
    uint64_t timer_ = 0;
};

}  // namespace kavo
