// Scripts that make fires and waves on the real scene; the screen surface is read back.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "components/kavo_fire.h"
#include "components/kavo_label.h"
#include "components/kavo_wave.h"
#include "graphics/surface_budget.h"
#include "platform/text_encoding.h"
#include "script/run_state.h"
#include "script/shared_random.h"
#include "tests/engine/scene_fixture.h"
#include "tests/support/vesk_writer.h"

namespace kavo::test {
namespace {

const Base RT = Base().RunThrough();

// Puts name, parent, left and top first and appends the caller's own properties after them. An
// empty parent text is how the scripts here place a component without a parent.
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
    // The 160 x 120 screen is the size the full-screen boxes and the whole-width pixel scans below
    // are written for.
    SceneFireWaveTest() : SceneScriptTest(160, 120) {}

    // Pixels of the area that differ from the colour.
    int CountOther(uint32_t native, int32_t left, int32_t top, int32_t right, int32_t bottom) const {
        // Right and bottom are exclusive, so an area from 20 to 60 is 40 columns wide.
        int n = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x)
                n += Pixel(x, y) != native;
        return n;
    }
    // The topmost row of the area holding a pixel other than the colour; bottom when none.
    int32_t TopOfOther(uint32_t native, int32_t left, int32_t top, int32_t right, int32_t bottom) const {
        // Rows are scanned downwards, so the first hit is the highest one. Returning bottom for an
        // untouched area lets two results be compared with a plain less-than.
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x)
                if (Pixel(x, y) != native) return y;
        return bottom;
    }
};

// All three channels are equal, so the value reads the same in either channel order.
constexpr int32_t kDark = 0x101010;

// The box covers the whole screen from (0, 0), so the fire's place inside it is also its place on
// screen: left column 20, top row 40. The pixel areas in the fire tests are worked out from these
// two numbers.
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
    // A fixed seed makes the flames repeatable, as the checks below depend on how many pixels burn
    // and how high they reach.
    SeedRandom(3);
    PageWriter start;
    // The zooms are passed as None rather than left out; the width check then shows that 40 cells
    // stay 40 pixels wide.
    DarkBoxAndFire(start, {{PR_ORIGWIDTH, Value(Int(40))},
                           {PR_ORIGHEIGHT, Value(Int(40))},
                           {PR_ZOOMX, None()},
                           {PR_ZOOMY, None()},
                           {PR_POWER, Value(Int(100))}});
    Play(start);
    Frames(2, 40);
    auto* fire = dynamic_cast<TKavoFire*>(Bases->FindComponent("fire"));
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->GetCompoType(), LT_FIRE);
    EXPECT_EQ(fire->GetWidth(), 40) << "zoom 256 when the script gives none";
    const uint32_t dark = Native(kDark);
    // The fire fills rows 40 to 79, so these are its last four rows: 40 x 4 = 160 pixels, of which
    // more than 100 must differ from the box.
    EXPECT_GT(CountOther(dark, 20, 76, 60, 80), 100) << "the hot floor burns";
    EXPECT_EQ(CountOther(dark, 0, 0, 160, 40) + CountOther(dark, 0, 80, 160, 120), 0) << "nothing outside";
    for (int32_t y = 76; y < 80; ++y) {
        // Red sits in bits 16 to 23 of a screen pixel and blue in the lowest eight. The shift
        // binds tighter than the mask, so no brackets are needed.
        const uint32_t p = Pixel(30, y);
        EXPECT_GT(p >> 16 & 0xFF, p & 0xFF) << "fire colours are red over blue";
    }
    // A smaller row is higher on the screen, so rising flames make this number fall.
    const int32_t early = TopOfOther(dark, 20, 40, 60, 80);
    Frames(20, 40);
    const int32_t later = TopOfOther(dark, 20, 40, 60, 80);
    EXPECT_LT(later, early) << "the flames rose";

    // Frozen while AniPaused: the picture stays as it is.
    fire->SetAniPaused(true);
    // One frame passes after the pause before anything is sampled, so both pictures compared are
    // drawn while paused.
    Frames(1, 40);
    const uint32_t a = Pixel(30, 70), b = Pixel(45, 66);
    const int32_t before = fire->StepTime();
    Frames(5, 40);
    EXPECT_EQ(fire->StepTime(), before);
    EXPECT_EQ(Pixel(30, 70), a);
    EXPECT_EQ(Pixel(45, 66), b);
}

