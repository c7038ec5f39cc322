#pragma once
// The tracks of a film. A track (TCustomFrameList) covers a span of ticks of the film's timeline, holds
// its frames, and while the film's tick lies in its span drives one component of the scene (or the
// scene's transition). This base holds what every kind shares: timing, the chain of linked tracks, the
// frame shown at a tick, the tweens, the per-tick computations the kinds reuse, and one virtual getter
// and setter per animated property, answering the base default until a kind keeps the property.
// The kinds are made by CreateFrameList from the kind byte of the film file (frame_list_kinds.cpp).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/geometry.h"

namespace kavo {

class TCustomFrameList;
class TFilmManager;
class TKavoObject;
class TKavoScene;
class TStream;

// One tick of a film is 1/60 s.
inline constexpr double kFilmTickMs = 1000.0 / 60.0;

class TCustomFrame {
public:
    explicit TCustomFrame(TCustomFrameList& owner) : Owner(&owner) {}
    virtual ~TCustomFrame() = default;
    TCustomFrame(const TCustomFrame&) = delete;
    TCustomFrame& operator=(const TCustomFrame&) = delete;

    virtual int32_t GetWidth() const { return 0; }
    virtual int32_t GetHeight() const { return 0; }
    virtual TPoint GetOrigin() const { return {}; }
    // In ticks.
    virtual int32_t GetDuration() const { return 1; }

