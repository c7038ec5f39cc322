#pragma once
// Media start-up and shut-down: hands the media library its callbacks (its sound starts), makes the
// screen manager and the media managers, and frees them again. The managers exist from MediaInit to
// MediaFinal.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "media/media_managers.h"

namespace kavo {
namespace platform {
class IDisplay;
}
class TScreenManager;

// What the engine hands over at start-up.
struct TMediaHost {
    // Native handles of the main window and of the drawing panel, kept in the cells the library gets.
    void* mainWindow = nullptr;
    void* panel = nullptr;
    // What the screen manager presents to; not owned, it must outlive MediaFinal. Without it no screen
    // manager is made and surfaces are memory surfaces of 32 bits.
    platform::IDisplay* display = nullptr;
    // The player runs in the display settings' preview pane.
    bool preview = false;
    // The project's registry key, empty without a project; CD audio reads "CDDrive" under it.
    std::function<std::string()> projectKey;
};

// The engine initialisation's first step, where the sound starts: hands the media library the window
// handles (the host's other fields wait for MediaInit) and the stream callbacks; the library opens its
// sound device. Once until MediaFinal; MediaInit does it when it was not done.
void MediaStartSound(const TMediaHost& host);
// Called once by the engine initialisation after the project exists, with the project's screen size and
// its preferred full-screen size. The screen manager is made only when width and height are positive;
// its "DirectDrawを初期化できません" passes out of here.
void MediaInit(const TMediaHost& host, int32_t width, int32_t height, int32_t preferredWidth,
               int32_t preferredHeight);
// The last step of the engine shut-down: frees the screen manager and the managers (and so every item),
// then ends the library.
void MediaFinal();

// Around a display change: nothing before MediaInit.
void SuspendVideo();
void ResumeVideo();

// The run's screen manager and managers; nullptr outside MediaInit .. MediaFinal.
TScreenManager* ScreenMan();
TVideoManager* VideoMan();
TWmpManager* WmpMan();
TOggManager* OggMan();
TCddaManager* CddaMan();
TMidiManager* MidiMan();

// What MediaInit makes the MIDI manager with; nullptr (the default) makes the run's.
void SetMidiManagerMaker(std::function<std::unique_ptr<TMidiManager>()> maker);
// The same for the CD manager; the run's plays the system's drives.
void SetCddaManagerMaker(std::function<std::unique_ptr<TCddaManager>()> maker);
// What MediaInit makes the video manager with; nullptr (the default) makes the build's.
void SetVideoManagerMaker(std::function<std::unique_ptr<TVideoManager>()> maker);
// What MediaInit makes the Ogg manager with; nullptr (the default) makes the build's.
void SetOggManagerMaker(std::function<std::unique_ptr<TOggManager>()> maker);

// The manager of the run that plays a sound file (SoundKindOf), nullptr when none does or it is absent.
TMediaManager* SoundManagerFor(std::string_view fileName);

}  // namespace kavo