// Eight fires that each one surface could hold, but not all together: those past the surfaces' budget
// stay empty and the script goes on.
TEST_F(SceneFireWaveTest, FiresPastTheSurfacesBudgetLeaveTheScriptRunning) {
    // The saved value is read when the object is built, which must come before the budget is
    // changed. The destructor puts it back even when a failed ASSERT leaves the test early, so
    // later tests don't inherit the small budget.
    struct TBudget {
        const int64_t saved = SurfaceBudget();
        ~TBudget() { SetSurfaceBudget(saved); }
    } restore;
    // Counted from the bytes already in use, so surfaces that exist before the script don't eat
    // into the allowance. One fire has 2000 x 2000 = 4,000,000 cells, which leaves 2.5 bytes a
    // cell for a single fire.
    SetSurfaceBudget(SurfaceBytesInUse() + 10'000'000);  // one fire of 2000 x 2000 cells and its noise
    PageWriter start;
    // Starts without a value and is set only after the eight fires, so reading TRUE at the end
    // proves the script got past the ones that found no room.
    start.VarNew("after", PT_BOOL, None(), 0, RT);
    for (int i = 0; i < 8; ++i)
        start.Component(CommandCode::FireNew,
                        Placed("fire" + std::to_string(i), "", 0, 0,
                               {{PR_ORIGWIDTH, Value(Int(2000))}, {PR_ORIGHEIGHT, Value(Int(2000))}}),
                        RT);
    start.Calc(Compiled("after = TRUE"), RT).Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(2, 40);
    int burning = 0;
    for (int i = 0; i < 8; ++i) {
        auto* fire = dynamic_cast<TKavoFire*>(Bases->FindComponent("fire" + std::to_string(i)));
        ASSERT_NE(fire, nullptr);
        // A fire past the budget still exists as a component; only its empty grid tells it from
        // the one that burns.
        burning += fire->Grid().IsEmpty() ? 0 : 1;
    }
    EXPECT_EQ(burning, 1);
    EXPECT_LE(SurfaceBytesInUse(), SurfaceBudget());
    ASSERT_NE(Find("after"), nullptr);
    EXPECT_TRUE(Find("after")->GetAsBool());
}

TEST_F(SceneFireWaveTest, ZoomXDoublesTheFiresWidth) {
    PageWriter start;
    // 40 cells at 512 / 256 give 80 pixels, columns 20 to 99; 20 cells at 256 / 256 give rows 40
    // to 59.
    DarkBoxAndFire(start, {{PR_ORIGWIDTH, Value(Int(40))},
                           {PR_ORIGHEIGHT, Value(Int(20))},
                           {PR_ZOOMX, Value(Int(512))},
                           {PR_ZOOMY, Value(Int(256))}});
    Play(start);
    Frames(4, 40);
    const uint32_t dark = Native(kDark);
    EXPECT_EQ(Bases->FindComponent("fire")->GetWidth(), 80);
    // The last four rows hold 80 x 4 = 320 pixels.
    EXPECT_GT(CountOther(dark, 20, 56, 100, 60), 250) << "the floor spans 80 columns";
    EXPECT_EQ(CountOther(dark, 100, 40, 160, 60), 0);
    // At double width each cell covers two pixels. Pairs start at the fire's left edge, column 20,
    // so x and x + 1 belong to the same cell.
    for (int32_t x = 20; x < 100; x += 2)
        ASSERT_EQ(Pixel(x, 58), Pixel(x + 1, 58)) << x;
}

// The wave: the picture's column 0 is told by its colour, so each row's move can be read off the screen.
constexpr int32_t kPictureLeft = 40, kPictureTop = 30, kPictureWidth = 60, kPictureHeight = 50;

// Script colours (0x00BBGGRR): red counts the column, green the row.
uint32_t PictureColour(int32_t x, int32_t y) {
    // Red runs from 4 to 240 and green from 4 to 200, so neither spills into the next byte and no
    // two pixels share a colour. The fixed blue keeps every pixel apart from the black panel.
    // Pixel (0, 0) is 0x800404.
    return static_cast<uint32_t>(x + 1) * 4 | static_cast<uint32_t>(y + 1) * 4 << 8 | 0x800000;
}