    TCustomFrameList* Owner;
};

// The animated properties every kind may keep: word, value type, base default. A track whose previous
// track is set answers the start value of a pair it keeps from the previous track's end (LinkedStart).
#define KAVO_TRACK_VALUE_ROWS(X)                                                                          \
    X(Paused, bool, false)                                                                                \
    X(Origin, TPoint, TPoint{})                                                                           \
    X(StartPos, TPoint, TPoint{})                                                                         \
    X(EndPos, TPoint, TPoint{})                                                                           \
    X(MoveModeX, int32_t, 0)                                                                              \
    X(MoveModeY, int32_t, 0)                                                                              \
    X(ScaleXStart, double, 1.0)                                                                           \
    X(ScaleXEnd, double, 1.0)                                                                             \
    X(ScaleYStart, double, 1.0)                                                                           \
    X(ScaleYEnd, double, 1.0)                                                                             \
    X(ScaleXMode, int32_t, 0)                                                                             \
    X(ScaleYMode, int32_t, 0)                                                                             \
    X(AngleStart, int32_t, 0)                                                                             \
    X(AngleEnd, int32_t, 0)                                                                               \
    X(AngleMode, int32_t, 0)                                                                              \
    X(AlphaStart, int32_t, 0)                                                                             \
    X(AlphaEnd, int32_t, 0)                                                                               \
    X(Antialias, bool, false)                                                                             \
    X(FontColor, int32_t, 0xFFFFFF)                                                                       \
    X(FontHeight, int32_t, 12)                                                                            \
    X(FontStyle, uint8_t, 0)                                                                              \
    X(LineSpace, int32_t, 12)                                                                             \
    X(WidthStart, int32_t, GetWidth())                                                                    \
    X(WidthEnd, int32_t, GetWidth())                                                                      \
    X(HeightStart, int32_t, GetHeight())                                                                  \
    X(HeightEnd, int32_t, GetHeight())                                                                    \
    X(ColorStart, int32_t, 0)                                                                             \
    X(ColorEnd, int32_t, 0)                                                                               \
    X(BorderWidthStart, int32_t, 0)                                                                       \
    X(BorderWidthEnd, int32_t, 0)                                                                         \
    X(BorderColorStart, int32_t, 0)                                                                       \
    X(BorderColorEnd, int32_t, 0)                                                                         \
    X(WipeType, uint8_t, 0)                                                                               \
    X(VolumeStart, int32_t, 0)                                                                            \
    X(VolumeEnd, int32_t, 0)                                                                              \
    X(PanStart, int32_t, 0)                                                                               \
    X(PanEnd, int32_t, 0)                                                                                 \
    X(VolumeMode, int32_t, 0)                                                                             \
    X(PanMode, int32_t, 0)                                                                                \
    X(ScrollXStart, int32_t, 0)                                                                           \
    X(ScrollXEnd, int32_t, 0)                                                                             \
    X(ScrollYStart, int32_t, 0)                                                                           \
    X(ScrollYEnd, int32_t, 0)                                                                             \
    X(ScrollXMode, int32_t, 0)                                                                            \
    X(ScrollYMode, int32_t, 0)                                                                            \
    X(DistanceX, int32_t, 0)                                                                              \
    X(DistanceY, int32_t, 0)                                                                              \
    X(ClipPosStart, TPoint, TPoint{})                                                                     \
    X(ClipPosEnd, TPoint, TPoint{})                                                                       \
    X(ClipSizeStart, TPoint, TPoint{})                                                                    \
    X(ClipSizeEnd, TPoint, TPoint{})                                                                      \
    X(ClipModeX, int32_t, 0)                                                                              \
    X(ClipModeY, int32_t, 0)                                                                              \
    X(WipeParam1, int32_t, 0)                                                                             \
    X(WipeParam2, int32_t, 0)                                                                             \
    X(Reverse, bool, false)                                                                               \
    X(HAlign, int32_t, 0)                                                                                 \
    X(ParticleIndex, int32_t, 0)                                                                          \
    X(PartMotion, int32_t, 0)                                                                             \
    X(IntervalStart, int32_t, 0)                                                                          \
    X(IntervalEnd, int32_t, 0)                                                                            \
    X(SpreadStart, int32_t, 0)                                                                            \
    X(SpreadEnd, int32_t, 0)                                                                              \
    X(Param1Start, double, 0.0)                                                                           \
    X(Param2Start, double, 0.0)                                                                           \
    X(Param3Start, double, 0.0)                                                                           \
    X(Param1End, double, 0.0)                                                                             \
    X(Param2End, double, 0.0)                                                                             \
    X(Param3End, double, 0.0)                                                                             \
    X(EmitXStart, int32_t, 0)                                                                             \
    X(EmitXEnd, int32_t, 0)                                                                               \
    X(EmitYStart, int32_t, 0)                                                                             \
    X(EmitYEnd, int32_t, 0)                                                                               \
    X(EmitRangeXStart, int32_t, 0)                                                                        \
    X(EmitRangeXEnd, int32_t, 0)                                                                          \
    X(EmitRangeYStart, int32_t, 0)                                                                        \
    X(EmitRangeYEnd, int32_t, 0)                                                                          \
    X(EmitXMode, int32_t, 0)                                                                              \
    X(EmitYMode, int32_t, 0)                                                                              \
    X(Power, int32_t, 0)

#define KAVO_TRACK_TEXT_ROWS(X) \
    X(FileName)                 \
    X(Text)                     \
    X(FontName)                 \
    X(MaskFile)

// The clip rectangle's tween, kept by the image and rectangle families: position and size at the start
// and the end, one mode for x and width, one for y and height.
struct TTrackClip {
    TPoint posStart, sizeStart, posEnd, sizeEnd;
    int32_t modeX = 0;
    int32_t modeY = 0;

    // The clip block of a track record.
    void Read(TStream& stream);
};

// An 8-byte real of a track record.
double ReadTrackReal(TStream& stream);

// A property a kind keeps in a field of its own; the linked form answers the previous track's end value
// while the track is linked; the guarded form also stores nothing while linked.
#define KAVO_TRACK_FIELD(word, type, field)       \
    type Get##word() const override {             \
        return field;                             \
    }                                             \
    void Set##word(type value) override {         \
        field = value;                            \
    }
// The clip pairs of a kind that keeps a TTrackClip in field, the start values linked.
#define KAVO_TRACK_CLIP(field)                           \
    TPoint GetClipPosStart() const override {            \
        return LinkedClipPosStart(field);                \
    }                                                    \
    void SetClipPosStart(TPoint value) override {        \
        field.posStart = value;                          \
    }                                                    \
    TPoint GetClipSizeStart() const override {           \
        return LinkedClipSizeStart(field);               \
    }                                                    \
    void SetClipSizeStart(TPoint value) override {       \
        field.sizeStart = value;                         \
    }                                                    \
    KAVO_TRACK_FIELD(ClipPosEnd, TPoint, field.posEnd)   \
    KAVO_TRACK_FIELD(ClipSizeEnd, TPoint, field.sizeEnd) \
    KAVO_TRACK_FIELD(ClipModeX, int32_t, field.modeX)    \
    KAVO_TRACK_FIELD(ClipModeY, int32_t, field.modeY)
