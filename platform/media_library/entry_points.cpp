// The exported C entry points: each forwards to the library served and ignores unknown handles.
#include "platform/media_library/entry_points.h"

#include <cstring>
#include <memory>
#include <new>

#include "platform/av_decoder/av_file_source.h"
#include "platform/av_decoder/av_memory_source.h"
#include "platform/media_library/kavo_api.h"
#include "platform/media_library/media_library.h"

// Keeps these symbols visible to a dynamic lookup even when the rest is built with hidden
// visibility.
#define KAVO_EXPORT __attribute__((visibility("default")))

namespace {

using kavo::medialib::TMediaLibrary;

// Not owned. It is a plain pointer without a lock, so ServeLibrary must not run at the same time
// as an entry point on another thread.
TMediaLibrary* served = nullptr;

// Asked again on every call, so a handle is looked up in whichever library is served at that
// moment, not in the one that made it. The static library is built at the first call that finds
// none served, and then lives until the program exits.
TMediaLibrary& Library() {
    if (served) return *served;
    static TMediaLibrary library;
    return library;
}

kavo_bool Bool(bool value) {
    return value ? KAVO_TRUE : KAVO_FALSE;
}

// f's answer for the voice of the handle; fallback for an unknown handle.
template <class F>
int32_t OnVoice(kavo_handle handle, F f, int32_t fallback = 0) {
    // Looked up once and kept in a local, so that the test and the call work on the same voice.
    const auto voice = Library().Voice(handle);
    return voice ? f(*voice) : fallback;
}

// As OnVoice, but for handles from kavoWmpmanAdd, which are looked up with WmaVoice.
template <class F>
int32_t OnWma(kavo_handle handle, F f, int32_t fallback = 0) {
    const auto voice = Library().WmaVoice(handle);
    return voice ? f(*voice) : fallback;
}

// As OnVoice, for handles from kavoSndmanAdd and kavoSndmanAddMem.
template <class F>
int32_t OnSound(kavo_handle handle, F f, int32_t fallback = 0) {
    const auto voice = Library().Sound(handle);
    return voice ? f(*voice) : fallback;
}

// f gets the movie itself; the calls about sound, position and playing go on from there to its
// Voice().
template <class F>
int32_t OnMovie(kavo_handle handle, F f, int32_t fallback = 0) {
    const auto movie = Library().Movie(handle);
    return movie ? f(*movie) : fallback;
}

// Has no fallback to choose: an unknown stream answers 0, which a caller cannot tell from a true
// size, position or length of 0.
template <class F>
int32_t OnStream(kavo_handle handle, F f) {
    const auto stream = Library().Stream(handle);
    return stream ? f(*stream) : 0;
}

}  // namespace

