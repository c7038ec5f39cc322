// The built kavo.so, loaded as the player loads it and driven only through its exported entry points,
// with SDL's dummy sound driver playing in real time.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/media_library/kavo_api.h"
#include "tests/support/callback_stream.h"
#include "tests/support/ogg_writer.h"
#include "tests/support/wav_writer.h"

namespace kavo::test {
namespace {

// Loads the library once for the whole suite and calls it only through looked-up symbols. A test
// that plays anything calls Init first; TearDown then ends the library's work, so the next test
// starts from an empty one.
class MediaEntryPoints : public ::testing::Test {
protected:
    // The last argument 0 keeps a sound driver already chosen in the environment; the dummy one is
    // only the default. RTLD_NOW makes an unresolved symbol fail here instead of at a first call,
    // and RTLD_LOCAL keeps the library's symbols from satisfying references of libraries loaded
    // later.
    static void SetUpTestSuite() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        module_ = dlopen(KAVO_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr) << dlerror();
    }
    static void TearDownTestSuite() {
        if (module_) dlclose(module_);
        module_ = nullptr;
    }

    // The cast checks nothing, so Fn has to be the type that belongs to the name. A name that is
    // not exported gives a null pointer, and calling that crashes the test; the export test
    // therefore asks dlsym itself.
    template <class Fn>
    static Fn Get(const char* name) {
        return reinterpret_cast<Fn>(dlsym(module_, name));
    }

    // Hands over the four functions through which the library reads a TCallbackStream. The
    // decoding thread is switched on because the tests that play sounds only wait and never call
    // kavoOggmanUpdate to move the decoding along.
    void Init() {
        ASSERT_NE(module_, nullptr);
        Get<KavoInitFn>("kavoInit")(nullptr, nullptr, nullptr, nullptr, TCallbackStream::GetSize,
                                    TCallbackStream::Read, TCallbackStream::GetPosition,
                                    TCallbackStream::SetPosition, nullptr, nullptr, KAVO_FALSE);
        Get<KavoOggmanSetUseThreadFn>("kavoOggmanSetUseThread")(KAVO_TRUE);
    }
    // Runs before streams_ is destroyed, so the library lets go of its items while their streams
    // still exist. It also runs after the export test, which never calls Init, so kavoFinal has to
    // bear being called without kavoInit.
    void TearDown() override {
        if (module_) Get<KavoFinalFn>("kavoFinal")();
    }

