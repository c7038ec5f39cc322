#pragma once
// The running screen transition as the scene drives it: the scene sets its times and direction, reads
// the area its latest step changed and lets it draw one step per frame. The transitions themselves are
// made by the factory that the transition framework installs; while none is installed no transition is
// made, and a flip only swaps the screens.
#include <cstdint>
#include <memory>

#include "graphics/geometry.h"

namespace kavo {

class TCustomDIBX;

class TSceneWipe {
public:
    virtual ~TSceneWipe() = default;

    // Milliseconds.
    virtual int32_t GetTotalTime() const = 0;
    virtual void SetTotalTime(int32_t ms) = 0;
    virtual int32_t GetElapsedTime() const = 0;
    virtual void SetElapsedTime(int32_t ms) = 0;
    virtual void SetReverse(bool reverse) = 0;
    // The area the latest step changed; empty before the first step.
    virtual TRect GetDestRect() const = 0;
    // Draws the transition for the elapsed time into the destination; true once elapsed reaches total.
    virtual bool Step() = 0;
};

// A transition of type 1 .. 38 drawn into dest, showing start at its beginning and end at its end;
// nullptr for any other type. The surfaces outlive the transition.
using TWipeFactory = std::unique_ptr<TSceneWipe> (*)(int32_t type, TCustomDIBX& dest, TCustomDIBX& start,
                                                     TCustomDIBX& end);
inline TWipeFactory WipeFactory = nullptr;

}  // namespace kavo