extern "C" {

// Does not touch the library, so it can be asked before kavoInit and does not cause the static
// library to be built.
KAVO_EXPORT int32_t kavoVersion(void) {
    return KAVO_VERSION;
}

// The unnamed parameters are taken and ignored; they must stay, since callers pass arguments by
// this signature. The four stream functions fill Init's argument by position, so their order in
// the braces matters. The window cell goes on as an address and is not read here: what it holds,
// or a null, is left to Init.
KAVO_EXPORT kavo_bool kavoInit(void* main_window_cell, void*, void*, void**, KavoStreamGetSizeFn get_size,
                               KavoStreamReadFn read, KavoStreamGetPositionFn get_position,
                               KavoStreamSetPositionFn set_position, KavoFpuFn, KavoFpuFn, kavo_bool) {
    return Bool(Library().Init({get_size, read, get_position, set_position},
                               static_cast<void* const*>(main_window_cell)));
}

// Ends the library's work, not the object: the served or static library stays in place, and later
// calls still reach it.
KAVO_EXPORT void kavoFinal(void) {
    Library().Final();
}

// The stream is an opaque pointer, passed on without a check. Any nonzero is_ogg counts as true.
KAVO_EXPORT kavo_handle kavoOggmanAdd(void* stream, kavo_bool is_ogg) {
    return Library().AddVoice(stream, is_ogg != 0);
}
KAVO_EXPORT void kavoOggmanDel(kavo_handle item) {
    Library().DeleteVoice(item);
}
// Ignores the message and answers 0, but must stay in place for callers that look it up by name.
KAVO_EXPORT int32_t kavoOggmanProcessEvent(const KavoMessage*) {
    return 0;
}
KAVO_EXPORT void kavoOggmanRestore(void) {}
KAVO_EXPORT int32_t kavoOggmanGetCount(void) {
    return Library().VoiceCount();
}
KAVO_EXPORT void kavoOggmanSetUseThread(kavo_bool use_thread) {
    Library().SetUseThread(use_thread != 0);
}
KAVO_EXPORT void kavoOggmanUpdate(void) {
    Library().Update();
}

// The wake comes after Play, so that the work it prompts already finds the voice playing. It is
// sent for an unknown handle too, which costs no more than an early pass.
KAVO_EXPORT void kavoOggPlay(kavo_handle item) {
    if (const auto v = Library().Voice(item)) v->Play();
    Library().Wake();
}
// Sends no wake, unlike Play: a paused voice is in no hurry for new sound.
KAVO_EXPORT void kavoOggPause(kavo_handle item) {
    if (const auto v = Library().Voice(item)) v->Pause();
}
KAVO_EXPORT kavo_bool kavoOggIsPaused(kavo_handle item) {
    return OnVoice(item, [](auto& v) { return Bool(v.IsPaused()); });
}
KAVO_EXPORT kavo_bool kavoOggIsPlaying(kavo_handle item) {
    return OnVoice(item, [](auto& v) { return Bool(v.IsPlaying()); });
}
// An unknown item answers 0 here as in the two calls above, so a deleted item never reads as
// ended. A caller that waits for the end must not delete the item first.
KAVO_EXPORT kavo_bool kavoOggIsEnd(kavo_handle item) {
    return OnVoice(item, [](auto& v) { return Bool(v.IsEnd()); });
}
KAVO_EXPORT int32_t kavoOggGetLen(kavo_handle item) {
    return OnVoice(item, [](auto& v) { return v.LengthMs(); });
}
KAVO_EXPORT int32_t kavoOggGetPosition(kavo_handle item) {
    return OnVoice(item, [](auto& v) { return v.PositionMs(); });
}
// After a jump the voice needs sound from the new place, so the wake asks for it now instead of at
// the next regular pass. The range of ms is not checked here.
KAVO_EXPORT void kavoOggSetPosition(kavo_handle item, int32_t ms) {
    if (const auto v = Library().Voice(item)) v->SetPositionMs(ms);
    Library().Wake();
}
KAVO_EXPORT kavo_bool kavoOggGetAutoRepeat(kavo_handle item) {
    return OnVoice(item, [](auto& v) { return Bool(v.AutoRepeat()); });
}
// Woken so that the new setting is taken up without waiting, which matters most for a voice close
// to its end.
KAVO_EXPORT void kavoOggSetAutoRepeat(kavo_handle item, kavo_bool repeat) {
    if (const auto v = Library().Voice(item)) v->SetAutoRepeat(repeat != 0);
    Library().Wake();
}
KAVO_EXPORT int32_t kavoOggGetRepeatPos(kavo_handle item) {
    return OnVoice(item, [](auto& v) { return v.RepeatPositionMs(); });
}
// Only stores the place through the voice; no wake is sent, unlike for a new position or a change
// of repeat.
KAVO_EXPORT void kavoOggSetRepeatPos(kavo_handle item, int32_t ms) {
    if (const auto v = Library().Voice(item)) v->SetRepeatPositionMs(ms);
}
KAVO_EXPORT int32_t kavoOggGetPan(kavo_handle item) {
    return OnVoice(item, [](auto& v) { return v.Pan(); });
}
// Passed on as given; any limit on the range is the voice's affair.
KAVO_EXPORT void kavoOggSetPan(kavo_handle item, int32_t pan) {
    if (const auto v = Library().Voice(item)) v->SetPan(pan);
}
KAVO_EXPORT int32_t kavoOggGetVol(kavo_handle item) {
    // An unknown item is silent.
    return OnVoice(
        item, [](auto& v) { return v.Volume(); }, -10000);
}
KAVO_EXPORT void kavoOggSetVol(kavo_handle item, int32_t volume) {
    if (const auto v = Library().Voice(item)) v->SetVolume(volume);
}
// This and the next two calls describe the voice's ring in bytes. Each looks the voice up afresh,
// so the three answers are not one snapshot: the offsets can move between the calls while the
// voice plays.
KAVO_EXPORT int32_t kavoOggGetBuffSize(kavo_handle item) {
    return OnVoice(item, [](auto& v) { return v.RingBytes(); });
}
KAVO_EXPORT int32_t kavoOggGetBuffPos(kavo_handle item) {
    return OnVoice(item, [](auto& v) { return v.ReadOffsetBytes(); });
}
KAVO_EXPORT int32_t kavoOggGetWritePos(kavo_handle item) {
    return OnVoice(item, [](auto& v) { return v.WriteOffsetBytes(); });
}

// The handle is for the kavoOggStr calls, which look it up with Stream; the kavoOgg calls above
// look up voices instead.
KAVO_EXPORT kavo_handle kavoOggStrmanAdd(void* stream, kavo_bool is_ogg) {
    return Library().AddStream(stream, is_ogg != 0);
}
KAVO_EXPORT void kavoOggStrmanDel(kavo_handle decoder) {
    Library().DeleteStream(decoder);
}

KAVO_EXPORT int32_t kavoOggStrGetSize(kavo_handle decoder) {
    return OnStream(decoder, [](auto& s) { return s.Size(); });
}
KAVO_EXPORT int32_t kavoOggStrRead(kavo_handle decoder, void* buffer, int32_t count) {
    // Checked before the lookup, so that the stream's Read gets a buffer and a positive count. The
    // 0 returned is also the answer for an unknown handle, so it does not by itself mean the end
    // of the data.
    if (!buffer || count <= 0) return 0;
    return OnStream(decoder, [buffer, count](auto& s) { return s.Read(buffer, count); });
}
KAVO_EXPORT int32_t kavoOggStrGetPos(kavo_handle decoder) {
    return OnStream(decoder, [](auto& s) { return s.Position(); });
}
// The answer is the stream's own, or 0 for an unknown handle.
KAVO_EXPORT int32_t kavoOggStrSetPos(kavo_handle decoder, int32_t position) {
    return OnStream(decoder, [position](auto& s) { return s.SetPosition(position); });
}
KAVO_EXPORT int32_t kavoOggStrGetLen(kavo_handle decoder) {
    return OnStream(decoder, [](auto& s) { return s.LengthMs(); });
}
// Tells success apart from an unknown handle, as the number queries above cannot. On KAVO_FALSE
// the caller's structure is left as it was.
KAVO_EXPORT kavo_bool kavoOggStrGetFormat(kavo_handle decoder, KavoWaveFormat* format) {
    if (!format) return KAVO_FALSE;
    return OnStream(decoder, [format](auto& s) {
        *format = s.Format();
        return KAVO_TRUE;
    });
}

// Opens the file and adds it as a sound in one step. A null path gives 0, the same answer as when
// memory runs out.
KAVO_EXPORT kavo_handle kavoSndmanAdd(const char* path) {
    if (!path) return 0;
    try {
        // Declared with the base type, so that it can be moved straight into AddSound, which takes
        // any kind of source.
        std::shared_ptr<kavo::av::IAvSource> file = kavo::av::TFileAvSource::Open(path);
        return Library().AddSound(std::move(file));
    } catch (const std::bad_alloc&) {
        // The callers are C, so running out of memory is turned into handle 0 here instead of
        // leaving as an exception.
        return 0;
    }
}
KAVO_EXPORT kavo_handle kavoSndmanAddMem(const void* data, int32_t size) {
    // The sign has to be tested before the cast below: a size of -1 would turn into the largest
    // size_t.
    if (!data || size <= 0) return 0;
    try {
        return Library().AddSound(
            std::make_shared<kavo::av::TMemoryAvSource>(data, static_cast<size_t>(size)));
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
KAVO_EXPORT void kavoSndmanDel(kavo_handle item) {
    Library().DeleteSound(item);
}

// Sounds have only play, pan and volume here: no pause, position, repeat or end to ask for. A
// caller that needs those has to add the data as a voice.
KAVO_EXPORT void kavoSoundPlay(kavo_handle item) {
    if (const auto v = Library().Sound(item)) v->Play();
    Library().Wake();
}
KAVO_EXPORT int32_t kavoSoundGetPan(kavo_handle item) {
    return OnSound(item, [](auto& v) { return v.Pan(); });
}
KAVO_EXPORT void kavoSoundSetPan(kavo_handle item, int32_t pan) {
    if (const auto v = Library().Sound(item)) v->SetPan(pan);
}
// The same fallback as in kavoOggGetVol: an unknown sound counts as silent, where 0 would be a
// misleading answer.
KAVO_EXPORT int32_t kavoSoundGetVol(kavo_handle item) {
    return OnSound(
        item, [](auto& v) { return v.Volume(); }, -10000);
}
KAVO_EXPORT void kavoSoundSetVol(kavo_handle item, int32_t volume) {
    if (const auto v = Library().Sound(item)) v->SetVolume(volume);
}

// The count comes from ReadScreenModes; the two calls below then name a mode by its index alone.
KAVO_EXPORT int32_t kavoScreenGetVideoModeCount(void) {
    return Library().ReadScreenModes();
}
KAVO_EXPORT kavo_bool kavoScreenGetVideoMode(int32_t index, KavoVideoMode* mode) {
    // The null test comes first and ends the expression, so ScreenMode is not reached without a
    // place to write to.
    return Bool(mode && Library().ScreenMode(index, *mode));
}
// The index goes on unchecked; SetScreenMode decides, and its refusal comes back as KAVO_FALSE.
KAVO_EXPORT kavo_bool kavoScreenSetVideoMode(int32_t index) {
    return Bool(Library().SetScreenMode(index));
}

// Takes the sound from memory. Data and size go on as they are, without the tests that
// kavoSndmanAddMem makes, so an empty or null block is left to AddWmaVoice.
KAVO_EXPORT kavo_handle kavoWmpmanAdd(const void* data, int32_t size) {
    return Library().AddWmaVoice(data, size);
}
KAVO_EXPORT void kavoWmpmanDel(kavo_handle item) {
    Library().DeleteWmaVoice(item);
}
// Ignored like the message for kavoOggmanProcessEvent.
KAVO_EXPORT int32_t kavoWmpmanProcessEvent(const KavoMessage*) {
    return 0;
}
KAVO_EXPORT void kavoWmpmanRestore(void) {}

// The kavoWmp calls follow the kavoOgg ones in behaviour, wakes and fallbacks, but reach their
// voices through WmaVoice. A change to one group usually belongs in the other as well.
KAVO_EXPORT void kavoWmpPlay(kavo_handle item) {
    if (const auto v = Library().WmaVoice(item)) v->Play();
    Library().Wake();
}
KAVO_EXPORT void kavoWmpPause(kavo_handle item) {
    if (const auto v = Library().WmaVoice(item)) v->Pause();
}
KAVO_EXPORT int32_t kavoWmpGetLen(kavo_handle item) {
    return OnWma(item, [](auto& v) { return v.LengthMs(); });
}
KAVO_EXPORT int32_t kavoWmpGetPosition(kavo_handle item) {
    return OnWma(item, [](auto& v) { return v.PositionMs(); });
}
// Wakes for the same reason as kavoOggSetPosition.
KAVO_EXPORT void kavoWmpSetPosition(kavo_handle item, int32_t ms) {
    if (const auto v = Library().WmaVoice(item)) v->SetPositionMs(ms);
    Library().Wake();
}
// In bytes, as are the size and the write offset below; again three separate lookups, not one
// snapshot.
KAVO_EXPORT int32_t kavoWmpGetBuffPos(kavo_handle item) {
    return OnWma(item, [](auto& v) { return v.ReadOffsetBytes(); });
}
KAVO_EXPORT int32_t kavoWmpGetBuffSize(kavo_handle item) {
    return OnWma(item, [](auto& v) { return v.RingBytes(); });
}
KAVO_EXPORT int32_t kavoWmpGetWritePos(kavo_handle item) {
    return OnWma(item, [](auto& v) { return v.WriteOffsetBytes(); });
}
KAVO_EXPORT int32_t kavoWmpGetPan(kavo_handle item) {
    return OnWma(item, [](auto& v) { return v.Pan(); });
}
KAVO_EXPORT void kavoWmpSetPan(kavo_handle item, int32_t pan) {
    if (const auto v = Library().WmaVoice(item)) v->SetPan(pan);
}
// Silent for an unknown item, not 0.
KAVO_EXPORT int32_t kavoWmpGetVol(kavo_handle item) {
    return OnWma(
        item, [](auto& v) { return v.Volume(); }, -10000);
}
KAVO_EXPORT void kavoWmpSetVol(kavo_handle item, int32_t volume) {
    if (const auto v = Library().WmaVoice(item)) v->SetVolume(volume);
}
KAVO_EXPORT kavo_bool kavoWmpGetAutoRepeat(kavo_handle item) {
    return OnWma(item, [](auto& v) { return Bool(v.AutoRepeat()); });
}
// This group has no call for the repeat position, unlike kavoOgg, so only repeating itself can be
// switched.
KAVO_EXPORT void kavoWmpSetAutoRepeat(kavo_handle item, kavo_bool repeat) {
    if (const auto v = Library().WmaVoice(item)) v->SetAutoRepeat(repeat != 0);
    Library().Wake();
}
// Never true for an unknown or deleted item.
KAVO_EXPORT kavo_bool kavoWmpIsEnd(kavo_handle item) {
    return OnWma(item, [](auto& v) { return Bool(v.IsEnd()); });
}
KAVO_EXPORT kavo_bool kavoWmpIsPaused(kavo_handle item) {
    return OnWma(item, [](auto& v) { return Bool(v.IsPaused()); });
}
KAVO_EXPORT kavo_bool kavoWmpIsPlaying(kavo_handle item) {
    return OnWma(item, [](auto& v) { return Bool(v.IsPlaying()); });
}

// Both the path and the stream go on unchecked; which of them supplies the movie is settled in
// AddMovie.
KAVO_EXPORT kavo_handle kavoVidmanAdd(const char* path, void* stream, kavo_bool render_into_image) {
    return Library().AddMovie(path, stream, render_into_image != 0);
}
KAVO_EXPORT void kavoVidmanDel(kavo_handle item) {
    Library().DeleteMovie(item);
}
KAVO_EXPORT int32_t kavoVidmanProcessEvent(const KavoMessage*) {
    return 0;
}
// Sets one flag for the whole library, not for a movie. While it is set kavoVideoGetOverlay
// answers KAVO_FALSE for each movie; the voices are not paused here.
KAVO_EXPORT void kavoVidmanSuspend(void) {
    Library().SetVideoSuspended(true);
}
KAVO_EXPORT void kavoVidmanResume(void) {
    Library().SetVideoSuspended(false);
}
// Does nothing, and neither does kavoVidmanRestart: movies are paused one at a time with
// kavoVideoPause.
KAVO_EXPORT void kavoVidmanPause(void) {}
KAVO_EXPORT void kavoVidmanRestart(void) {}
// There is never an image to hand out, which is why kavoVidmanFreeDIB has nothing to free.
KAVO_EXPORT void* kavoVidmanGetDIB(void) {
    return nullptr;
}
KAVO_EXPORT void kavoVidmanFreeDIB(void*) {}

// A movie is played through its voice, which also times the pictures. Voice() is used without a
// null test here and in the calls below, so each movie must have one, even a movie without sound,
// whose track is then silence.
KAVO_EXPORT void kavoVideoPlay(kavo_handle item) {
    if (const auto m = Library().Movie(item)) m->Voice()->Play();
    Library().Wake();
}
KAVO_EXPORT void kavoVideoPause(kavo_handle item) {
    if (const auto m = Library().Movie(item)) m->Voice()->Pause();
}
KAVO_EXPORT kavo_bool kavoVideoIsPaused(kavo_handle item) {
    return OnMovie(item, [](auto& m) { return Bool(m.Voice()->IsPaused()); });
}
KAVO_EXPORT kavo_bool kavoVideoIsPlaying(kavo_handle item) {
    return OnMovie(item, [](auto& m) { return Bool(m.Voice()->IsPlaying()); });
}
// The end is the voice's end. A movie's track is filled with silence up to the movie's length, so
// a movie with short or no sound still gets there: one of 2,000 ms has a track of 88,200 frames at
// 44,100 Hz.
KAVO_EXPORT kavo_bool kavoVideoIsEnd(kavo_handle item) {
    return OnMovie(item, [](auto& m) { return Bool(m.Voice()->IsEnd()); });
}
KAVO_EXPORT int32_t kavoVideoGetLen(kavo_handle item) {
    return OnMovie(item, [](auto& m) { return m.Voice()->LengthMs(); });
}
KAVO_EXPORT int32_t kavoVideoGetPosition(kavo_handle item) {
    return OnMovie(item, [](auto& m) { return m.Voice()->PositionMs(); });
}
// Moves the voice only; the pictures follow because they are timed by it.
KAVO_EXPORT void kavoVideoSetPosition(kavo_handle item, int32_t ms) {
    if (const auto m = Library().Movie(item)) m->Voice()->SetPositionMs(ms);
    Library().Wake();
}
// Either rectangle may arrive as null, since neither is tested here; SetRect has to give that a
// meaning.
KAVO_EXPORT void kavoVideoSetRect(kavo_handle item, const KavoRect* source, const KavoRect* dest) {
    if (const auto m = Library().Movie(item)) m->SetRect(source, dest);
}
KAVO_EXPORT kavo_bool kavoVideoGetVisible(kavo_handle item) {
    return OnMovie(item, [](auto& m) { return Bool(m.Visible()); });
}
// Goes to the movie and not to its voice, so hiding the pictures is a separate matter from pausing
// or muting.
KAVO_EXPORT void kavoVideoSetVisible(kavo_handle item, kavo_bool visible) {
    if (const auto m = Library().Movie(item)) m->SetVisible(visible != 0);
}
KAVO_EXPORT int32_t kavoVideoGetVol(kavo_handle item) {
    return OnMovie(
        item, [](auto& m) { return m.Voice()->Volume(); }, -10000);
}
KAVO_EXPORT void kavoVideoSetVol(kavo_handle item, int32_t volume) {
    if (const auto m = Library().Movie(item)) m->Voice()->SetVolume(volume);
}
KAVO_EXPORT int32_t kavoVideoGetPan(kavo_handle item) {
    return OnMovie(item, [](auto& m) { return m.Voice()->Pan(); });
}
KAVO_EXPORT void kavoVideoSetPan(kavo_handle item, int32_t pan) {
    if (const auto m = Library().Movie(item)) m->Voice()->SetPan(pan);
}
KAVO_EXPORT kavo_bool kavoVideoGetAutoRepeat(kavo_handle item) {
    return OnMovie(item, [](auto& m) { return Bool(m.Voice()->AutoRepeat()); });
}
// Repeat belongs to the voice, like the position, and is followed by a wake as for the other
// voices.
KAVO_EXPORT void kavoVideoSetAutoRepeat(kavo_handle item, kavo_bool repeat) {
    if (const auto m = Library().Movie(item)) m->Voice()->SetAutoRepeat(repeat != 0);
    Library().Wake();
}
// A width or height of 0 can mean an unknown handle, so test for it before dividing by either.
KAVO_EXPORT int32_t kavoVideoGetSourceWidth(kavo_handle item) {
    return OnMovie(item, [](auto& m) { return m.SourceWidth(); });
}
KAVO_EXPORT int32_t kavoVideoGetSourceHeight(kavo_handle item) {
    return OnMovie(item, [](auto& m) { return m.SourceHeight(); });
}
KAVO_EXPORT kavo_bool kavoVideoNeedPaint(kavo_handle item) {
    return OnMovie(item, [](auto& m) { return Bool(m.NeedPaint()); });
}
// Written without OnMovie, whose int32_t result could not carry a pointer. The frame is lent, not
// given: the caller must not free it, and kavoVideoReleaseDC does nothing with it.
KAVO_EXPORT const KavoFrame* kavoVideoGetDC(kavo_handle item) {
    const auto movie = Library().Movie(item);
    return movie ? movie->GetFrame() : nullptr;
}
KAVO_EXPORT kavo_bool kavoVideoGetOverlay(kavo_handle item, KavoOverlay* overlay) {
    // Refused for all movies while video is suspended, before the handle is even looked up. In
    // both cases the caller's overlay is not written.
    if (!overlay || Library().VideoSuspended()) return KAVO_FALSE;
    return OnMovie(item, [overlay](auto& m) { return Bool(m.GetOverlay(*overlay)); });
}
// Suspending or resuming a single movie has no effect; only kavoVidmanSuspend and
// kavoVidmanResume, for all movies at once, do.
KAVO_EXPORT void kavoVideoSuspend(kavo_handle) {}
KAVO_EXPORT void kavoVideoResume(kavo_handle) {}
// Answers 0 and leaves the caller's buffer untouched.
KAVO_EXPORT int32_t kavoVideoGetDIBInfo(kavo_handle, void*) {
    return 0;
}
// The counterpart of kavoVideoGetDC, with nothing to give back.
KAVO_EXPORT void kavoVideoReleaseDC(kavo_handle, const KavoFrame*) {}

}  // extern "C"

namespace kavo::medialib {

// Null returns to the static library. The library is not owned, so whoever serves one must call
// this again with null, or with another, before destroying it; otherwise the next entry point
// would use a dead object.
void ServeLibrary(TMediaLibrary* library) {
    served = library;
}

// Finds an entry point by its exact name, case included, and returns null for a null or unknown
// name. The address comes back without its type, so the caller must cast it to the right signature
// before the call. An entry point added above needs a line in the table too: without it the symbol
// is exported but not found here.
void* FindEntryPoint(const char* name) {
    struct TEntry {
        const char* name;
        void* address;
    };
// Name and address come from the same token, so they cannot drift apart, and a misspelt name does
// not compile. The cast from a function to a void pointer is one that POSIX systems support, as
// dlsym relies on it.
#define KAVO_ENTRY(fn) \
    { #fn, reinterpret_cast < void*>(&fn) }
    // Built once and shared by all calls. The order does not matter, since the search below goes
    // through it from the start.
    static const TEntry entries[] = {
        KAVO_ENTRY(kavoVersion),
        KAVO_ENTRY(kavoInit),
        KAVO_ENTRY(kavoFinal),
        KAVO_ENTRY(kavoOggmanAdd),
        KAVO_ENTRY(kavoOggmanDel),
        KAVO_ENTRY(kavoOggmanProcessEvent),
        KAVO_ENTRY(kavoOggmanRestore),
        KAVO_ENTRY(kavoOggmanGetCount),
        KAVO_ENTRY(kavoOggmanSetUseThread),
        KAVO_ENTRY(kavoOggmanUpdate),
        KAVO_ENTRY(kavoOggPlay),
        KAVO_ENTRY(kavoOggPause),
        KAVO_ENTRY(kavoOggIsPaused),
        KAVO_ENTRY(kavoOggIsPlaying),
        KAVO_ENTRY(kavoOggIsEnd),
        KAVO_ENTRY(kavoOggGetLen),
        KAVO_ENTRY(kavoOggGetPosition),
        KAVO_ENTRY(kavoOggSetPosition),
        KAVO_ENTRY(kavoOggGetAutoRepeat),
        KAVO_ENTRY(kavoOggSetAutoRepeat),
        KAVO_ENTRY(kavoOggGetRepeatPos),
        KAVO_ENTRY(kavoOggSetRepeatPos),
        KAVO_ENTRY(kavoOggGetPan),
        KAVO_ENTRY(kavoOggSetPan),
        KAVO_ENTRY(kavoOggGetVol),
        KAVO_ENTRY(kavoOggSetVol),
        KAVO_ENTRY(kavoOggGetBuffSize),
        KAVO_ENTRY(kavoOggGetBuffPos),
        KAVO_ENTRY(kavoOggGetWritePos),
        KAVO_ENTRY(kavoOggStrmanAdd),
        KAVO_ENTRY(kavoOggStrmanDel),
        KAVO_ENTRY(kavoOggStrGetSize),
        KAVO_ENTRY(kavoOggStrRead),
        KAVO_ENTRY(kavoOggStrGetPos),
        KAVO_ENTRY(kavoOggStrSetPos),
        KAVO_ENTRY(kavoOggStrGetLen),
        KAVO_ENTRY(kavoOggStrGetFormat),
        KAVO_ENTRY(kavoSndmanAdd),
        KAVO_ENTRY(kavoSndmanAddMem),
        KAVO_ENTRY(kavoSndmanDel),
        KAVO_ENTRY(kavoSoundPlay),
        KAVO_ENTRY(kavoSoundGetPan),
        KAVO_ENTRY(kavoSoundSetPan),
        KAVO_ENTRY(kavoSoundGetVol),
        KAVO_ENTRY(kavoSoundSetVol),
        KAVO_ENTRY(kavoScreenGetVideoModeCount),
        KAVO_ENTRY(kavoScreenGetVideoMode),
        KAVO_ENTRY(kavoScreenSetVideoMode),
        KAVO_ENTRY(kavoWmpmanAdd),
        KAVO_ENTRY(kavoWmpmanDel),
        KAVO_ENTRY(kavoWmpmanProcessEvent),
        KAVO_ENTRY(kavoWmpmanRestore),
        KAVO_ENTRY(kavoWmpPlay),
        KAVO_ENTRY(kavoWmpPause),
        KAVO_ENTRY(kavoWmpGetLen),
        KAVO_ENTRY(kavoWmpGetPosition),
        KAVO_ENTRY(kavoWmpSetPosition),
        KAVO_ENTRY(kavoWmpGetBuffPos),
        KAVO_ENTRY(kavoWmpGetBuffSize),
        KAVO_ENTRY(kavoWmpGetWritePos),
        KAVO_ENTRY(kavoWmpGetPan),
        KAVO_ENTRY(kavoWmpSetPan),
        KAVO_ENTRY(kavoWmpGetVol),
        KAVO_ENTRY(kavoWmpSetVol),
        KAVO_ENTRY(kavoWmpGetAutoRepeat),
        KAVO_ENTRY(kavoWmpSetAutoRepeat),
        KAVO_ENTRY(kavoWmpIsEnd),
        KAVO_ENTRY(kavoWmpIsPaused),
        KAVO_ENTRY(kavoWmpIsPlaying),
        KAVO_ENTRY(kavoVidmanAdd),
        KAVO_ENTRY(kavoVidmanDel),
        KAVO_ENTRY(kavoVidmanProcessEvent),
        KAVO_ENTRY(kavoVidmanSuspend),
        KAVO_ENTRY(kavoVidmanResume),
        KAVO_ENTRY(kavoVidmanPause),
        KAVO_ENTRY(kavoVidmanRestart),
        KAVO_ENTRY(kavoVidmanGetDIB),
        KAVO_ENTRY(kavoVidmanFreeDIB),
        KAVO_ENTRY(kavoVideoPlay),
        KAVO_ENTRY(kavoVideoPause),
        KAVO_ENTRY(kavoVideoIsPaused),
        KAVO_ENTRY(kavoVideoIsPlaying),
        KAVO_ENTRY(kavoVideoIsEnd),
        KAVO_ENTRY(kavoVideoGetLen),
        KAVO_ENTRY(kavoVideoGetPosition),
        KAVO_ENTRY(kavoVideoSetPosition),
        KAVO_ENTRY(kavoVideoSetRect),
        KAVO_ENTRY(kavoVideoGetVisible),
        KAVO_ENTRY(kavoVideoSetVisible),
        KAVO_ENTRY(kavoVideoGetVol),
        KAVO_ENTRY(kavoVideoSetVol),
        KAVO_ENTRY(kavoVideoGetPan),
        KAVO_ENTRY(kavoVideoSetPan),
        KAVO_ENTRY(kavoVideoGetAutoRepeat),
        KAVO_ENTRY(kavoVideoSetAutoRepeat),
        KAVO_ENTRY(kavoVideoGetSourceWidth),
        KAVO_ENTRY(kavoVideoGetSourceHeight),
        KAVO_ENTRY(kavoVideoNeedPaint),
        KAVO_ENTRY(kavoVideoGetDC),
        KAVO_ENTRY(kavoVideoGetOverlay),
        KAVO_ENTRY(kavoVideoSuspend),
        KAVO_ENTRY(kavoVideoResume),
        KAVO_ENTRY(kavoVideoGetDIBInfo),
        KAVO_ENTRY(kavoVideoReleaseDC),
    };
#undef KAVO_ENTRY
    // strcmp must not be given a null.
    if (!name) return nullptr;
    for (const TEntry& entry : entries)
        if (std::strcmp(entry.name, name) == 0) return entry.address;
    return nullptr;
}

}  // namespace kavo::medialib