    // Waits, in real time, until the condition holds; false after five seconds.
    template <class F>
    static bool WaitFor(F condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!condition()) {
            // The condition is tried before the clock, so one that came true during the last sleep
            // still counts.
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Outlive kavoFinal in TearDown, as the player's streams outlive their items.
    TCallbackStream* NewStream(std::string bytes) {
        // The library is given the bare pointer. Holding each stream by unique_ptr keeps that
        // address valid when the vector grows.
        streams_.push_back(std::make_unique<TCallbackStream>(std::move(bytes)));
        return streams_.back().get();
    }

    // Static because the suite's set-up and tear-down are static and all its tests share the one
    // loaded library.
    static inline void* module_ = nullptr;
    std::vector<std::unique_ptr<TCallbackStream>> streams_;
};

TEST_F(MediaEntryPoints, ExportsEveryEntryPointOfItsGroups) {
    const char* names[] = {
        "kavoVersion",
        "kavoInit",
        "kavoFinal",
        "kavoOggmanAdd",
        "kavoOggmanDel",
        "kavoOggmanProcessEvent",
        "kavoOggmanRestore",
        "kavoOggmanGetCount",
        "kavoOggmanSetUseThread",
        "kavoOggmanUpdate",
        "kavoOggPlay",
        "kavoOggGetBuffPos",
        "kavoOggGetBuffSize",
        "kavoOggGetWritePos",
        "kavoOggPause",
        "kavoOggIsPaused",
        "kavoOggIsPlaying",
        "kavoOggGetLen",
        "kavoOggGetPosition",
        "kavoOggSetPosition",
        "kavoOggGetAutoRepeat",
        "kavoOggSetAutoRepeat",
        "kavoOggGetRepeatPos",
        "kavoOggSetRepeatPos",
        "kavoOggIsEnd",
        "kavoOggGetPan",
        "kavoOggSetPan",
        "kavoOggGetVol",
        "kavoOggSetVol",
        "kavoOggStrmanAdd",
        "kavoOggStrmanDel",
        "kavoOggStrGetSize",
        "kavoOggStrRead",
        "kavoOggStrGetPos",
        "kavoOggStrSetPos",
        "kavoOggStrGetLen",
        "kavoOggStrGetFormat",
    };
    for (const char* name : names)
        EXPECT_NE(dlsym(module_, name), nullptr) << name;
    EXPECT_EQ(Get<KavoVersionFn>("kavoVersion")(), 108);
}

TEST_F(MediaEntryPoints, PlaysAWavAndAnOggToTheirEndInRealTime) {
    Init();
    TCallbackStream* wav = NewStream(WriteWav16(2, 44100, std::vector<int16_t>(2 * 8820, 1000)));  // 0.2 s
    TCallbackStream* ogg = NewStream(WriteOggTone(2, 44100, 0.3, 441));
    const auto add = Get<KavoOggmanAddFn>("kavoOggmanAdd");
    const auto is_end = Get<KavoOggIsEndFn>("kavoOggIsEnd");
    const auto is_playing = Get<KavoOggIsPlayingFn>("kavoOggIsPlaying");
    const kavo_handle w = add(wav, KAVO_FALSE);
    const kavo_handle o = add(ogg, KAVO_TRUE);
    ASSERT_NE(w, 0);
    ASSERT_NE(o, 0);
    EXPECT_NE(w, o);
    EXPECT_EQ(Get<KavoOggmanGetCountFn>("kavoOggmanGetCount")(), 2);
    // 8,820 frames at 44,100 Hz: 8,820 * 1000 / 44,100 = 200 ms.
    EXPECT_EQ(Get<KavoOggGetLenFn>("kavoOggGetLen")(w), 200);
    EXPECT_EQ(is_playing(w), KAVO_FALSE);
    Get<KavoOggPlayFn>("kavoOggPlay")(w);
    Get<KavoOggPlayFn>("kavoOggPlay")(o);
    EXPECT_EQ(is_playing(w), KAVO_TRUE);
    // Both sounds run at the same time, so the wait lasts about as long as the longer one, 0.3 s,
    // far below the five seconds allowed.
    EXPECT_TRUE(WaitFor([&] { return is_end(w) != 0 && is_end(o) != 0; }));
    EXPECT_EQ(is_playing(w), KAVO_FALSE);
    EXPECT_EQ(Get<KavoOggGetPositionFn>("kavoOggGetPosition")(w), 200);
    Get<KavoOggmanDelFn>("kavoOggmanDel")(w);
    Get<KavoOggmanDelFn>("kavoOggmanDel")(o);
    EXPECT_EQ(Get<KavoOggmanGetCountFn>("kavoOggmanGetCount")(), 0);
}

TEST_F(MediaEntryPoints, PauseHoldsAndPlayResumes) {
    Init();
    TCallbackStream* wav = NewStream(WriteWav16(1, 22050, std::vector<int16_t>(22050 * 5, 1000)));  // 5 s
    const kavo_handle h = Get<KavoOggmanAddFn>("kavoOggmanAdd")(wav, KAVO_FALSE);
    const auto position = Get<KavoOggGetPositionFn>("kavoOggGetPosition");
    Get<KavoOggPlayFn>("kavoOggPlay")(h);
    // Lets the sound get under way first, so the pause holds a position other than 0, which a
    // voice that never started would show too.
    ASSERT_TRUE(WaitFor([&] { return position(h) >= 50; }));
    Get<KavoOggPauseFn>("kavoOggPause")(h);
    EXPECT_EQ(Get<KavoOggIsPausedFn>("kavoOggIsPaused")(h), KAVO_TRUE);
    EXPECT_EQ(Get<KavoOggIsPlayingFn>("kavoOggIsPlaying")(h), KAVO_FALSE);
    // Read after the pause, so what was played up to then is included. Had the sound run on, the
    // 100 ms of sleep would show as a later position.
    const int32_t held = position(h);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(position(h), held);
    Get<KavoOggPlayFn>("kavoOggPlay")(h);
    EXPECT_TRUE(WaitFor([&] { return position(h) >= held + 50; }));
    EXPECT_EQ(Get<KavoOggIsEndFn>("kavoOggIsEnd")(h), KAVO_FALSE);
}

TEST_F(MediaEntryPoints, UnknownHandlesAndMissingArgumentsDoNoHarm) {
    Init();
    // Nothing has been added yet in this test, so none of the three stands for an item. The
    // setters need only return; the getters answer with the neutral values below.
    for (kavo_handle h : {0, -1, 12345}) {
        SCOPED_TRACE(h);
        Get<KavoOggPlayFn>("kavoOggPlay")(h);
        Get<KavoOggPauseFn>("kavoOggPause")(h);
        Get<KavoOggSetPositionFn>("kavoOggSetPosition")(h, 100);
        Get<KavoOggSetAutoRepeatFn>("kavoOggSetAutoRepeat")(h, KAVO_TRUE);
        Get<KavoOggSetRepeatPosFn>("kavoOggSetRepeatPos")(h, 10);
        Get<KavoOggSetPanFn>("kavoOggSetPan")(h, 10);
        Get<KavoOggSetVolFn>("kavoOggSetVol")(h, -10);
        Get<KavoOggmanDelFn>("kavoOggmanDel")(h);
        Get<KavoOggStrmanDelFn>("kavoOggStrmanDel")(h);
        EXPECT_EQ(Get<KavoOggIsPlayingFn>("kavoOggIsPlaying")(h), 0);
        EXPECT_EQ(Get<KavoOggIsPausedFn>("kavoOggIsPaused")(h), 0);
        EXPECT_EQ(Get<KavoOggIsEndFn>("kavoOggIsEnd")(h), 0);
        EXPECT_EQ(Get<KavoOggGetLenFn>("kavoOggGetLen")(h), 0);
        EXPECT_EQ(Get<KavoOggGetPositionFn>("kavoOggGetPosition")(h), 0);
        EXPECT_EQ(Get<KavoOggGetAutoRepeatFn>("kavoOggGetAutoRepeat")(h), 0);
        EXPECT_EQ(Get<KavoOggGetRepeatPosFn>("kavoOggGetRepeatPos")(h), 0);
        EXPECT_EQ(Get<KavoOggGetPanFn>("kavoOggGetPan")(h), 0);
        // The one getter whose neutral answer is not 0: as a volume 0 is full loudness, while
        // -10000 is silence.
        EXPECT_EQ(Get<KavoOggGetVolFn>("kavoOggGetVol")(h), -10000);
        EXPECT_EQ(Get<KavoOggGetBuffSizeFn>("kavoOggGetBuffSize")(h), 0);
        EXPECT_EQ(Get<KavoOggGetBuffPosFn>("kavoOggGetBuffPos")(h), 0);
        EXPECT_EQ(Get<KavoOggGetWritePosFn>("kavoOggGetWritePos")(h), 0);
        // A real buffer with its true size, so that the handle alone is the reason for reading 0
        // bytes.
        char buffer[8];
        EXPECT_EQ(Get<KavoOggStrReadFn>("kavoOggStrRead")(h, buffer, 8), 0);
        EXPECT_EQ(Get<KavoOggStrGetSizeFn>("kavoOggStrGetSize")(h), 0);
        EXPECT_EQ(Get<KavoOggStrGetPosFn>("kavoOggStrGetPos")(h), 0);
        EXPECT_EQ(Get<KavoOggStrSetPosFn>("kavoOggStrSetPos")(h, 5), 0);
        EXPECT_EQ(Get<KavoOggStrGetLenFn>("kavoOggStrGetLen")(h), 0);
        KavoWaveFormat format{};
        EXPECT_EQ(Get<KavoOggStrGetFormatFn>("kavoOggStrGetFormat")(h, &format), KAVO_FALSE);
    }
    EXPECT_EQ(Get<KavoOggmanAddFn>("kavoOggmanAdd")(nullptr, KAVO_TRUE), 0);
    EXPECT_EQ(Get<KavoOggStrmanAddFn>("kavoOggStrmanAdd")(nullptr, KAVO_FALSE), 0);
    EXPECT_EQ(Get<KavoOggmanProcessEventFn>("kavoOggmanProcessEvent")(nullptr), 0);
    Get<KavoOggmanRestoreFn>("kavoOggmanRestore")();
    Get<KavoOggmanUpdateFn>("kavoOggmanUpdate")();

    // From here on the handle is good and the other arguments are bad. The two samples make one
    // stereo frame, 4 bytes in all.
    const kavo_handle s =
        Get<KavoOggStrmanAddFn>("kavoOggStrmanAdd")(NewStream(WriteWav16(2, 44100, {1, 2})), KAVO_FALSE);
    ASSERT_NE(s, 0);
    char bytes[4];
    EXPECT_EQ(Get<KavoOggStrReadFn>("kavoOggStrRead")(s, nullptr, 4), 0);
    EXPECT_EQ(Get<KavoOggStrReadFn>("kavoOggStrRead")(s, bytes, -4), 0);
    // Gets all 4 bytes, the whole sound, which shows that the two refused reads before it did not
    // move the position.
    EXPECT_EQ(Get<KavoOggStrReadFn>("kavoOggStrRead")(s, bytes, 4), 4);
    EXPECT_EQ(Get<KavoOggStrGetFormatFn>("kavoOggStrGetFormat")(s, nullptr), KAVO_FALSE);
    KavoWaveFormat format{};
    EXPECT_EQ(Get<KavoOggStrGetFormatFn>("kavoOggStrGetFormat")(s, &format), KAVO_TRUE);
    EXPECT_EQ(format.channels, 2);
    // The caller provides the memory for this struct, so its size is part of the interface: if it
    // grew on one side only, the library would write past the end of the caller's copy.
    EXPECT_EQ(sizeof(KavoWaveFormat), 18u);
}

}  // namespace
}  // namespace kavo::test
