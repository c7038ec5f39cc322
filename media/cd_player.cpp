/*
 * Plays the tracks of a text play list on one CD device, a play request per entry. PlayFrom issues
 * the request; its end is posted to Notify, which starts the next entry, repeats the list or
 * rewinds. Meanwhile a 200 ms timer runs Poll, which watches for a disc, refills the list when one
 * arrives, follows the head into the next track and raises the time event. Both paths move
 * playListIndex_ and currentTrack_, so the two must be kept in step. OpenDrive has to succeed
 * before a play request has any effect.
 */
#include "media/cd_player.h"

#include <charconv>

#include "platform/posted_calls.h"

namespace kavo {
namespace {

using platform::kCdSectorsPerSecond;

int CodeOf(platform::TCdNotice notice) {
    switch (notice) {
        case platform::TCdNotice::Successful:
            return kNotifySuccessful;
        case platform::TCdNotice::Superseded:
            return kNotifySuperseded;
        case platform::TCdNotice::Aborted:
            return kNotifyAborted;
        case platform::TCdNotice::Failure:
            break;
    }
    return kNotifyFailure;
}

// The sector counts from the start of the track, not of the disc: 1 min 2 s 10 frames gives 62 *
// 75 + 10 = 4660.
platform::TCdPlace PlaceOf(uint32_t tmsf) {
    return {TmsfTrack(tmsf),
            (TmsfMinutes(tmsf) * 60 + TmsfSeconds(tmsf)) * kCdSectorsPerSecond + TmsfFrames(tmsf)};
}

}  // namespace

TCDP::TCDP(platform::ICdAudio& audio) : audio_(audio), drives_(audio.Drives()) {}

TCDP::~TCDP() {
    Close();
    // Queued calls capture this, so they must go before the object does. Cancelling after Close
    // also catches a notice posted while the device shuts down.
    platform::PostedCalls().Cancel(this);
}

void TCDP::SetPlayList(const std::vector<std::string>& list) {
    if (&list != &playList_) playList_ = list;
}

// 0 turns the event off, because Poll skips it. Any other value gives one OnTime per call of this
// method.
void TCDP::SetNotifyAt(int32_t seconds) {
    notifyAt_ = seconds;
    notifyFired_ = false;
}

void TCDP::SetShufflePlay(bool value) {
    if (!device_) return;
    shufflePlay_ = value;
    if (!value && IsReady()) ResetPlayList();
}

void TCDP::ResetPlayList() {
    playList_.clear();
    const int count = GetTrackCount();
    for (int track = 1; track <= count; ++track)
        playList_.push_back(std::to_string(track));
}

// The whole text must be a number: "07" gives 7, while "7a", " 7" and "+7" give nothing. An index
// outside the list gives nothing too, so callers may probe the entry after the last.
std::optional<int> TCDP::EntryTrack(int index) const {
    if (index < 0 || index >= static_cast<int>(playList_.size())) return std::nullopt;
    const std::string& text = playList_[static_cast<size_t>(index)];
    int track = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), track);
    // Track 0 would stand for "where the head is" and a number past 255 would wrap into another track.
    if (error != std::errc() || end != text.data() + text.size() || track < 1 || track > 255)
        return std::nullopt;
    return track;
}

int TCDP::NextEntry(int index) const {
    for (int i = std::max(index, 0); i < static_cast<int>(playList_.size()); ++i)
        if (EntryTrack(i)) return i;
    return -1;
}

void TCDP::SetCurrentTrack(int track) {
    if (track == currentTrack_) return;
    // Stored before the event, so a handler that reads CurrentTrack gets the new track.
    currentTrack_ = track;
    if (OnSongChange) OnSongChange();
}

void TCDP::OpenDrive(int index) {
    // Comes before the range check, so an index outside the list still closes the open drive.
    if (device_) Close();
    if (index < 0 || index >= static_cast<int>(drives_.size())) return;
    device_ = audio_.Open(drives_[static_cast<size_t>(index)]);
    if (device_) timer_ = platform::PostedCalls().SetTimer(this, 200, [this] { Poll(); });
}