std::string PictureFileOf() {
    return WriteVeskPicture(kPictureWidth, kPictureHeight, [](int32_t x, int32_t y) {
        const uint32_t c = PictureColour(x, y);
        // Swaps red and blue, since the picture writer takes 0x00RRGGBB: 0x800404 becomes
        // 0x040480.
        return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    });
}

class SceneWaveTest : public SceneFireWaveTest {
protected:
    // With fire, a fire of 100 x 40 cells at (20, 40) is the wave's only child.
    void PlayWave(int32_t amp, int32_t waveLen, bool fire = false) {
        dir.Write("pic.vsk", PictureFileOf());
        // The wave lies at (0, 0) in a panel that is also at (0, 0), so a screen row is the wave's
        // own row until a test moves the panel.
        PropertyExprs wave{{PR_WIDTH, Value(Int(160))},
                           {PR_HEIGHT, Value(Int(100))},
                           {PR_AMP, Value(Int(amp))},
                           {PR_WAVELEN, Value(Int(waveLen))},
                           {PR_DELAY, Value(Int(2000))}};
        PageWriter start;
        // The panel is black, so a pixel of 0 means that nothing was drawn there.
        start
            .Component(
                CommandCode::BoxNew,
                Placed(
                    "panel", "", 0, 0,
                    {{PR_WIDTH, Value(Int(160))}, {PR_HEIGHT, Value(Int(120))}, {PR_COLOR, Value(Int(0))}}),
                RT)
            .Component(CommandCode::WaveNew, Placed("wave", "panel", 0, 0, wave), RT);
        if (fire)
            start.Component(CommandCode::FireNew,
                            Placed("fire", "wave", 20, 40,
                                   {{PR_ORIGWIDTH, Value(Int(100))},
                                    {PR_ORIGHEIGHT, Value(Int(40))},
                                    {PR_ZOOMX, Value(Int(256))},
                                    {PR_ZOOMY, Value(Int(256))}}),
                            RT);
        else
            start
                .Component(CommandCode::ImgNew,
                           Placed("pic", "wave", kPictureLeft, kPictureTop,
                                  {{PR_SOURCE, Value(Text("pic.vsk"))}, {PR_ALPHA, Value(Int(255))}}),
                           RT)
                .Component(CommandCode::Caption,
                           Placed("title", "wave", 10, 90,
                                  {{PR_FONTHEIGHT, Value(Int(16))},
                                   {PR_FONTCOLOR, Value(Int(0x00FFFF))},
                                   {PR_TEXT, Value(Text(platform::Utf8ToCp932("波")))}}),
                           RT);
        start.Wait(None(), Value(Int(100000)));
        Play(start);
    }
    TKavoWave* Wave() const { return dynamic_cast<TKavoWave*>(Bases->FindComponent("wave")); }
    // Where the picture's column 0 shows on screen row y (the picture's row y - top), or -999.
    int32_t ColumnZeroAt(int32_t y, int32_t top) const {
        // Column 0 has a different green in each picture row, so a row drawn at the wrong height
        // isn't found either. The whole width is searched because a row can move both ways; -999
        // can't pass for a real shift.
        const uint32_t want = Native(static_cast<int32_t>(PictureColour(0, y - top)));
        for (int32_t x = 0; x < 160; ++x)
            if (Pixel(x, y) == want) return x;
        return -999;
    }
    // round(Amp × sin(2π phase / 256 + 2π i / WaveLen)), halves to even.
    static int32_t Expected(int32_t amp, int32_t waveLen, int32_t phase, int32_t row) {
        // The wave length cancels out of the phase term, so 256 phase steps are one full turn at
        // any length. With amplitude 6 and length 64, phase 0 at row 16 gives sin(π / 2), a shift
        // of 6; phase 64 at row 0 gives the same.
        const double step = 2 * std::numbers::pi / waveLen;
        return static_cast<int32_t>(
            std::nearbyint(amp * std::sin(waveLen * (phase / 256.0) * step + row * step)));
    }
};

