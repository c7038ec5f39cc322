/*
 * Lets many song items share one sequencer by having the manager record which item's song is
 * loaded. An item's Play claims the sequencer, loading its file first if another's song is there,
 * then opens the selected device, starts from the stored position and applies its own volume.
 * Calls on an item that is not current touch only its own fields, and Play picks up the stored
 * position and volume later. Changing the device during a song closes the old output and restarts
 * on the new one.
 */
#include "media/midi_items.h"

#include <algorithm>

#include "media/media_managers.h"
#include "media/midi_player.h"
#include "media/ogg_items.h"
#include "platform/midi_out.h"
#include "platform/sound_output.h"
#include "files/sjis_case.h"
#include "platform/text_encoding.h"

namespace kavo {

TByteBuffer ReadMidiFile(std::string_view fileName) {
    const auto source = OpenSoundSource(fileName);
    TByteBuffer bytes(static_cast<size_t>(source->GetSize()));
    source->SetPosition(0);
    source->ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return bytes;
}

TMidiItem::TMidiItem(TMidiManager& manager, std::string_view fileName)
    : TDMediaItem(manager), midi_(manager), fileName_(fileName) {}

TMidiItem::~TMidiItem() {
    if (midi_.Current() != this) return;
    if (TMidiPlayV* player = midi_.GetPlayer()) {
        if (player->IsPlaying()) player->Stop();
        player->Close();
    }
    midi_.SetCurrent(nullptr);
}

bool TMidiItem::IsCurrent() const {
    return midi_.GetPlayer() != nullptr && midi_.Current() == this;
}

void TMidiItem::LoadIntoPlayer() {
    // Read before anything is stopped: a missing file raises here and leaves the song before
    // loaded, playing and current.
    TMemoryStream song(ReadMidiFile(fileName_));
    TMidiPlayV& player = *midi_.GetPlayer();
    if (player.IsPlaying()) player.Stop();
    // An empty file loads as an empty song, so that it plays nothing rather than the song before.
    midi_.SetCurrent(this);
    // A repeat asked of the song before is that song's, not this one's.
    player.SetAutoRepeat(false);
    player.LoadFromStream(song);
    length_ = player.SongLength();
}

void TMidiItem::Play() {
    if (!Manager().Enabled()) {
        SetPlayOnResume(true);
    } else if (TMidiPlayV* player = midi_.GetPlayer()) {
        if (!IsCurrent()) LoadIntoPlayer();
        // Index 0 of the name list is the mapper, which the sequencer opens as -1, so list index 3
        // opens device 2.
        if (!player->IsOpen()) player->Open(midi_.SelectedDevice() - 1);
        player->SendMasterVolume();
        midi_.SetCurrent(this);
        player->Play(0, pending_, -1);
        // The percentages live in the sequencer and still hold those of the item before, so this
        // item's are set again. As the timer is on by now, controller 7 is also sent at once.
        SetVolume(GetVolume());
    }
    paused_ = false;
}

void TMidiItem::Pause() {
    if (IsCurrent()) {
        pending_ = static_cast<int32_t>(std::min<int64_t>(midi_.GetPlayer()->SongPosition(), INT32_MAX));
        midi_.GetPlayer()->Stop();
    }
    paused_ = true;
}

bool TMidiItem::IsPlaying() {
    return IsCurrent() && midi_.GetPlayer()->IsPlaying();
}

bool TMidiItem::IsEnd() {
    return IsCurrent() && midi_.GetPlayer()->IsEnd();
}

int32_t TMidiItem::GetLength() {
    // 0 stands for not yet known, so a song without length is read again on each call. The
    // separate parser leaves the sequencer's song alone.
    if (length_ == 0) {
        TMemoryStream song(ReadMidiFile(fileName_));
        if (song.GetSize() > 0) {
            TMidiV parser;
            parser.LoadFromStream(song);
            length_ = parser.SongLength();
        }
    }
    return length_;
}

int32_t TMidiItem::GetPosition() {
    return IsCurrent() ? static_cast<int32_t>(std::min<int64_t>(midi_.GetPlayer()->SongPosition(), INT32_MAX)) : 0;
}

void TMidiItem::SetPosition(int32_t ms) {
    // While current and not paused the song jumps at once; otherwise the position waits for the
    // next Play.
    if (IsCurrent() && !paused_)
        midi_.GetPlayer()->Play(0, std::max(0, ms), -1);
    else
        pending_ = std::max(0, ms);
}

bool TMidiItem::GetAutoRepeat() {
    return IsCurrent() && midi_.GetPlayer()->AutoRepeat();
}

// Ignored unless the item is current, and loading clears the flag, so a repeat has to be asked for
// after Play.
void TMidiItem::SetAutoRepeat(bool value) {
    if (IsCurrent()) midi_.GetPlayer()->SetAutoRepeat(value);
}

void TMidiItem::SetVolume(int32_t value) {
    volume_ = value;
    // For example -5000 gives -50 + 100 = 50 %, and a stored controller value of 127 goes out as
    // 63.
    if (IsCurrent()) midi_.GetPlayer()->SetControllerPercentAll(7, value / 100 + 100);
}

// The manager.

TMidiManager::TMidiManager()
    : ownedOut_(platform::CreateSynthMidiOut(platform::SoundOutput())), player_(std::make_unique<TMidiPlayV>(
                                                                            *ownedOut_, SystemMidiClock(), true)) {
    ListDevices();
}

TMidiManager::TMidiManager(platform::IMidiOut& out, IMidiClock& clock, bool timerThread)
    : player_(std::make_unique<TMidiPlayV>(out, clock, timerThread)) {
    ListDevices();
}

TMidiManager::~TMidiManager() {
    // The items go first, the current one closing the device; the sequencer's thread ends before the
    // output it sends to.
    Clear();
    // The sequencer's destructor leaves the device open, so it is closed here first.
    if (player_->IsOpen()) player_->Close();
    player_.reset();
    current_ = nullptr;
}

void TMidiManager::ListDevices() {
    names_ = {MapperName()};
    for (const TMidiDevice& device : player_->Devices())
        names_.push_back(device.name);
}

const std::string& TMidiManager::MapperName() {
    static const std::string name = platform::Utf8ToCp932("MIDIマッパー");
    return name;
}

TDMediaItem* TMidiManager::CreateItem(std::string_view fileName) {
    return &Append(std::make_unique<TMidiItem>(*this, fileName));
}

std::string TMidiManager::GetDeviceName(int index) const {
    return index >= 0 && index < GetDeviceCount() ? names_[index] : MapperName();
}

void TMidiManager::SelectDeviceByName(std::string_view name) {
    // Without a match the mapper at index 0 is selected.
    int found = 0;
    for (int i = 0; i < GetDeviceCount(); ++i)
        if (SameTextCp932(names_[i], name)) {
            found = i;
            break;
        }
    SelectDevice(found);
}

void TMidiManager::SelectDevice(int index) {
    selected_ = std::clamp(index, 0, GetDeviceCount() - 1);
    if (!player_->IsPlaying()) return;
    // Between two events the time lookup gives the earlier one, behind the sequencer's index, so
    // Play rewinds and chases, which sends programs and controllers to the new device.
    const int32_t position = static_cast<int32_t>(std::min<int64_t>(player_->SongPosition(), INT32_MAX));
    player_->Stop();
    player_->Close();
    player_->Open(selected_ - 1);
    player_->Play(0, position, -1);
}

}  // namespace kavo
