#include "tests/media/in_process_library.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "media/media_binding.h"

namespace kavo::test {
namespace {

medialib::TMediaLibrary* current = nullptr;
bool useThread = false;

kavo_bool Bool(bool value) {
    return value ? KAVO_TRUE : KAVO_FALSE;
}

// f's answer for the voice (or decoder) of the handle, 0 for an unknown handle.
template <class F>
auto OnVoice(kavo_handle handle, F f) {
    const auto voice = current->Voice(handle);
    return voice ? f(*voice) : decltype(f(*voice))();
}
template <class F>
int32_t OnStream(kavo_handle handle, F f) {
    const auto stream = current->Stream(handle);
    return stream ? f(*stream) : 0;
}

template <class Fn>
void* Entry(Fn fn) {
    return reinterpret_cast<void*>(fn);
}

const std::map<std::string, void*>& Entries() {
    static const std::map<std::string, void*> entries = {
        {"kavoVersion", Entry(+[]() -> int32_t { return KAVO_VERSION; })},
        {"kavoInit", Entry(+[](void*, void*, void*, void**, KavoStreamGetSizeFn size, KavoStreamReadFn read,
                               KavoStreamGetPositionFn get, KavoStreamSetPositionFn set, KavoFpuFn, KavoFpuFn,
                               kavo_bool) -> kavo_bool {
             current->SetStreamCallbacks({size, read, get, set});
             return KAVO_TRUE;
         })},
        {"kavoFinal", Entry(+[] { current->Final(); })},
        {"kavoOggmanAdd",
         Entry(+[](void* stream, kavo_bool ogg) { return current->AddVoice(stream, ogg != 0); })},
        {"kavoOggmanDel", Entry(+[](kavo_handle h) { current->DeleteVoice(h); })},
        {"kavoOggmanRestore", Entry(+[] {})},
        {"kavoOggmanGetCount", Entry(+[] { return current->VoiceCount(); })},
        {"kavoOggmanSetUseThread", Entry(+[](kavo_bool on) { useThread = on != 0; })},
        {"kavoOggmanUpdate", Entry(+[] { current->Update(); })},
        {"kavoOggPlay", Entry(+[](kavo_handle h) { OnVoice(h, [](auto& v) { v.Play(); }); })},
        {"kavoOggPause", Entry(+[](kavo_handle h) { OnVoice(h, [](auto& v) { v.Pause(); }); })},
        {"kavoOggIsPaused",
         Entry(+[](kavo_handle h) { return OnVoice(h, [](auto& v) { return Bool(v.IsPaused()); }); })},
        {"kavoOggIsPlaying",
         Entry(+[](kavo_handle h) { return OnVoice(h, [](auto& v) { return Bool(v.IsPlaying()); }); })},
        {"kavoOggIsEnd",
         Entry(+[](kavo_handle h) { return OnVoice(h, [](auto& v) { return Bool(v.IsEnd()); }); })},
        {"kavoOggGetLen",
         Entry(+[](kavo_handle h) { return OnVoice(h, [](auto& v) { return v.LengthMs(); }); })},
        {"kavoOggGetPosition",
         Entry(+[](kavo_handle h) { return OnVoice(h, [](auto& v) { return v.PositionMs(); }); })},
        {"kavoOggSetPosition",
         Entry(+[](kavo_handle h, int32_t ms) { OnVoice(h, [ms](auto& v) { v.SetPositionMs(ms); }); })},
        {"kavoOggGetAutoRepeat",
         Entry(+[](kavo_handle h) { return OnVoice(h, [](auto& v) { return Bool(v.AutoRepeat()); }); })},
        {"kavoOggSetAutoRepeat", Entry(+[](kavo_handle h, kavo_bool on) {
             OnVoice(h, [on](auto& v) { v.SetAutoRepeat(on != 0); });
         })},
        {"kavoOggGetRepeatPos",
         Entry(+[](kavo_handle h) { return OnVoice(h, [](auto& v) { return v.RepeatPositionMs(); }); })},
        {"kavoOggSetRepeatPos",
         Entry(+[](kavo_handle h, int32_t ms) { OnVoice(h, [ms](auto& v) { v.SetRepeatPositionMs(ms); }); })},
        {"kavoOggGetPan", Entry(+[](kavo_handle h) { return OnVoice(h, [](auto& v) { return v.Pan(); }); })},
        {"kavoOggSetPan",
         Entry(+[](kavo_handle h, int32_t pan) { OnVoice(h, [pan](auto& v) { v.SetPan(pan); }); })},
        {"kavoOggGetVol",
         Entry(+[](kavo_handle h) { return OnVoice(h, [](auto& v) { return v.Volume(); }); })},
        {"kavoOggSetVol",
         Entry(+[](kavo_handle h, int32_t vol) { OnVoice(h, [vol](auto& v) { v.SetVolume(vol); }); })},
        {"kavoOggStrmanAdd",
         Entry(+[](void* stream, kavo_bool ogg) { return current->AddStream(stream, ogg != 0); })},
        {"kavoOggStrmanDel", Entry(+[](kavo_handle h) { current->DeleteStream(h); })},
        {"kavoOggStrGetSize",
         Entry(+[](kavo_handle h) { return OnStream(h, [](auto& s) { return s.Size(); }); })},
        {"kavoOggStrRead", Entry(+[](kavo_handle h, void* buffer, int32_t count) {
             return OnStream(h, [=](auto& s) { return s.Read(buffer, count); });
         })},
        {"kavoOggStrGetPos",
         Entry(+[](kavo_handle h) { return OnStream(h, [](auto& s) { return s.Position(); }); })},
        {"kavoOggStrSetPos", Entry(+[](kavo_handle h, int32_t at) {
             return OnStream(h, [at](auto& s) { return s.SetPosition(at); });
         })},
        {"kavoOggStrGetLen",
         Entry(+[](kavo_handle h) { return OnStream(h, [](auto& s) { return s.LengthMs(); }); })},
        {"kavoOggStrGetFormat", Entry(+[](kavo_handle h, KavoWaveFormat* format) {
             return OnStream(h, [format](auto& s) {
                 *format = s.Format();
                 return KAVO_TRUE;
             });
         })},
    };
    return entries;
}

}  // namespace

TInProcessLibrary::TInProcessLibrary() {
    if (current) std::abort();
    current = &library_;
    useThread = false;
    InstallMediaBinding(std::make_unique<TMediaBinding>([](const char* name) -> void* {
        const auto found = Entries().find(name);
        return found == Entries().end() ? nullptr : found->second;
    }));
}

TInProcessLibrary::~TInProcessLibrary() {
    InstallMediaBinding(nullptr);
    library_.Final();
    current = nullptr;
}

std::vector<int16_t> TInProcessLibrary::Mix(size_t frames) {
    std::vector<int16_t> out(frames * 2);
    for (size_t at = 0; at < frames;) {
        const size_t n = std::min<size_t>(1024, frames - at);
        library_.Update();
        library_.Mixer().Mix(out.data() + at * 2, n);
        at += n;
    }
    return out;
}

bool TInProcessLibrary::UseThreadAsked() const {
    return useThread;
}

int PeakOf(const std::vector<int16_t>& samples, size_t from, size_t count) {
    int peak = 0;
    for (size_t i = from * 2; i < (from + count) * 2 && i < samples.size(); ++i)
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    return peak;
}

}  // namespace kavo::test
