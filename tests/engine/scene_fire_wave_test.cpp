// Scripts that make fires and waves on the real scene; the screen surface is read back.
#include <gtest/gtest.h>

#include <string>

#include "components/kavo_fire.h"
#include "engine/run_state.h"
#include "engine/shared_random.h"
#include "tests/engine/scene_fixture.h"

namespace kavo::test {
namespace {

const Base RT = Base().RunThrough();

PropertyExprs Placed(const std::string& name, const std::string& parent, int32_t left, int32_t top,
                     PropertyExprs more) {
    PropertyExprs properties{{PR_NAME, Value(Text(name))},
                             {PR_PARENT, Value(Text(parent))},
                             {PR_LEFT, Value(Int(left))},
                             {PR_TOP, Value(Int(top))}};
    properties.insert(properties.end(), more.begin(), more.end());
    return properties;
}

class SceneFireWaveTest : public SceneScriptTest {
protected:
    SceneFireWaveTest() : SceneScriptTest(160, 120) {}

    // Ticks of the given gap, as the shell runs them.
    void FramesOf(int32_t gap, int count) {
        for (int i = 0; i < count; ++i) {
            TickGap = gap;
            GlobalClock += static_cast<uint32_t>(gap);
            Bases->ProcessInput();
            project->Run();
            Bases->Update();
            Bases->Draw();
            manager->Present(&Bases->PresentView());
        }
    }
    // Pixels of the area that differ from the colour.
    int CountOther(uint32_t native, int32_t left, int32_t top, int32_t right, int32_t bottom) const {
        int n = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x)
                n += Pixel(x, y) != native;
        return n;
    }
    // The topmost row of the area holding a pixel other than the colour; bottom when none.
    int32_t TopOfOther(uint32_t native, int32_t left, int32_t top, int32_t right, int32_t bottom) const {
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x)
                if (Pixel(x, y) != native) return y;
        return bottom;
    }
};

constexpr int32_t kDark = 0x101010;

void DarkBoxAndFire(PageWriter& start, PropertyExprs fire) {
    start
        .Component(
            CommandCode::BoxNew,
            Placed(
                "dark", "", 0, 0,
                {{PR_WIDTH, Value(Int(160))}, {PR_HEIGHT, Value(Int(120))}, {PR_COLOR, Value(Int(kDark))}}),
            RT)
        .Component(CommandCode::FireNew, Placed("fire", "dark", 20, 40, fire), RT)
        .Wait(None(), Value(Int(100000)));
}

TEST_F(SceneFireWaveTest, AScriptsFireBurnsAndRises) {
    SeedRandom(3);
    PageWriter start;
    DarkBoxAndFire(start, {{PR_ORIGWIDTH, Value(Int(40))},
                           {PR_ORIGHEIGHT, Value(Int(40))},
                           {PR_ZOOMX, None()},
                           {PR_ZOOMY, None()},
                           {PR_POWER, Value(Int(100))}});
    Play(start);
    FramesOf(40, 2);
    auto* fire = dynamic_cast<TKavoFire*>(Bases->FindComponent("fire"));
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->GetCompoType(), LT_FIRE);
    EXPECT_EQ(fire->GetWidth(), 40) << "zoom 256 when the script gives none";
    const uint32_t dark = Native(kDark);
    EXPECT_GT(CountOther(dark, 20, 76, 60, 80), 100) << "the hot floor burns";
    EXPECT_EQ(CountOther(dark, 0, 0, 160, 40) + CountOther(dark, 0, 80, 160, 120), 0) << "nothing outside";
    for (int32_t y = 76; y < 80; ++y) {
        const uint32_t p = Pixel(30, y);
        EXPECT_GT(p >> 16 & 0xFF, p & 0xFF) << "fire colours are red over blue";
    }
    const int32_t early = TopOfOther(dark, 20, 40, 60, 80);
    FramesOf(40, 20);
    const int32_t later = TopOfOther(dark, 20, 40, 60, 80);
    EXPECT_LT(later, early) << "the flames rose";

    // Frozen while AniPaused: the picture stays as it is.
    fire->SetAniPaused(true);
    FramesOf(40, 1);
    const uint32_t a = Pixel(30, 70), b = Pixel(45, 66);
    const int32_t before = fire->StepTime();
    FramesOf(40, 5);
    EXPECT_EQ(fire->StepTime(), before);
    EXPECT_EQ(Pixel(30, 70), a);
    EXPECT_EQ(Pixel(45, 66), b);
}

TEST_F(SceneFireWaveTest, ZoomXDoublesTheFiresWidth) {
    PageWriter start;
    DarkBoxAndFire(start, {{PR_ORIGWIDTH, Value(Int(40))},
                           {PR_ORIGHEIGHT, Value(Int(20))},
                           {PR_ZOOMX, Value(Int(512))},
                           {PR_ZOOMY, Value(Int(256))}});
    Play(start);
    FramesOf(40, 4);
    const uint32_t dark = Native(kDark);
    EXPECT_EQ(Bases->FindComponent("fire")->GetWidth(), 80);
    EXPECT_GT(CountOther(dark, 20, 56, 100, 60), 250) << "the floor spans 80 columns";
    EXPECT_EQ(CountOther(dark, 100, 40, 160, 60), 0);
    for (int32_t x = 20; x < 100; x += 2)
        ASSERT_EQ(Pixel(x, 58), Pixel(x + 1, 58)) << x;
}

}  // namespace
}  // namespace kavo::test
