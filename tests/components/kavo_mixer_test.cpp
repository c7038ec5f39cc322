// Volume fades over the global clock: the volumes a fade sets as time passes, for decibel and linear
// (MIDI) items, its start, its end and clocks that wrap.
#include "components/kavo_mixer.h"

#include <gtest/gtest.h>

#include <memory>

#include "media/media_managers.h"
#include "script/run_state.h"

namespace kavo {
namespace {

class FakeItem : public TDMediaItem {
public:
    using TDMediaItem::TDMediaItem;
    int32_t volume = 0;
    int plays = 0;
    int32_t GetVolume() override { return volume; }
    void SetVolume(int32_t value) override { volume = value; }
    void Play() override { ++plays; }
};

struct Sample {
    uint32_t elapsed;
    int32_t volume;
    bool finished;
};

// Steps the fade once at the start and then at each elapsed time; the volume and the answer each time.
void Expect(TKavoMixer& fade, FakeItem& item, uint32_t start, std::initializer_list<Sample> samples) {
    GlobalClock = start;
    EXPECT_FALSE(fade.Step());
    for (const Sample& s : samples) {
        SCOPED_TRACE(testing::Message() << "after " << s.elapsed << " ms");
        GlobalClock = start + s.elapsed;
        EXPECT_EQ(fade.Step(), s.finished);
        EXPECT_EQ(item.volume, s.volume);
    }
}

class KavoMixer : public ::testing::Test {
protected:
    ~KavoMixer() override { GlobalClock = 0; }
    TOggManager ogg;
    TMidiManager midi;
};

TEST_F(KavoMixer, AFadeInStartsSilentAndReachesItsTargetInTheUpperHalf) {
    FakeItem item(ogg);
    item.volume = -300;
    TKavoMixerFadein fade(&item, 0, 1000);
    GlobalClock = 5000;
    EXPECT_FALSE(fade.Step());
    EXPECT_EQ(item.volume, -10000);
    EXPECT_EQ(item.plays, 1);
    TKavoMixerFadein again(&item, 0, 1000);
    Expect(again, item, 7000, {{0, -5000, false}, {500, -2500, false}, {999, -5, false}, {1000, 0, true}});
}

TEST_F(KavoMixer, AFadeOutGoesHalfWayDownAndLeavesItsLastVolume) {
    FakeItem item(ogg);
    TKavoMixerFadeout fade(&item, 1000);
    Expect(fade, item, 100, {{0, 0, false}, {500, -2500, false}, {999, -4995, false}, {1000, -4995, true}});
    EXPECT_EQ(item.plays, 0);
    // From a lower start the half-way point is lower too.
    item.volume = -2000;
    TKavoMixerFadeout lower(&item, 1000);
    Expect(lower, item, 100, {{500, -4000, false}});
}

TEST_F(KavoMixer, AMidiItemMovesLinearlyAllTheWay) {
    FakeItem item(midi);
    ASSERT_TRUE(HasLinearVolume(item));
    ASSERT_FALSE(HasLinearVolume(FakeItem(ogg)));
    TKavoMixerFadein in(&item, -5000, 1000);
    Expect(in, item, 0, {{0, -10000, false}, {500, -7500, false}, {1000, -5000, true}, {4000, -5000, true}});
    item.volume = -2000;
    TKavoMixerFadeout out(&item, 1000);
    Expect(out, item, 0, {{250, -4000, false}, {750, -8000, false}});
}

TEST_F(KavoMixer, ShortNegativeLongAndWrappingFades) {
    FakeItem item(ogg);
    // A fade of 0 ms starts the item silent, then sets the target and ends.
    TKavoMixerFadein instant(&item, -300, 0);
    Expect(instant, item, 10, {{0, -300, true}});
    // A negative length counts as 0, not as 49 days.
    TKavoMixerFadeout negative(&item, -1);
    Expect(negative, item, 10, {{0, -300, true}});
    // Ten minutes of a linear fade: the time passed times the way to go needs more than 32 bits.
    FakeItem music(midi);
    TKavoMixerFadein slow(&music, 0, 600000);
    Expect(slow, music, 0, {{300000, -5000, false}, {599999, -1, false}, {600000, 0, true}});
    TKavoMixerFadeout slowOut(&item, 600000);
    item.volume = 0;
    Expect(slowOut, item, 0, {{450000, -3750, false}});
    // A clock that wraps between the start and the step.
    TKavoMixerFadein wrapped(&item, 0, 1000);
    Expect(wrapped, item, 0xFFFFFF00u, {{0x200, -2440, false}});
}

}  // namespace
}  // namespace kavo