// Play list, index and discState_ survive, and a reopened drive goes on from them. Zeroing timer_
// lets a second Close pass without killing a timer twice.
void TCDP::Close() {
    device_.reset();
    if (timer_ != 0) platform::PostedCalls().KillTimer(timer_);
    timer_ = 0;
}

int TCDP::GetMode() {
    if (!device_) return 4;
    switch (device_->Mode()) {
        case platform::TCdMode::Stopped:
            return 1;
        case platform::TCdMode::Playing:
            return 0;
        case platform::TCdMode::Seeking:
            return 3;
        case platform::TCdMode::DoorOpen:
            return 5;
        case platform::TCdMode::NotReady:
        // Paused shares 4 with a drive that is not ready and with no device, so callers can't tell
        // these apart.
        case platform::TCdMode::Paused:
            break;
    }
    return 4;
}

int TCDP::GetTrackCount() {
    return device_ ? device_->TrackCount() : 0;
}

int32_t TCDP::GetTrackLength(int track) {
    if (!device_) return 0;
    return device_->TrackSectors(track).value_or(0) / kCdSectorsPerSecond;
}

uint32_t TCDP::GetPosition() {
    if (!device_) return 0;
    const std::optional<platform::TCdPlace> place = device_->Position();
    if (!place) return 0;
    const int32_t seconds = place->sector / kCdSectorsPerSecond;
    // A TMSF byte holds at most 255; without the cap, minute 256 would wrap to 0.
    return MakeTmsf(place->track, std::min(seconds / 60, 255), seconds % 60,
                    place->sector % kCdSectorsPerSecond);
}

int32_t TCDP::GetTrackPositionSeconds() {
    const uint32_t position = GetPosition();
    return TmsfMinutes(position) * 60 + TmsfSeconds(position);
}

bool TCDP::IsReady() {
    return device_ && device_->Ready();
}

void TCDP::PlayFrom(uint32_t tmsf) {
    if (!device_) return;
    if (tmsf == 0) tmsf = GetPosition();
    SetCurrentTrack(TmsfTrack(tmsf));
    runContinues_ = false;
    // Finds the end of the run of consecutive track numbers: with 3, 4, 5, 9 at index 0, last
    // stops at 2. A missing or unreadable entry equals no number and ends the run. Poll reads the
    // flag to take a head in the next track as progress through the list.
    if (EntryTrack(playListIndex_)) {
        int last = playListIndex_;
        while (EntryTrack(last + 1) == *EntryTrack(last) + 1)
            ++last;
        runContinues_ = *EntryTrack(last) != currentTrack_;
    }
    // A play ends one second before the track's whole-second length; a track shorter than a second
    // plays to its end.
    const int32_t length = GetTrackLength(currentTrack_);
    // A track of 15037 sectors has 200 whole seconds, so the play ends at 199 * 75 = 14925.
    const platform::TCdPlace to{currentTrack_, length >= 1
                                                   ? (length - 1) * kCdSectorsPerSecond
                                                   : device_->TrackSectors(currentTrack_).value_or(0)};
    device_->Play(PlaceOf(tmsf), to, [this](platform::TCdNotice notice) {
        // Posted, not called directly, so that Notify doesn't start the next request from inside
        // the device's callback.
        platform::PostedCalls().Post(this, [this, code = CodeOf(notice)] { Notify(code); });
    });
}

void TCDP::PlayListItem(int index) {
    if (index < 0 || index >= static_cast<int>(playList_.size())) return;
    const int entry = NextEntry(index);
    if (entry < 0) return;
    // Set before PlayFrom, which looks for a run starting at this index.
    playListIndex_ = entry;
    PlayFrom(MakeTmsf(*EntryTrack(entry), 0, 0, 0));
}

