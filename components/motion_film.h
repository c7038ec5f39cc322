#pragma once
// What a control's motion asks of the film it plays. The film engine supplies the film (its film
// manager in control mode) through MotionFilmFactory; while none is installed a control gets no motion
// from a film file.
#include <cstdint>
#include <memory>
#include <string_view>

namespace kavo {

class TKavoControl;

class IMotionFilm {
public:
    virtual ~IMotionFilm() = default;

    // Loads the film file (a project file name); raises when it cannot be read.
    virtual void LoadFromFile(std::string_view name) = 0;
    // The length in ticks of 1/60 s.
    virtual int32_t GetLength() const = 0;
    // Every track applies its values for the tick to the driven control.
    virtual void ApplyAt(int32_t tick) = 0;
    // The tick applied last.
    virtual int32_t CurrentTick() const = 0;
    // Where a looping film starts again.
    virtual int32_t LoopStart() const = 0;
    // Whether the tracks' positions are relative to a position the motion gives.
    virtual bool PlacesRelatively() const = 0;

    // The three values the motion hands over.
    virtual void SetControl(TKavoControl* control) = 0;
    virtual void SetRelativePosition(int32_t left, int32_t top) = 0;
    virtual void SetBasePriority(int32_t priority) = 0;
};

// A new film in control mode, no file loaded.
using TMotionFilmFactory = std::unique_ptr<IMotionFilm> (*)();
inline TMotionFilmFactory MotionFilmFactory = nullptr;

}  // namespace kavo