TEST_F(SceneWaveTest, AScriptsWaveMovesEachRowOfItsChildrenAlongASine) {
    PlayWave(6, 64);
    Frames(2);
    TKavoWave* wave = Wave();
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->GetCompoType(), LT_WAVE);
    const int32_t phase = wave->Phase();
    // With a phase of 0 the row check would pass even if the phase were ignored.
    ASSERT_NE(phase, 0);
    std::vector<int32_t> shifts;
    for (int32_t y = kPictureTop; y < kPictureTop + kPictureHeight; ++y) {
        const int32_t shift = ColumnZeroAt(y, kPictureTop) - kPictureLeft;
        ASSERT_EQ(shift, Expected(6, 64, phase, y)) << "row " << y;
        shifts.push_back(shift);
    }
    // The picture shows 50 of the 64 rows in a wave length, enough to hold part of both the crest
    // and the trough whatever the phase.
    EXPECT_GT(*std::max_element(shifts.begin(), shifts.end()), 3);
    EXPECT_LT(*std::min_element(shifts.begin(), shifts.end()), -3);
    // The picture ends at row 79, so whatever shows from row 86 down comes from the label.
    EXPECT_GT(CountOther(0, 0, 86, 160, 100), 10) << "the label is drawn through the wave too";

    // 16 steps later (8 ticks of 16 ms at 2000 ms a turn) the sine has moved 16 × 64 / 256 = 4 rows down.
    Frames(8);
    // The phase counts down. Adding 256 first keeps the remainder from going negative when the
    // phase is below 16.
    EXPECT_EQ(wave->Phase(), (phase - 16 + 256) % 256);
    // The first four rows are left out because the shifts they now show come from rows above the
    // picture, which weren't recorded.
    for (int32_t y = kPictureTop + 4; y < kPictureTop + kPictureHeight; ++y)
        ASSERT_EQ(ColumnZeroAt(y, kPictureTop) - kPictureLeft,
                  shifts[static_cast<size_t>(y - 4 - kPictureTop)])
            << "row " << y;
}

TEST_F(SceneWaveTest, WithAmplitudeZeroTheRowsAreStraight) {
    PlayWave(0, 64);
    Frames(3);
    // Without a shift no surface of its own stands between the wave's children and the screen.
    EXPECT_EQ(Wave()->GetTargetSurface(), manager->ScreenSurface()) << "straight onto the screen";
    for (int32_t y = kPictureTop; y < kPictureTop + kPictureHeight; ++y)
        ASSERT_EQ(ColumnZeroAt(y, kPictureTop), kPictureLeft) << "row " << y;
}

TEST_F(SceneWaveTest, RowsFollowTheWaveWhenItsParentMoves) {
    PlayWave(6, 64);
    Frames(2);
    Bases->FindComponent("panel")->SetTop(10);
    Frames(1);
    // Read after the frame, because that frame moves the phase on as well.
    const int32_t phase = Wave()->Phase();
    // The sine belongs to the wave's own rows, not to the screen's: with the panel 10 lower,
    // screen row 40 is still wave row 30.
    for (int32_t y = kPictureTop + 10; y < kPictureTop + 10 + kPictureHeight; ++y)
        ASSERT_EQ(ColumnZeroAt(y, kPictureTop + 10) - kPictureLeft, Expected(6, 64, phase, y - 10))
            << "row " << y;
}

TEST_F(SceneWaveTest, AFireInsideAWaveRipples) {
    PlayWave(6, 64, true);
    Frames(4);
    const int32_t phase = Wave()->Phase();
    // The floor's last two rows burn in every column: their left end shows the row's move.
    for (int32_t y = 78; y < 80; ++y) {
        // Counts black pixels from the screen's left edge up to the first burning one, which is at
        // column 20 when the row isn't moved. The limit of 160 ends the scan on an empty row.
        int32_t left = 0;
        while (left < 160 && Pixel(left, y) == 0)
            ++left;
        EXPECT_EQ(left - 20, Expected(6, 64, phase, y)) << "row " << y;
    }
}

