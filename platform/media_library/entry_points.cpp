// The exported C entry points: each forwards to the one library instance and ignores unknown handles.
#include "platform/media_library/kavo_api.h"
#include "platform/media_library/media_library.h"

#define KAVO_EXPORT __attribute__((visibility("default")))

namespace {

using kavo::medialib::TMediaLibrary;

TMediaLibrary& Library() {
    static TMediaLibrary library;
    return library;
}

kavo_bool Bool(bool value) {
    return value ? KAVO_TRUE : KAVO_FALSE;
}

// f's answer for the voice of the handle; fallback for an unknown handle.
template <class F>
int32_t OnVoice(kavo_handle handle, F f, int32_t fallback = 0) {
    const auto voice = Library().Voice(handle);
    return voice ? f(*voice) : fallback;
}

template <class F>
int32_t OnStream(kavo_handle handle, F f) {
    const auto stream = Library().Stream(handle);
    return stream ? f(*stream) : 0;
}

}  // namespace

extern "C" {

KAVO_EXPORT int32_t kavoVersion(void) {
    return KAVO_VERSION;
}

KAVO_EXPORT kavo_bool kavoInit(void*, void*, void*, void**, KavoStreamGetSizeFn get_size,
                               KavoStreamReadFn read, KavoStreamGetPositionFn get_position,
                               KavoStreamSetPositionFn set_position, KavoFpuFn, KavoFpuFn, kavo_bool) {
    return Bool(Library().Init({get_size, read, get_position, set_position}));
}

KAVO_EXPORT void kavoFinal(void) {
    Library().Final();
}

KAVO_EXPORT kavo_handle kavoOggmanAdd(void* stream, kavo_bool is_ogg) {
    return Library().AddVoice(stream, is_ogg != 0);
}
KAVO_EXPORT void kavoOggmanDel(kavo_handle item) {
    Library().DeleteVoice(item);
}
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

KAVO_EXPORT void kavoOggPlay(kavo_handle item) {
    if (const auto v = Library().Voice(item)) v->Play();
    Library().Wake();
}
KAVO_EXPORT void kavoOggPause(kavo_handle item) {
    if (const auto v = Library().Voice(item)) v->Pause();
}
KAVO_EXPORT kavo_bool kavoOggIsPaused(kavo_handle item) {
    return OnVoice(item, [](auto& v) { return Bool(v.IsPaused()); });
}
KAVO_EXPORT kavo_bool kavoOggIsPlaying(kavo_handle item) {
    return OnVoice(item, [](auto& v) { return Bool(v.IsPlaying()); });
}
KAVO_EXPORT kavo_bool kavoOggIsEnd(kavo_handle item) {
    return OnVoice(item, [](auto& v) { return Bool(v.IsEnd()); });
}
KAVO_EXPORT int32_t kavoOggGetLen(kavo_handle item) {
    return OnVoice(item, [](auto& v) { return v.LengthMs(); });
}
KAVO_EXPORT int32_t kavoOggGetPosition(kavo_handle item) {
    return OnVoice(item, [](auto& v) { return v.PositionMs(); });
}
KAVO_EXPORT void kavoOggSetPosition(kavo_handle item, int32_t ms) {
    if (const auto v = Library().Voice(item)) v->SetPositionMs(ms);
    Library().Wake();
}
KAVO_EXPORT kavo_bool kavoOggGetAutoRepeat(kavo_handle item) {
    return OnVoice(item, [](auto& v) { return Bool(v.AutoRepeat()); });
}
KAVO_EXPORT void kavoOggSetAutoRepeat(kavo_handle item, kavo_bool repeat) {
    if (const auto v = Library().Voice(item)) v->SetAutoRepeat(repeat != 0);
    Library().Wake();
}
KAVO_EXPORT int32_t kavoOggGetRepeatPos(kavo_handle item) {
    return OnVoice(item, [](auto& v) { return v.RepeatPositionMs(); });
}
KAVO_EXPORT void kavoOggSetRepeatPos(kavo_handle item, int32_t ms) {
    if (const auto v = Library().Voice(item)) v->SetRepeatPositionMs(ms);
}
KAVO_EXPORT int32_t kavoOggGetPan(kavo_handle item) {
    return OnVoice(item, [](auto& v) { return v.Pan(); });
}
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
KAVO_EXPORT int32_t kavoOggGetBuffSize(kavo_handle item) {
    return OnVoice(item, [](auto& v) { return v.RingBytes(); });
}
KAVO_EXPORT int32_t kavoOggGetBuffPos(kavo_handle item) {
    return OnVoice(item, [](auto& v) { return v.ReadOffsetBytes(); });
}
KAVO_EXPORT int32_t kavoOggGetWritePos(kavo_handle item) {
    return OnVoice(item, [](auto& v) { return v.WriteOffsetBytes(); });
}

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
    if (!buffer || count <= 0) return 0;
    return OnStream(decoder, [buffer, count](auto& s) { return s.Read(buffer, count); });
}
KAVO_EXPORT int32_t kavoOggStrGetPos(kavo_handle decoder) {
    return OnStream(decoder, [](auto& s) { return s.Position(); });
}
KAVO_EXPORT int32_t kavoOggStrSetPos(kavo_handle decoder, int32_t position) {
    return OnStream(decoder, [position](auto& s) { return s.SetPosition(position); });
}
KAVO_EXPORT int32_t kavoOggStrGetLen(kavo_handle decoder) {
    return OnStream(decoder, [](auto& s) { return s.LengthMs(); });
}
KAVO_EXPORT kavo_bool kavoOggStrGetFormat(kavo_handle decoder, KavoWaveFormat* format) {
    if (!format) return KAVO_FALSE;
    return OnStream(decoder, [format](auto& s) {
        *format = s.Format();
        return KAVO_TRUE;
    });
}

}  // extern "C"
