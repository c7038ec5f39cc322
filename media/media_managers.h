#pragma once
// The media managers: one list per media kind that owns its items, pauses them all when the application
// loses activation and turns a whole kind of sound off and on. The run's managers are made by MediaInit
// and reached through media_startup.h.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/screen_manager.h"
#include "media/media_item.h"

namespace kavo {

class TMediaManager {
public:
    TMediaManager() = default;
    // Frees every item.
    virtual ~TMediaManager();
    TMediaManager(const TMediaManager&) = delete;
    TMediaManager& operator=(const TMediaManager&) = delete;

    // Frees every item in list order, then empties the list.
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    // nullptr outside 0 .. Count - 1.
    TDMediaItem* GetItem(int index) const;
    // Frees an item of this list; anything else, nullptr included, is left alone.
    void FreeItem(TDMediaItem* item);
    // A new item of the manager's kind playing the sound file. Errors of the item pass out. nullptr
    // from a manager whose items do not exist yet.
    virtual TDMediaItem* CreateItem(std::string_view fileName);

    // Pauses every item that plays, remembering it; once, until ResumeAll. Nothing while disabled.
    void SuspendAll();
    // Plays the remembered items again.
    void ResumeAll();
    // Disabling suspends first; enabling resumes after.
    void SetEnabled(bool value);
    bool Enabled() const { return enabled_; }
    bool Suspended() const { return suspended_; }

protected:
    template <class T>
    T& Append(std::unique_ptr<T> item) {
        T& added = *item;
        items_.push_back(std::move(item));
        return added;
    }

private:
    std::vector<std::unique_ptr<TDMediaItem>> items_;
    bool enabled_ = true;
    bool suspended_ = false;
};

class TWavOut;

class TOggManager : public TMediaManager {
public:
    // soundThroughLibrary is the build's setting (on): the media library plays the sounds. Off, the
    // library only decodes them and the manager's own mixer plays them, on mixer when given (else on the
    // run's wave-out device).
    TOggManager();
    TOggManager(bool soundThroughLibrary, std::unique_ptr<TWavOut> mixer);
    // The items go before the mixer.
    ~TOggManager() override;

    // Ogg Vorbis when the extension is ".ogg" in any case, WAV otherwise. Raises "%s:ファイルがありません"
    // for a missing file and "サウンドデータが不正です" for data the library cannot play.
    TDMediaItem* CreateItem(std::string_view fileName) override;
    // Sound buffers lost by the output are refilled by the library.
    void Restore();
    bool SoundThroughLibrary() const { return throughLibrary_; }
    // nullptr on the library's path.
    TWavOut* Mixer() const { return mixer_.get(); }

private:
    bool throughLibrary_;
    std::unique_ptr<TWavOut> mixer_;
};

// Windows Media audio.
class TWmpManager : public TMediaManager {
public:
    // Raises "%s:ファイルがありません" for a missing file and "サウンドデータが不正です" for data the
    // library cannot play.
    TDMediaItem* CreateItem(std::string_view fileName) override;
    void Restore();
};

class TCDP;
class TCddaItem;
namespace platform {
class ICdAudio;
}

// CD tracks ("CD_" and the track number; cdda_items.h). One CD player for the manager's life, used by
// the current item alone; the drive is chosen at the first use that needs one. The items' volume is the
// CD line's gain, scaled from the user's setting, which the manager saves on activation and writes back
// on deactivation and at the end.
class TCddaManager : public TMediaManager {
public:
    // The drives of `audio`, which must outlive the manager; driveSetting answers "CDDrive" (empty
    // when there is none).
    TCddaManager(platform::ICdAudio& audio, std::function<std::string()> driveSetting);
    // Writes the saved volume back, closes the device, then frees the items.
    ~TCddaManager() override;

    TDMediaItem* CreateItem(std::string_view fileName) override;
    TCDP* GetPlayer() const { return player_.get(); }
    TCddaItem* Current() const { return current_; }
    void SetCurrent(TCddaItem* item) { current_ = item; }
    // Nothing while a device is open; else the chosen drive again, or the first with a disc with tracks
    // (only the one "CDDrive" names when it is listed).
    void OpenDrive();
    // -1 not chosen yet, -2 none qualified, else an index into the player's drives.
    int DriveIndex() const { return driveIndex_; }