TEST_F(SceneWaveTest, ADrawBeforeAnyUpdateFindsItsTarget) {
    // As a Flip draws the scene the moment it starts: the wave has had no update yet.
    PlayWave(6, 64);
    TickGap = 16;
    // Run, Draw and Present are called one by one instead of through Frames, so that no update
    // comes before the draw and Draw itself has to find the target.
    project->Run();
    ASSERT_NE(Wave(), nullptr);
    Bases->Draw();
    manager->Present(&Bases->PresentView());
    EXPECT_EQ(Wave()->Surface().Target, manager->ScreenSurface());
    // Even at phase 0 a sine of amplitude 6 would move many of these rows, so straight rows show
    // that the shifts wait for the first update.
    for (int32_t y = kPictureTop; y < kPictureTop + kPictureHeight; y += 7)
        ASSERT_EQ(ColumnZeroAt(y, kPictureTop), kPictureLeft) << "row " << y << ": drawn, not yet moved";
}

TEST_F(SceneWaveTest, PhaseStepsAndLongGaps) {
    PlayWave(6, 64);
    Frames(1);
    TKavoWave* wave = Wave();
    // Delay and wave length are both divisors in the wave's arithmetic, so the setters raise
    // anything below 1 to 1.
    wave->SetDelay(0);
    EXPECT_EQ(wave->GetDelay(), 1);
    wave->SetWaveLen(-5);
    EXPECT_EQ(wave->GetWaveLen(), 1);
    wave->SetDelay(2000);
    // Taken after the delay is back at 2000, so the sums below start from the state that Update
    // will see.
    const int32_t phase = wave->Phase(), carry = wave->PhaseTime();
    TickGap = 16;
    wave->Update();
    // A tick adds milliseconds x 256 and takes one step per 2000, keeping the rest for the next
    // tick. With no carry, 16 ms give 4096: two steps and a rest of 96.
    EXPECT_EQ(wave->Phase(), (phase - (16 * 256 + carry) / 2000 + 256) % 256);
    EXPECT_EQ(wave->PhaseTime(), (16 * 256 + carry) % 2000);
    // A screen saver's gap of 2.3 hours: 64-bit, and the phase moved by one modulo.
    const int64_t gap = 8280000;
    const int32_t before = wave->Phase(), rest = wave->PhaseTime();
    TickGap = static_cast<int32_t>(gap);
    wave->Update();
    // 8,280,000 x 256 / 2000 is 1,059,840 steps, exactly 4140 turns, so the phase and the carry
    // come out where they were.
    const int64_t steps = (gap * 256 + rest) / 2000;
    // The steps far exceed one turn, so the first remainder can be negative; adding 256 and taking
    // it again brings the result into 0 to 255.
    EXPECT_EQ(wave->Phase(), static_cast<int32_t>(((before - steps) % 256 + 256) % 256));
    EXPECT_EQ(wave->PhaseTime(), static_cast<int32_t>((gap * 256 + rest) % 2000));
}

TEST_F(SceneWaveTest, TheAmplitudeWidensDirtyRectanglesBothWays) {
    PlayWave(-7, 64);
    Frames(1);
    // Only the size of the amplitude counts: 20 - 7 = 13 and 30 + 7 = 37 for either sign. Top and
    // bottom stay, as rows move only sideways.
    for (const int32_t amp : {-7, 7}) {
        Wave()->SetAmp(amp);
        TRect rect{20, 5, 30, 9};
        Wave()->ExtendDirtyRect(rect);
        EXPECT_EQ(rect, (TRect{13, 5, 37, 9})) << amp;
    }
    // INT32_MIN has no positive counterpart in 32 bits, and the rectangle starts 5 short of both
    // limits, so the negation and both sums must be guarded against overflow.
    Wave()->SetAmp(INT32_MIN);
    TRect rect{INT32_MIN + 5, 0, INT32_MAX - 5, 1};
    Wave()->ExtendDirtyRect(rect);
    EXPECT_EQ(rect, (TRect{INT32_MIN, 0, INT32_MAX, 1})) << "saturating";
}

TEST_F(SceneWaveTest, AWaveWithoutAScreenDrawsNothing) {
    PlayWave(6, 64);
    Frames(1);
    // Made directly and given no parent, so it has no screen to draw on. Update and Draw must both
    // get through with a null target.
    TKavoObject* lone = Bases->CreateComponent(LT_WAVE);
    ASSERT_NE(lone, nullptr);
    lone->SetWidth(50);
    lone->SetHeight(50);
    TickGap = 100;
    lone->Update();
    lone->Draw();
    EXPECT_EQ(dynamic_cast<TKavoWave*>(lone)->Surface().Target, nullptr);
    Frames(1);
}

}  // namespace
}  // namespace kavo::test
