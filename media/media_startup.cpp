/*
 * Owns the run's single screen manager and media managers, makes them once the media library has
 * started, and frees them before the library ends. MediaInit fills one shared struct, either
 * through replaceable maker functions or with the defaults, and the accessors hand out plain
 * pointers into it, which are null whenever the struct is empty. A single flag ties the library's
 * start to MediaFinal, so the start can come early through MediaStartSound or as part of
 * MediaInit.
 */
#include "media/media_startup.h"

#include <memory>

#include "files/trace_hook.h"
#include "graphics/screen_manager.h"
#include "media/media_binding.h"
#include "media/cdda_items.h"
#include "media/midi_player.h"
#include "platform/cd_audio.h"
#include "platform/registry.h"
#include "media/wav_out.h"

namespace kavo {
namespace {

struct TMediaGlobals {
    std::unique_ptr<TScreenManager> screen;
    std::unique_ptr<TVideoManager> video;
    std::unique_ptr<TWmpManager> wmp;
    std::unique_ptr<TOggManager> ogg;
    std::unique_ptr<TCddaManager> cdda;
    std::unique_ptr<TMidiManager> midi;
};
TMediaGlobals media;
// An empty maker means the default manager. The makers are read in MediaInit alone, so one set
// later does not replace a manager that already exists.
std::function<std::unique_ptr<TMidiManager>()> midiMaker;
std::function<std::unique_ptr<TCddaManager>()> cddaMaker;
std::function<std::unique_ptr<TOggManager>()> oggMaker;
std::function<std::unique_ptr<TVideoManager>()> videoMaker;

// The cells whose addresses the library keeps; the full-screen switch writes new handles into them.
void* mainWindowCell = nullptr;
void* panelCell = nullptr;
// The sound interface cell stays empty: the library opens its own sound output at kavoInit.
void* soundCell = nullptr;
// kavoInit ran and kavoFinal has not yet.
bool soundStarted = false;

// The label is traced before the object goes, and also when there is none. reset clears the
// pointer before it runs the destructor, so code reached from that destructor already gets nullptr
// from the accessors.
template <class T>
void Free(std::unique_ptr<T>& object, const char* label) {
    TraceHook(label, 0);
    object.reset();
}

}  // namespace

void MediaStartSound(const TMediaHost& host) {
    // A repeated call returns before touching the cells, so the handles of the first call stay in
    // force.
    if (soundStarted) return;
    soundStarted = true;
    mainWindowCell = host.mainWindow;
    panelCell = host.panel;
    CallKavo<EKavoEntry::Init>(&mainWindowCell, &panelCell, nullptr, &soundCell, DllStreamGetSize,
                               DllStreamRead, DllStreamGetPosition, DllStreamSetPosition, SaveFpuControlWord,
                               RestoreFpuControlWord, KAVO_FALSE);
    // Ogg and WAV decode on the library's own thread, so the tick never has to feed them.
    CallKavo<EKavoEntry::OggmanSetUseThread>(KAVO_TRUE);
}

void MediaInit(const TMediaHost& host, int32_t width, int32_t height, int32_t preferredWidth,
               int32_t preferredHeight) {
    MediaStartSound(host);
    if (width > 0 && height > 0 && host.display) {
        media.screen = std::make_unique<TScreenManager>(*host.display, width, height, preferredWidth,
                                                        preferredHeight, host.preview);
        // A borrowed pointer to the object media.screen owns; MediaFinal clears it before that
        // object is freed.
        ScreenManager = media.screen.get();
    }
    media.video = videoMaker ? videoMaker() : std::make_unique<TVideoManager>();
    // The screen manager asks the video manager for overlays at every present, which is why
    // MediaFinal frees the screen first.
    if (media.screen) media.screen->AddOverlaySource(*media.video);
    media.wmp = std::make_unique<TWmpManager>();
    media.ogg = oggMaker ? oggMaker() : std::make_unique<TOggManager>();
    // The lambda takes its own copy of projectKey, so it does not depend on host living on, and it
    // looks the key up when the setting is asked for, not here.
    media.cdda = cddaMaker ? cddaMaker()
                           : std::make_unique<TCddaManager>(platform::CdAudio(), [key = host.projectKey] {
                                 return ReadCDDriveSetting(platform::TRegistry::User(), key ? key() : "");
                             });
    media.midi = midiMaker ? midiMaker() : std::make_unique<TMidiManager>();
}

void SetMidiManagerMaker(std::function<std::unique_ptr<TMidiManager>()> maker) {
    midiMaker = std::move(maker);
}

void SetCddaManagerMaker(std::function<std::unique_ptr<TCddaManager>()> maker) {
    cddaMaker = std::move(maker);
}

void SetVideoManagerMaker(std::function<std::unique_ptr<TVideoManager>()> maker) {
    videoMaker = std::move(maker);
}

void SetOggManagerMaker(std::function<std::unique_ptr<TOggManager>()> maker) {
    oggMaker = std::move(maker);
}

void MediaFinal() {
    ScreenManager = nullptr;
    Free(media.screen, "ScreenMan.Free");
    Free(media.video, "VideoMan.Free");
    Free(media.wmp, "WmpMan.Free");
    Free(media.ogg, "OggMan.Free");
    Free(media.cdda, "CddaMan.Free");
    Free(media.midi, "MidiMan.Free");
    TraceHook("kavoFinal", 0);
    CallKavo<EKavoEntry::Final>();
    // Lets a later MediaStartSound or MediaInit start the library again.
    soundStarted = false;
}

void SuspendVideo() {
    if (media.video) media.video->SuspendDevice();
}

void ResumeVideo() {
    if (media.video) media.video->ResumeDevice();
}

TScreenManager* ScreenMan() {
    return media.screen.get();
}
TVideoManager* VideoMan() {
    return media.video.get();
}
TWmpManager* WmpMan() {
    return media.wmp.get();
}
TOggManager* OggMan() {
    return media.ogg.get();
}
TCddaManager* CddaMan() {
    return media.cdda.get();
}
TMidiManager* MidiMan() {
    return media.midi.get();
}

// "Song.MID" gives the MIDI manager and "CD_3" the CD manager. The caller must check for nullptr
// even with a known extension, since the managers exist only between MediaInit and MediaFinal.
TMediaManager* SoundManagerFor(std::string_view fileName) {
    switch (SoundKindOf(fileName)) {
        case TSoundKind::Midi:
            return MidiMan();
        case TSoundKind::Wmp:
            return WmpMan();
        case TSoundKind::Ogg:
            return OggMan();
        case TSoundKind::Cdda:
            return CddaMan();
        case TSoundKind::None:
            break;
    }
    return nullptr;
}

}  // namespace kavo
