/*
 * Presents CD tracks as media items that share one player. An item reads its track number from its
 * name and becomes the manager's current item in SelectTrack, which opens the drive on demand and
 * cuts the play list down to that track. From then on its calls reach the player; an item that
 * isn't current just stores position, repeat and volume. The manager owns the player, picks the
 * drive and scales the mixer line, whose levels it saves once a drive is found and puts back on
 * destruction.
 */
#include "media/cdda_items.h"

#include <algorithm>
#include <charconv>

#include "files/sjis_case.h"
#include "media/cd_player.h"
#include "media/media_managers.h"
#include "platform/cd_audio.h"
#include "platform/registry.h"

namespace kavo {
namespace {

// Skips three characters and an optional plus sign: "abc12" and "abc+12" give 12, "abc" and
// "abc1x" give -1. A minus sign is read as well, so callers test for less than 1, not for -1.
int TrackOf(std::string_view name) {
    const std::string_view text = name.substr(std::min<size_t>(3, name.size()));
    int track = 0;
    const char* begin = text.data() + (text.starts_with('+') ? 1 : 0);
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), track);
    return error == std::errc() && end == text.data() + text.size() ? track : -1;
}

}  // namespace

std::string ReadCDDriveSetting(const platform::TRegistry& registry, std::string_view projectKey) {
    if (projectKey.empty()) return {};
    std::string value = registry.ReadString("Software\\" + std::string(projectKey), "CDDrive").value_or("");
    // D becomes D:, longer text stays as stored, and a missing value comes back empty.
    if (value.size() == 1) value += ':';
    return value;
}

TCddaItem::TCddaItem(TCddaManager& manager, std::string_view name)
    : TDMediaItem(manager), cd_(manager), name_(name), track_(TrackOf(name)) {}

// Only the current item touches the player, so deleting another one doesn't interrupt playback.
// Clearing the current item keeps the manager from holding a dead pointer.
TCddaItem::~TCddaItem() {
    if (cd_.Current() != this) return;
    if (TCDP* player = cd_.GetPlayer()) {
        const int mode = player->GetMode();
        if (mode == 0 || mode == 2) player->Stop();
        player->Close();
    }
    cd_.SetCurrent(nullptr);
}

bool TCddaItem::IsCurrent() const {
    return cd_.GetPlayer() != nullptr && cd_.Current() == this;
}

bool TCddaItem::IsOpen() const {
    return cd_.GetPlayer() != nullptr && cd_.GetPlayer()->IsOpen();
}

// Needs an existing player, which Play checks first. Success shows in the state left behind: the
// item is current and the drive is open.
void TCddaItem::SelectTrack() {
    // Track 0 would play wherever the head stands, another track.
    if (track_ < 1) return;
    TCDP& player = *cd_.GetPlayer();
    const int mode = player.GetMode();
    if (mode == 0 || mode == 2) player.Stop();
    cd_.SetCurrent(this);
    if (!player.IsOpen()) {
        if (player.Drives().empty()) return;
        cd_.OpenDrive();
        if (!player.IsOpen()) return;
    }
    // On a disc of 10 tracks, item 11 gives up being current, and Play tests for that next.
    if (player.GetTrackCount() < track_) {
        cd_.SetCurrent(nullptr);
        return;
    }
    player.RepeatPlay = autoRepeat_;
    // With a single entry, RepeatPlay repeats this track alone.
    player.SetPlayList({std::to_string(track_)});
    length_ = player.GetTrackLength(track_) * 1000;
}

void TCddaItem::Play() {
    // While the manager is disabled, the request is only noted for the resume.
    if (!Manager().Enabled()) {
        SetPlayOnResume(true);
        paused_ = false;
        return;
    }
    TCDP* player = cd_.GetPlayer();
    if (player == nullptr) {
        paused_ = false;
        return;
    }
    if (!IsCurrent()) SelectTrack();
    // An item that did not become current would play the play list of the one before.
    if (!player->IsOpen() || !IsCurrent()) return;
    player->PlayListItem(0);
    // Replaces the request just made with one at the stored second; PlayListItem is still needed
    // to set the player's list index.
    if (pending_ > 0) player->PlayTrackAt(track_, pending_);
    // The volume may have been stored before the item was current, when it couldn't reach the
    // line.
    SetVolume(GetVolume());
    paused_ = false;
}

void TCddaItem::Pause() {
    if (IsCurrent() && cd_.GetPlayer()->GetMode() == 0) {
        // Resuming goes back one second: paused at 42, Play starts again at 41. The device is
        // stopped, not paused, so this value is what holds the place.
        pending_ = std::max(0, cd_.GetPlayer()->GetTrackPositionSeconds() - 1);
        cd_.GetPlayer()->Stop();
    }
    paused_ = true;
}

bool TCddaItem::IsPlaying() {
    return IsCurrent() && cd_.GetPlayer()->GetMode() == 0;
}

// Pause stops the device too, so paused_ is what separates a pause from a finished track.
bool TCddaItem::IsEnd() {
    return IsCurrent() && !paused_ && cd_.GetPlayer()->GetMode() == 1;
}

