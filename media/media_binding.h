#pragma once
// The binding of the companion media library (kavo.so) and of the optional log library (KavoLog.so):
// the only code that holds their handles and the table of entry points. Everything else calls an entry
// point through CallKavo, which answers a zero value while no library is bound.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "files/error.h"
#include "media/media_entry_list.h"
#include "platform/media_library/kavo_api.h"

namespace kavo {
namespace platform {
class TSharedLibrary;
}

// clang-format off
enum class EKavoEntry : int {
#define KAVO_ENTRY_ENUM(word) word,
    KAVO_MEDIA_ENTRIES(KAVO_ENTRY_ENUM)
#undef KAVO_ENTRY_ENUM
    Count
};
// clang-format on

// The C name of an entry point.
const char* KavoEntryName(EKavoEntry entry);

// The C type of the entry points called so far; an entry without one cannot be called yet.
template <EKavoEntry E>
struct TKavoEntryType;
#define KAVO_ENTRY_TYPE(word, type)           \
    template <>                               \
    struct TKavoEntryType<EKavoEntry::word> { \
        using Type = type;                    \
    };
KAVO_ENTRY_TYPE(Init, KavoInitFn)
KAVO_ENTRY_TYPE(Final, KavoFinalFn)
KAVO_ENTRY_TYPE(SndmanAdd, KavoSndmanAddFn)
KAVO_ENTRY_TYPE(SndmanAddMem, KavoSndmanAddMemFn)
KAVO_ENTRY_TYPE(SndmanDel, KavoSndmanDelFn)
KAVO_ENTRY_TYPE(SoundPlay, KavoSoundPlayFn)
KAVO_ENTRY_TYPE(SoundGetPan, KavoSoundGetPanFn)
KAVO_ENTRY_TYPE(SoundSetPan, KavoSoundSetPanFn)
KAVO_ENTRY_TYPE(SoundGetVol, KavoSoundGetVolFn)
KAVO_ENTRY_TYPE(SoundSetVol, KavoSoundSetVolFn)
KAVO_ENTRY_TYPE(ScreenGetVideoModeCount, KavoScreenGetVideoModeCountFn)
KAVO_ENTRY_TYPE(ScreenGetVideoMode, KavoScreenGetVideoModeFn)
KAVO_ENTRY_TYPE(ScreenSetVideoMode, KavoScreenSetVideoModeFn)
KAVO_ENTRY_TYPE(VidmanAdd, KavoVidmanAddFn)
KAVO_ENTRY_TYPE(VidmanDel, KavoVidmanDelFn)
KAVO_ENTRY_TYPE(VidmanProcessEvent, KavoVidmanProcessEventFn)
KAVO_ENTRY_TYPE(VidmanSuspend, KavoVidmanSuspendFn)
KAVO_ENTRY_TYPE(VidmanResume, KavoVidmanResumeFn)
KAVO_ENTRY_TYPE(VideoPlay, KavoVideoPlayFn)
KAVO_ENTRY_TYPE(VideoPause, KavoVideoPauseFn)
KAVO_ENTRY_TYPE(VideoIsPaused, KavoVideoIsPausedFn)
KAVO_ENTRY_TYPE(VideoIsPlaying, KavoVideoIsPlayingFn)
KAVO_ENTRY_TYPE(VideoIsEnd, KavoVideoIsEndFn)
KAVO_ENTRY_TYPE(VideoGetLen, KavoVideoGetLenFn)
KAVO_ENTRY_TYPE(VideoGetPosition, KavoVideoGetPositionFn)
KAVO_ENTRY_TYPE(VideoSetPosition, KavoVideoSetPositionFn)
KAVO_ENTRY_TYPE(VideoSetRect, KavoVideoSetRectFn)
KAVO_ENTRY_TYPE(VideoGetVisible, KavoVideoGetVisibleFn)
KAVO_ENTRY_TYPE(VideoSetVisible, KavoVideoSetVisibleFn)
KAVO_ENTRY_TYPE(VideoGetVol, KavoVideoGetVolFn)
KAVO_ENTRY_TYPE(VideoSetVol, KavoVideoSetVolFn)
KAVO_ENTRY_TYPE(VideoGetPan, KavoVideoGetPanFn)
KAVO_ENTRY_TYPE(VideoSetPan, KavoVideoSetPanFn)
KAVO_ENTRY_TYPE(VideoGetAutoRepeat, KavoVideoGetAutoRepeatFn)
KAVO_ENTRY_TYPE(VideoSetAutoRepeat, KavoVideoSetAutoRepeatFn)
KAVO_ENTRY_TYPE(VideoGetSourceWidth, KavoVideoGetSourceWidthFn)
KAVO_ENTRY_TYPE(VideoGetSourceHeight, KavoVideoGetSourceHeightFn)
KAVO_ENTRY_TYPE(VideoNeedPaint, KavoVideoNeedPaintFn)
KAVO_ENTRY_TYPE(VideoGetDC, KavoVideoGetDCFn)
KAVO_ENTRY_TYPE(VideoGetOverlay, KavoVideoGetOverlayFn)
KAVO_ENTRY_TYPE(WmpmanAdd, KavoWmpmanAddFn)
KAVO_ENTRY_TYPE(WmpmanDel, KavoWmpmanDelFn)
KAVO_ENTRY_TYPE(WmpmanProcessEvent, KavoWmpmanProcessEventFn)
KAVO_ENTRY_TYPE(WmpmanRestore, KavoWmpmanRestoreFn)
KAVO_ENTRY_TYPE(WmpPlay, KavoWmpPlayFn)
KAVO_ENTRY_TYPE(WmpPause, KavoWmpPauseFn)
KAVO_ENTRY_TYPE(WmpGetLen, KavoWmpGetLenFn)
KAVO_ENTRY_TYPE(WmpGetPosition, KavoWmpGetPositionFn)
KAVO_ENTRY_TYPE(WmpSetPosition, KavoWmpSetPositionFn)
KAVO_ENTRY_TYPE(WmpGetPan, KavoWmpGetPanFn)
KAVO_ENTRY_TYPE(WmpSetPan, KavoWmpSetPanFn)
KAVO_ENTRY_TYPE(WmpGetVol, KavoWmpGetVolFn)
KAVO_ENTRY_TYPE(WmpSetVol, KavoWmpSetVolFn)
KAVO_ENTRY_TYPE(WmpGetAutoRepeat, KavoWmpGetAutoRepeatFn)
KAVO_ENTRY_TYPE(WmpSetAutoRepeat, KavoWmpSetAutoRepeatFn)
KAVO_ENTRY_TYPE(WmpIsEnd, KavoWmpIsEndFn)
KAVO_ENTRY_TYPE(WmpIsPaused, KavoWmpIsPausedFn)
KAVO_ENTRY_TYPE(WmpIsPlaying, KavoWmpIsPlayingFn)
KAVO_ENTRY_TYPE(OggmanAdd, KavoOggmanAddFn)
KAVO_ENTRY_TYPE(OggmanDel, KavoOggmanDelFn)
KAVO_ENTRY_TYPE(OggmanProcessEvent, KavoOggmanProcessEventFn)
KAVO_ENTRY_TYPE(OggmanRestore, KavoOggmanRestoreFn)
KAVO_ENTRY_TYPE(OggmanGetCount, KavoOggmanGetCountFn)
KAVO_ENTRY_TYPE(OggmanSetUseThread, KavoOggmanSetUseThreadFn)
KAVO_ENTRY_TYPE(OggmanUpdate, KavoOggmanUpdateFn)
KAVO_ENTRY_TYPE(OggPlay, KavoOggPlayFn)
KAVO_ENTRY_TYPE(OggGetBuffPos, KavoOggGetBuffPosFn)
KAVO_ENTRY_TYPE(OggGetBuffSize, KavoOggGetBuffSizeFn)
KAVO_ENTRY_TYPE(OggGetWritePos, KavoOggGetWritePosFn)
KAVO_ENTRY_TYPE(OggPause, KavoOggPauseFn)
KAVO_ENTRY_TYPE(OggIsPaused, KavoOggIsPausedFn)
KAVO_ENTRY_TYPE(OggIsPlaying, KavoOggIsPlayingFn)
KAVO_ENTRY_TYPE(OggGetLen, KavoOggGetLenFn)
KAVO_ENTRY_TYPE(OggGetPosition, KavoOggGetPositionFn)
KAVO_ENTRY_TYPE(OggSetPosition, KavoOggSetPositionFn)
KAVO_ENTRY_TYPE(OggGetAutoRepeat, KavoOggGetAutoRepeatFn)
KAVO_ENTRY_TYPE(OggSetAutoRepeat, KavoOggSetAutoRepeatFn)
KAVO_ENTRY_TYPE(OggGetRepeatPos, KavoOggGetRepeatPosFn)
KAVO_ENTRY_TYPE(OggSetRepeatPos, KavoOggSetRepeatPosFn)
KAVO_ENTRY_TYPE(OggIsEnd, KavoOggIsEndFn)
KAVO_ENTRY_TYPE(OggGetPan, KavoOggGetPanFn)
KAVO_ENTRY_TYPE(OggSetPan, KavoOggSetPanFn)
KAVO_ENTRY_TYPE(OggGetVol, KavoOggGetVolFn)
KAVO_ENTRY_TYPE(OggSetVol, KavoOggSetVolFn)
KAVO_ENTRY_TYPE(OggStrmanAdd, KavoOggStrmanAddFn)
KAVO_ENTRY_TYPE(OggStrmanDel, KavoOggStrmanDelFn)
KAVO_ENTRY_TYPE(OggStrGetSize, KavoOggStrGetSizeFn)
KAVO_ENTRY_TYPE(OggStrRead, KavoOggStrReadFn)
KAVO_ENTRY_TYPE(OggStrGetPos, KavoOggStrGetPosFn)
KAVO_ENTRY_TYPE(OggStrSetPos, KavoOggStrSetPosFn)
KAVO_ENTRY_TYPE(OggStrGetLen, KavoOggStrGetLenFn)
KAVO_ENTRY_TYPE(OggStrGetFormat, KavoOggStrGetFormatFn)
#undef KAVO_ENTRY_TYPE

// The library cannot be loaded or is of the wrong version; the message is the text of the error box.
class EMediaLibraryError : public EKavoError {
public:
    using EKavoError::EKavoError;
};

// One bound media library: its version, checked at construction, and its entry-point table.
class TMediaBinding {
public:
    using TLookup = std::function<void*(const char* name)>;

