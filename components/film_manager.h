#pragma once
// TFilmManager, a film: the tracks read from one film file (".kmt"), the film's size, background colour,
// placement and loop start, and the application of the whole film at a tick. It never advances time:
// its users (the cinema, the control motion) compute the tick and call ApplyAt.
//
// Three modes: scene mode (a cinema's own scene: the tracks make their components on its screens and
// transition tracks drive its transitions), cinema mode (Cinema set: the components are children of the
// cinema in the global scene) and control mode (the tracks drive one existing control).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "components/frame_list.h"
#include "components/kavo_handle.h"
#include "components/motion_film.h"
#include "graphics/geometry.h"

namespace kavo {

class TKavoBaseList;
class TKavoControl;
class TStream;

class TFilmManager : public IMotionFilm {
public:
    // The newest film version; newer ones are read like it.
    static constexpr int32_t kVersion = 108;

    TFilmManager();
    // Frees the tracks, which delete the components they made.
    ~TFilmManager() override;

    // Frees every track; loop start, offset and relative placement back to their defaults.
    void Clear();
    int32_t GetTrackCount() const { return static_cast<int32_t>(tracks_.size()); }
    // nullptr outside 0 .. count - 1.
    TCustomFrameList* GetTrack(int32_t index) const;
    // Appends a track made outside the reader (the caller links it with Link).
    void AddTrack(std::unique_ptr<TCustomFrameList> track);

    // The whole file through the file system, then LoadFromStream. A missing file raises.
    void LoadFromFile(std::string_view name) override;
    // A damaged film raises EKavoError naming it and leaves the film empty; a file of neither signature
    // leaves it empty; a kind byte past the eight kinds ends the reading with the tracks read so far.
    void LoadFromStream(TStream& stream, std::string_view fileName);
    // Turns the tracks' stored previous indexes into links (dropping one that closes a cycle), then
    // finds every absolute start, next link and the film's length.
    void Link();

    // Every track applies itself; in scene mode the transition tracks start, run and stop the scene's
    // transition.
    void ApplyAt(int32_t tick) override;
    // The last transition track in film order active at the tick, or nullptr; screenIndex is the screen
    // shown after the transitions that ended by then.
    TCustomFrameList* FindActiveWipe(int32_t tick, int& screenIndex) const;
    // The parity of the transition tracks whose last tick is at most the tick.
    int GetBaseIndexAt(int32_t tick) const;
    TCustomFrameList* GetFirstTrack() const;
    // The next application starts the active transition again (a transition track changed).
    void ForgetCurrentWipe() { currentWipe_ = nullptr; }
    // A transition track or one on the other screen needs a scene of its own.
    bool NeedsOwnScene() const;
    // Scene mode: the scene takes the film's size and background colour; in every mode the sound tracks
    // make their sounds.
    void Start();

    int32_t GetLength() const override { return filmLength_; }
    int32_t CurrentTick() const override { return currentTick_; }
    int32_t LoopStart() const override { return loopStart_; }
    bool PlacesRelatively() const override { return relativePlacement_; }
    TPoint Offset() const { return offset_; }
    TPoint Size() const { return size_; }
    int32_t BackColor() const { return backColor_; }
    // When the film has a scene, the scene takes the size or the colour.
    void SetSize(TPoint size);
    void SetBackColor(int32_t colour);
    TKavoBaseList* Scene() const { return scene_; }
    void SetScene(TKavoBaseList* scene) { scene_ = scene; }
    bool Playing() const { return playing_; }
    // Stopping pauses the sound tracks.
    void SetPlaying(bool value);
    bool Paused() const { return paused_; }
    // Handed to every track when it changes.
    void SetPaused(bool value);
    int32_t Volume = 1000;

    // Cinema mode: the cinema the components are children of; nullptr once it is gone.
    TKavoControl* Cinema() const;
    void SetCinema(TKavoControl* cinema);
    bool HasCinema() const { return !cinema_.IsNull(); }

    // Control mode, set by the control motion.
    bool ControlMode() const { return controlMode_; }
    // nullptr once the control is gone.
    TKavoControl* Control() const;
    TPoint ControlPos() const { return controlPos_; }
    int32_t ControlPriority() const { return controlPriority_; }
    void SetControl(TKavoControl* control) override;
    void SetRelativePosition(int32_t left, int32_t top) override { controlPos_ = {left, top}; }
    void SetBasePriority(int32_t priority) override { controlPriority_ = priority; }

private:
    std::vector<std::unique_ptr<TCustomFrameList>> tracks_;
    TPoint size_;
    int32_t backColor_ = -1;
    int32_t currentTick_ = 0;
    const TCustomFrameList* currentWipe_ = nullptr;
    bool playing_ = true;
    bool relativePlacement_ = false;
    TPoint offset_;
    int32_t loopStart_ = 0;
    bool paused_ = false;
    int32_t filmLength_ = 0;
    TKavoBaseList* scene_ = nullptr;
    TKavoHandle cinema_;
    TKavoScene* cinemaScene_ = nullptr;
    bool controlMode_ = false;
    TKavoHandle control_;
    TKavoScene* controlScene_ = nullptr;
    TPoint controlPos_;
    int32_t controlPriority_ = 0;
};

// A film in control mode, for the control motion.
std::unique_ptr<IMotionFilm> MakeControlFilm();

}  // namespace kavo