// May open the drive without making the item current. A length of 0 is not kept as an answer, so
// the next call tries again.
int32_t TCddaItem::GetLength() {
    if (length_ != 0) return length_;
    TCDP* player = cd_.GetPlayer();
    if (track_ < 1 || player == nullptr) return 0;
    if (!player->IsOpen()) {
        if (player->Drives().empty()) return 0;
        cd_.OpenDrive();
        if (!player->IsOpen()) return 0;
    }
    if (track_ <= player->GetTrackCount()) length_ = player->GetTrackLength(track_) * 1000;
    return length_;
}

int32_t TCddaItem::GetPosition() {
    return IsCurrent() && IsOpen() ? cd_.GetPlayer()->GetTrackPositionSeconds() * 1000 : 0;
}

// Cuts to whole seconds, 2999 ms giving 2, and raises negative values to 0. On the current item
// this starts playing at once, unless it is paused; otherwise the second waits for Play.
void TCddaItem::SetPosition(int32_t ms) {
    const int32_t seconds = std::max(0, ms / 1000);
    if (IsCurrent() && IsOpen() && !paused_)
        cd_.GetPlayer()->PlayTrackAt(track_, seconds);
    else
        pending_ = seconds;
}

void TCddaItem::SetAutoRepeat(bool value) {
    autoRepeat_ = value;
    if (IsCurrent() && IsOpen()) cd_.GetPlayer()->RepeatPlay = value;
}

void TCddaItem::SetVolume(int32_t value) {
    volume_ = value;
    if (IsCurrent() && IsOpen()) cd_.ApplyVolume(value);
}

// The manager.

TCddaManager::TCddaManager(platform::ICdAudio& audio, std::function<std::string()> driveSetting)
    : audio_(audio), driveSetting_(std::move(driveSetting)), player_(std::make_unique<TCDP>(audio)) {
    player_->TimeMode = TCDPTimeMode::cdpTrackPast;
    player_->OnCDInsert = [this] { CDInserted(); };
}

TCddaManager::~TCddaManager() {
    RestoreMixerVolume();
    if (player_->IsOpen()) player_->Close();
    // The items find no player and so leave the device alone.
    player_.reset();
    // Cleared before the items go, so their destructors return at the first test.
    current_ = nullptr;
    Clear();
}

TDMediaItem* TCddaManager::CreateItem(std::string_view fileName) {
    return &Append(std::make_unique<TCddaItem>(*this, fileName));
}

// The player has just listed the whole disc; without this, playback would run on past the current
// item's track.
void TCddaManager::CDInserted() {
    if (current_ != nullptr) player_->SetPlayList({std::to_string(current_->Track())});
}

void TCddaManager::OpenDrive() {
    if (player_->IsOpen()) return;
    // A drive found earlier is reopened without saving the mixer again, since the line may by now
    // hold a level set by ApplyVolume.
    if (driveIndex_ >= 0) {
        player_->OpenDrive(driveIndex_);
        return;
    }
    if (driveIndex_ == -2) return;
    // Marks the search as done before it starts; if no drive has tracks, later calls return at
    // once instead of probing them all again.
    driveIndex_ = -2;
    const std::vector<std::string>& drives = player_->Drives();
    const std::string setting = driveSetting_ ? driveSetting_() : std::string();
    int wanted = -1;
    for (size_t i = 0; i < drives.size() && !setting.empty() && wanted < 0; ++i)
        if (SameTextCp932(drives[i], setting)) wanted = static_cast<int>(i);
    for (int i = 0; i < static_cast<int>(drives.size()); ++i) {
        // A drive that matches the setting is the sole candidate, even when it has no disc. With
        // no match, the first drive with tracks is taken.
        if (wanted >= 0 && i != wanted) continue;
        player_->OpenDrive(i);
        if (player_->GetTrackCount() > 0) {
            driveIndex_ = i;
            break;
        }
        if (player_->IsOpen()) player_->Close();
    }
    if (driveIndex_ < 0 || !audio_.HasLine()) return;
    lineKnown_ = true;
    SaveMixerVolume();
}

void TCddaManager::SaveMixerVolume() {
    if (!lineKnown_) return;
    const platform::TCdLineVolume line = audio_.LineVolume();
    savedLeft_ = line.left;
    savedRight_ = line.right;
    savedMute_ = line.mute;
}

void TCddaManager::RestoreMixerVolume() {
    if (lineKnown_) audio_.SetLineVolume({savedLeft_, savedRight_, savedMute_});
}

// Scales the saved levels, not the present ones, so repeated calls don't add up: -2500 gives a
// share of 2500, and a saved 40000 becomes 20000. -5000 and below give 0.
void TCddaManager::ApplyVolume(int32_t volume) {
    if (!lineKnown_) return;
    // Above 0 would drive the line past the user's setting (and past its range).
    const int64_t share = std::clamp(volume, -5000, 0) + 5000;
    audio_.SetLineVolume({static_cast<uint32_t>(share * savedLeft_ / 5000),
                          static_cast<uint32_t>(share * savedRight_ / 5000), savedMute_});
}

}  // namespace kavo