void TCDP::PlayNext() {
    const int entry = NextEntry(playListIndex_ + 1);
    if (entry >= 0) PlayListItem(entry);
}

void TCDP::Play() {
    PlayFrom(MakeTmsf(currentTrack_, 0, 0, 0));
}

void TCDP::PlayTrackAt(int track, int32_t seconds) {
    if (device_) PlayFrom(MakeTmsf(track, seconds / 60, seconds % 60, 0));
}

void TCDP::SeekTo(uint32_t tmsf) {
    if (!device_) return;
    SetCurrentTrack(TmsfTrack(tmsf));
    device_->Seek(PlaceOf(tmsf));
}

// Only seeks; a caller that wants sound calls Play afterwards, which starts the track selected
// here.
void TCDP::Rewind() {
    if (playList_.empty()) return;
    playListIndex_ = 0;
    const int entry = NextEntry(0);
    if (entry < 0) return;
    playListIndex_ = entry;
    SeekTo(MakeTmsf(*EntryTrack(entry), 0, 0, 0));
}

void TCDP::Stop() {
    if (device_) device_->Stop();
}

// An unreadable position has track 0, which lies before any real track and so counts as nothing
// played.
int32_t TCDP::PositionInCurrentTrack() {
    const uint32_t position = GetPosition();
    if (TmsfTrack(position) == currentTrack_) return TmsfMinutes(position) * 60 + TmsfSeconds(position);
    if (TmsfTrack(position) < currentTrack_) return 0;
    // The head is past the current track: all of it has been played.
    return GetTrackLength(currentTrack_);
}

void TCDP::Poll() {
    if (busy_ || !device_) return;
    busy_ = true;
    // Clears busy_ on the early returns too; a flag left set would stop all later polls.
    struct TClear {
        bool& flag;
        ~TClear() { flag = false; }
    } clear{busy_};
    if (discState_ == 1 && !IsReady()) {
        discState_ = 0;
        playList_.clear();
        if (OnCDExit) OnCDExit();
    }
    if (discState_ == 0) {
        currentTrack_ = 1;
        // A disc is looked for on every sixth poll, about 1.2 seconds apart.
        if (++pollCount_ > 5) {
            pollCount_ = 0;
            if (!IsReady()) return;
            discState_ = 1;
            playListIndex_ = 0;
            // Filled before OnCDInsert, so the handler can replace the list with its own.
            ResetPlayList();
            if (OnCDInsert) OnCDInsert();
        }
    }
    // device_ is tested again because a handler above may have closed it.
    if (discState_ == 0 || !device_ || GetMode() != 0) return;
    const int track = TmsfTrack(GetPosition());
    if (runContinues_ && track != currentTrack_ && EntryTrack(playListIndex_ + 1) == currentTrack_ + 1) {
        ++playListIndex_;
        currentTrack_ = track;
        if (OnSongChange) OnSongChange();
    }
    // Running past the intro time counts as a normal end: with 10, the first whole second to
    // trigger it is 11.
    if (IntroPlay && PositionInCurrentTrack() > IntroTime)
        platform::PostedCalls().Post(this, [this] { Notify(kNotifySuccessful); });
    if (notifyAt_ != 0 && !notifyFired_ && PositionInCurrentTrack() >= notifyAt_) {
        // Set before the call, so a handler can re-arm the event with SetNotifyAt.
        notifyFired_ = true;
        if (OnTime) OnTime();
    }
}

// Superseded, aborted and failed requests leave the list where it is; otherwise replacing a
// request would skip an entry. After the last entry the head returns to the first, and plays on
// only with RepeatPlay.
void TCDP::Notify(int code) {
    if (code != kNotifySuccessful) return;
    if (NextEntry(playListIndex_ + 1) >= 0) {
        PlayNext();
    } else if (RepeatPlay) {
        Rewind();
        Play();
    } else {
        Rewind();
    }
}

}  // namespace kavo