#define KAVO_TRACK_LINKED(word, endWord, type, field)                       \
    type Get##word() const override {                                       \
        return LinkedStart(&TCustomFrameList::Get##endWord, field);         \
    }                                                                       \
    void Set##word(type value) override {                                   \
        field = value;                                                      \
    }
#define KAVO_TRACK_LINKED_GUARDED(word, endWord, type, field)               \
    type Get##word() const override {                                       \
        return LinkedStart(&TCustomFrameList::Get##endWord, field);         \
    }                                                                       \
    void Set##word(type value) override {                                   \
        if (Previous == nullptr) field = value;                             \
    }

class TCustomFrameList {
public:
    // The kinds, as the film file's kind byte (its low seven bits) and GetKind name them.
    enum Kind : uint8_t { kImage, kLabel, kBox, kWipe, kSound, kTile, kParticle, kFire, kKindCount };

    explicit TCustomFrameList(TFilmManager& manager) : Manager(&manager) {}
    // A kind deletes its component in its own destructor.
    virtual ~TCustomFrameList() = default;
    TCustomFrameList(const TCustomFrameList&) = delete;
    TCustomFrameList& operator=(const TCustomFrameList&) = delete;

#define KAVO_TRACK_VALUE_ACCESSORS(word, type, value) \
    virtual type Get##word() const {                  \
        return value;                                 \
    }                                                 \
    virtual void Set##word(type) {}
    KAVO_TRACK_VALUE_ROWS(KAVO_TRACK_VALUE_ACCESSORS)
#undef KAVO_TRACK_VALUE_ACCESSORS
#define KAVO_TRACK_TEXT_ACCESSORS(word)   \
    virtual std::string Get##word() const { \
        return {};                        \
    }                                     \
    virtual void Set##word(std::string_view) {}
    KAVO_TRACK_TEXT_ROWS(KAVO_TRACK_TEXT_ACCESSORS)
#undef KAVO_TRACK_TEXT_ACCESSORS

    // The driven component; nil while none is shown.
    virtual TKavoObject* GetComponent() const { return nullptr; }
    // The first frame's size, 0 without frames.
    virtual int32_t GetWidth() const;
    virtual int32_t GetHeight() const;
    virtual uint8_t GetKind() const { return kImage; }
    // Kept in the record and never interpreted.
    virtual std::array<uint32_t, 3> GetPropertySet() const { return {}; }
    virtual uint8_t GetWipeByte(int) const { return 0; }
    virtual void SetWipeByte(int, uint8_t) {}

    // Frees the frames; Length becomes 0.
    virtual void ClearFrames();
    // The frame shown at a tick counted from the track's start: the frames' durations walked within a
    // cycle of LoopLength ticks; the last frame when the walk ends first, -1 without frames.
    virtual int32_t FrameIndexAt(int32_t localTick) const;
    // Takes the driven component off the screen and deletes it.
    virtual void ReleaseComponent() {}
    // Applies the track's values at the film's tick (a kind releases its component outside its span).
    virtual bool ApplyAt(int32_t) { return false; }
    // Reads the base record; a kind reads its own fields after it. Directory ends in "\" or is empty.
    virtual void ReadFromStream(TStream& stream, std::string_view directory, int32_t version);
    // After the film is read and linked.
    virtual void LoadResources() {}
    // The sound track makes its sound component when the film starts, and pauses it when the film stops
    // playing.
    virtual void StartSound() {}
    virtual void PauseSound() {}

    int32_t GetFrameCount() const { return static_cast<int32_t>(Frames.size()); }
    // The film's tick at which the track starts: its previous track's start plus that one's length, or
    // Start when unlinked. Found by the film once after linking.
    int32_t GetAbsoluteStart() const { return absoluteStart_; }
    // The first track in the film's order whose previous track is this one.
    TCustomFrameList* GetNextLinked() const { return nextLinked_; }
    // Whether the film's tick lies in [absolute start, absolute start + Length).
    bool IsActiveAt(int32_t tick) const;
    // The first track of the chain this one belongs to (itself when unlinked), found in a loop.
    TCustomFrameList* ChainRoot();
    // The tick counted from the track's start, saturated.
    int32_t LocalTick(int32_t tick) const;
    // Whether the tick lies in the span; outside it the component goes (not in control mode, where the
    // film drives a control it did not make).
    bool ActiveOrRelease(int32_t tick);

    // From .. To over Steps ticks at Step (mode 0 linear, 1 slow start, other slow end). A track with a
    // linked next track counts one step more, so that the next track shows the end value.
    int32_t TweenValue(int32_t mode, int32_t from, int32_t to, int32_t step, int32_t steps) const;
    double TweenFloat(int32_t mode, int32_t step, double from, double to, int32_t steps) const;
    // The start and end positions; in control mode with relative placement shifted by the control's
    // position less the film's offset.
    void GetStartEndPoints(TPoint& start, TPoint& end) const;

    // The file's index of the previous track until the film links it.
    int32_t PreviousIndex = -1;
    TCustomFrameList* Previous = nullptr;
    int32_t Length = 0;
    int32_t Reserved = 0;
    int32_t Start = 0;
    int32_t LoopLength = 0;
    int32_t Priority = 0;
    bool FlipH = false;
    bool FlipV = false;
    bool OtherScreen = false;
    TFilmManager* Manager;
    std::vector<std::unique_ptr<TCustomFrame>> Frames;

