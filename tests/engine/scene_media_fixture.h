#pragma once
// Scenes whose sounds and movies play through the media library in this process: ticks as the shell
// runs them, each followed by the samples the device would take meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "components/kavo_sound.h"
#include "components/kavo_video.h"
#include "media/media_startup.h"
#include "media/video_items.h"
#include "platform/timing.h"
#include "tests/engine/scene_fixture.h"
#include "tests/media/in_process_library.h"

namespace kavo::test {

// A tone of amplitude 0.5 peaks here at full volume.
constexpr int kFullPeak = 16383;

inline std::vector<int16_t> Tone16(double seconds, double frequency) {
    const auto frames = static_cast<size_t>(seconds * 44100);
    std::vector<int16_t> samples(frames * 2);
    for (size_t i = 0; i < frames; ++i)
        samples[2 * i] = samples[2 * i + 1] =
            static_cast<int16_t>(std::lround(kFullPeak * std::sin(2 * M_PI * frequency * i / 44100)));
    return samples;
}

class SceneMediaTest : public SceneScriptTest {
protected:
    SceneMediaTest() {
        // The movie polls for pictures by the system's clock; here it is the test's.
        SystemMilliseconds = [] { return GlobalClock.load(); };
        MediaInit({}, 0, 0, 0, 0);
        manager->AddOverlaySource(*VideoMan());
    }
    ~SceneMediaTest() override {
        // As at shut-down: the interpreter and the scene go before the media managers.
        EndScene();
        manager->RemoveOverlaySource(*VideoMan());
        MediaFinal();
        SystemMilliseconds = platform::TimeGetTime;
    }

    // Ticks of 16 ms, each followed by the samples the device would take meanwhile; all of them.
    std::vector<int16_t> Play(int frames) {
        std::vector<int16_t> out;
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            const uint32_t now = GlobalClock;
            const size_t due = static_cast<size_t>(uint64_t{now} * 441 / 10) - mixed_;
            const auto block = library.Mix(due);
            mixed_ += due;
            out.insert(out.end(), block.begin(), block.end());
        }
        return out;
    }
    // The largest sample of the last ms of what was mixed.
    static int LastPeak(const std::vector<int16_t>& out, int ms = 16) {
        const size_t frames = static_cast<size_t>(ms) * 441 / 10;
        return PeakOf(out, out.size() / 2 - std::min(frames, out.size() / 2), frames);
    }
    TKavoSound* Sound(const std::string& name) const {
        return dynamic_cast<TKavoSound*>(Bases->FindComponent(name));
    }
    TKavoVideo* Movie(const std::string& name) const {
        return dynamic_cast<TKavoVideo*>(Bases->FindComponent(name));
    }

    // A page that makes one component and waits.
    void Start(CommandCode code, PropertyExprs properties) {
        PageWriter start;
        start.Component(code, std::move(properties), Base().RunThrough()).Wait(None(), Value(Int(100000)));
        SceneScriptTest::Play(start);
    }

    TInProcessLibrary library;
    size_t mixed_ = 0;
};

}  // namespace kavo::test