    // Looks every entry point up by name. Raises EMediaLibraryError with "kavo.dllのバージョンがあいません"
    // when "kavoVersion" is missing or answers anything but 108, or any other entry point is missing:
    // a library that lacks one is not of the version the player was made for.
    explicit TMediaBinding(const TLookup& lookup);
    // The same over a loaded library, which the binding keeps until it is destroyed.
    explicit TMediaBinding(std::unique_ptr<platform::TSharedLibrary> library);
    ~TMediaBinding();
    TMediaBinding(const TMediaBinding&) = delete;
    TMediaBinding& operator=(const TMediaBinding&) = delete;

    int32_t Version() const { return version_; }
    void* Entry(EKavoEntry entry) const { return entries_[static_cast<int>(entry)]; }

private:
    void Bind(const TLookup& lookup);

    std::unique_ptr<platform::TSharedLibrary> library_;
    int32_t version_ = 0;
    void* entries_[static_cast<int>(EKavoEntry::Count)] = {};
};

// The binding of the run; nullptr before InitDll and after FreeDll.
TMediaBinding* MediaBinding();
// Replaces the binding (the old one and its library go); tests install their own.
void InstallMediaBinding(std::unique_ptr<TMediaBinding> binding);

// Calls an entry point of the run's binding; without a binding the call is not made and a zero value is
// the answer.
template <EKavoEntry E, class... Args>
auto CallKavo(Args... args) {
    using Fn = typename TKavoEntryType<E>::Type;
    using Result = std::invoke_result_t<Fn, Args...>;
    const TMediaBinding* binding = MediaBinding();
    const auto fn = binding ? reinterpret_cast<Fn>(binding->Entry(E)) : nullptr;
    if (!fn) return Result();
    return fn(args...);
}

// A Boolean as the library takes it.
inline kavo_bool LibraryBool(bool value) {
    return value ? KAVO_TRUE : KAVO_FALSE;
}

// Loads the media library beside the executable: the file named after it with the extension ".so"
// when that exists, else "kavo.so"; checks its version and binds it. Then loads "KavoLog.so" from
// the same folder when present and starts the log at "dbglog.txt" there. Raises EMediaLibraryError
// with the error box's text when the media library cannot be loaded or has the wrong version.
void BindMediaLibraries(const std::string& executablePath);
// Start-up: BindMediaLibraries for this executable; on failure the "Error" box and the program ends.
void InitDll();
// Shut-down: unloads the media library, ends the log and unloads the log library.
void FreeDll();

// The log library's line writer; nullptr while it is not loaded. The shell hands it to the engine.
using TKavoLogWriteFn = void (*)(const char* text);
TKavoLogWriteFn KavoLogWriteEntry();

// The stream callbacks handed to kavoInit: the stream is the TStream a media item passed to an Add
// entry point. Sizes and positions are 32-bit; a nil stream gives 0; failures give 0, never an exception.
int32_t DllStreamGetSize(void* stream);
int32_t DllStreamRead(void* stream, void* buffer, int32_t count);
int32_t DllStreamGetPosition(void* stream);
// Moves the stream and gives its position read back.
int32_t DllStreamSetPosition(void* stream, int32_t position);
// The FPU callbacks: keep the x87 control word, load it back.
void SaveFpuControlWord();
void RestoreFpuControlWord();

}  // namespace kavo