protected:
    // The start value of a pair: the previous track's end value while linked, else the track's own.
    template <typename T>
    T LinkedStart(T (TCustomFrameList::*endGetter)() const, const T& own) const {
        return Previous != nullptr ? (Previous->*endGetter)() : own;
    }

    // The per-tick computations the kinds share, at the film's tick.
    TPoint TweenPosition(int32_t tick) const;
    // Position and size from the tweened right and bottom edges.
    TRect TweenEdges(int32_t tick) const;
    // In 1/256.
    TPoint TweenZoom(int32_t tick) const;
    int32_t TweenAlpha(int32_t tick) const;
    // (0, 0, 0, 0) when the tweened width or height is below 1: no clip.
    TRect TweenClip(int32_t tick) const;
    static void ApplyClip(TKavoObject& component, const TRect& clip);
    // The clip pairs of a kind that keeps a TTrackClip, the start values linked.
    TPoint LinkedClipPosStart(const TTrackClip& clip) const {
        return LinkedStart(&TCustomFrameList::GetClipPosEnd, clip.posStart);
    }
    TPoint LinkedClipSizeStart(const TTrackClip& clip) const {
        return LinkedStart(&TCustomFrameList::GetClipSizeEnd, clip.sizeStart);
    }
    // The component's parent: the film's cinema, else the screen of the film's scene the track starts
    // on (the other one with OtherScreen).
    void PlaceOnParent(TKavoObject& component) const;
    // A unique internal name in the scene (the film's when none is given), marked by 0x01 (and the
    // cinema's name).
    std::string MakeComponentName(TKavoScene* scene = nullptr) const;

private:
    friend class TFilmManager;
    int32_t absoluteStart_ = 0;
    TCustomFrameList* nextLinked_ = nullptr;
};

// A relative file name of a film's track completed against the film's folder.
std::string ResolveRelativePath(std::string_view name, std::string_view directory);

// A new track of the kind byte's low seven bits; nullptr for a kind above 7.
std::unique_ptr<TCustomFrameList> CreateFrameList(TFilmManager& manager, uint8_t kind);
using TFrameListMaker = std::unique_ptr<TCustomFrameList> (*)(TFilmManager& manager);
// One maker per kind (components/frame_list_kinds.cpp); tests may stand another in.
extern std::array<TFrameListMaker, TCustomFrameList::kKindCount> FrameListMakers;

}  // namespace kavo