    bool LineKnown() const { return lineKnown_; }
    // The line's volume as the user set it: read now (activation), written back (deactivation).
    void SaveMixerVolume();
    void RestoreMixerVolume();
    // The item volume (hundredths of a decibel) on the line, as a share of the saved volume.
    void ApplyVolume(int32_t volume);

private:
    void CDInserted();

    platform::ICdAudio& audio_;
    std::function<std::string()> driveSetting_;
    std::unique_ptr<TCDP> player_;
    TCddaItem* current_ = nullptr;
    bool lineKnown_ = false;
    uint32_t savedLeft_ = 0;
    uint32_t savedRight_ = 0;
    bool savedMute_ = false;
    int driveIndex_ = -1;
};

class IMidiClock;
class TMidiItem;
class TMidiPlayV;
namespace platform {
class IMidiOut;
class TSoundOutput;
}

// MIDI songs (midi_items.h). One sequencer for the manager's life holds the current item's song; the
// devices are the MIDI mapper and the sequencer's output devices.
class TMidiManager : public TMediaManager {
public:
    // The run's: FluidSynth through the player's sound output, the system's clock, a timer thread.
    TMidiManager();
    // On another output and clock, which must outlive the manager; without the timer thread only
    // GetPlayer()->RunTick moves the song.
    TMidiManager(platform::IMidiOut& out, IMidiClock& clock, bool timerThread);
    // Frees the items, closes the device and ends the sequencer's thread.
    ~TMidiManager() override;

    TDMediaItem* CreateItem(std::string_view fileName) override;
    TMidiPlayV* GetPlayer() const { return player_.get(); }
    TMidiItem* Current() const { return current_; }
    void SetCurrent(TMidiItem* item) { current_ = item; }

    // "MIDIマッパー" first.
    int GetDeviceCount() const { return static_cast<int>(names_.size()); }
    // The mapper's name outside 0 .. count - 1.
    std::string GetDeviceName(int index) const;
    std::string GetSelectedDeviceName() const { return GetDeviceName(selected_); }
    // Compared without regard to case; a name not listed selects the mapper.
    void SelectDeviceByName(std::string_view name);
    // Clamped into the list; a song playing moves to the new device at its position.
    void SelectDevice(int index);
    int SelectedDevice() const { return selected_; }

private:
    static const std::string& MapperName();
    void ListDevices();

    std::unique_ptr<platform::IMidiOut> ownedOut_;
    std::unique_ptr<TMidiPlayV> player_;
    std::vector<std::string> names_;
    int selected_ = 0;
    TMidiItem* current_ = nullptr;
};

class TVideoItem;

// Movies: never disabled, so suspension depends on Suspended alone. The overlays of its movies are laid
// over the panel by the screen manager, which asks for them at every present.
class TVideoManager : public TMediaManager, public IOverlaySource {
public:
    // throughPlayerControl is the build's video setting (off): the media library plays the movies. On,
    // each movie is hosted in a player control of its own whose sound goes to output (nullptr: the run's
    // sound output); without a decoding thread only the control's Decode moves the pictures.
    explicit TVideoManager(bool throughPlayerControl = false, platform::TSoundOutput* output = nullptr,
                           bool decodingThread = true);
    void SetEnabled(bool) = delete;
    // A movie item; errors of the item pass out.
    TVideoItem& CreateItem(std::string_view fileName, bool renderIntoImage);
    // Lets the library give up and remake its video device around a display change.
    void SuspendDevice();
    void ResumeDevice();
    // After the frame is presented: every item lets go of its picture.
    void ReleaseFrames();
    void ListOverlays(std::vector<TScreenOverlay>& overlays) override;
    bool ThroughPlayerControl() const { return throughPlayerControl_; }

private:
    bool throughPlayerControl_;
    platform::TSoundOutput* output_;
    bool decodingThread_;
};

// The manager kind that plays a sound file, by its extension in any case: ".mid" and ".sgt" MIDI,
// ".wma", ".asf" and ".wmv" Windows Media, ".ogg" and ".wav" Ogg; else a name beginning with "CD_"
// (exact case) a CD track; anything else is not played.
enum class TSoundKind { None, Midi, Wmp, Ogg, Cdda };
TSoundKind SoundKindOf(std::string_view fileName);

}  // namespace kavo
