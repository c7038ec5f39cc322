// The main window's scene port bound to the real scene.
#include <gtest/gtest.h>

#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "graphics/clip_list.h"
#include "components/kavo_edit.h"
#include "platform/text_encoding.h"
#include "shell/scene_binding.h"

namespace kavo {
namespace {

// The scene goes through its whole life here: no scene, CreateGlobals, use, Finalize. Bases is the
// global that the binding fills and empties, so the test reads results from it directly and needs
// the ASSERT before the first use.
TEST(SceneBinding, DrivesTheMainScene) {
    TSceneBinding scene(nullptr, {});
    EXPECT_FALSE(scene.Exists());
    scene.SetKeyState(0x41, true);  // no scene yet: nothing happens
    scene.CreateGlobals();
    ASSERT_TRUE(scene.Exists());
    ASSERT_NE(Bases, nullptr);
    scene.InitColor();
    scene.SetSize(320, 240);
    EXPECT_EQ(scene.Width(), 320);
    EXPECT_EQ(scene.Height(), 240);
    scene.SetZoom(50);
    EXPECT_EQ(Bases->DisplayScale(), 50);

    scene.SetKeyState(0x41, true);
    EXPECT_TRUE(Bases->IsKeyDown(0x41));
    scene.ResetKeys();
    EXPECT_FALSE(Bases->IsKeyDown(0x41));

    // The reference points into the scene, so it must not be used after Finalize.
    TKavoBase& active = *Bases->ActiveBase();
    scene.SetWheel(true);
    EXPECT_TRUE(active.WheelDownPending);
    EXPECT_FALSE(active.WheelUpPending);
    // Only the up flag is checked after this second call; whether the down flag is still set is
    // left open.
    scene.SetWheel(false);
    EXPECT_TRUE(active.WheelUpPending);

    // Both flags are set on both bases first, so a release that reached only the active base would
    // fail.
    for (int i = 0; i < 2; ++i) Bases->Base(i)->LeftHeld = Bases->Base(i)->RightHeld = true;
    scene.ReleaseButtons();
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(Bases->Base(i)->LeftHeld);
        EXPECT_FALSE(Bases->Base(i)->RightHeld);
    }

    for (int i = 0; i < 2; ++i) {
        Bases->Base(i)->AddDirtyRect({0, 0, 10, 10});
        // Without a recorded rectangle, the zero count after clearing would prove nothing.
        ASSERT_GT(Bases->Base(i)->DirtyRects().Count(), 0);
        scene.ClearDirtyLists(i);
        EXPECT_EQ(Bases->Base(i)->DirtyRects().Count(), 0);
    }

    scene.ProcessInput();
    scene.Update();
    scene.Draw();
    scene.Repaint();  // no screen manager: nothing to show
    scene.Finalize();
    EXPECT_FALSE(scene.Exists());
    EXPECT_EQ(Bases, nullptr);
}

TEST(SceneBinding, TypesIntoTheFocusedTextBox) {
    // The services capture these two locals by reference, so they are declared before the scene
    // and outlive it.
    std::string clipboard;
    bool textInput = false;
    TBasePanel::TServices services;
    services.clipboardText = [&] { return clipboard; };
    services.setClipboardText = [&](const std::string& utf8) { clipboard = utf8; };
    services.textInput = [&](bool on, const TRect&) { textInput = on; };
    TSceneBinding scene(nullptr, std::move(services));
    scene.CreateGlobals();
    scene.SetSize(320, 240);
    EXPECT_FALSE(scene.HasTextFocus());
    EXPECT_FALSE(scene.TextKeyDown(0x41, false, false));
    // The cast to a reference throws std::bad_cast if the factory returns another type.
    auto& edit = dynamic_cast<TKavoEdit&>(*Bases->CreateComponent(LT_EDIT));
    edit.SetParent(Bases->ActiveBase());
    edit.SetWidth(100);
    edit.SetHeight(20);
    // Nothing here sets the focus by hand; it is expected once the box has a parent and a size and
    // Update has run.
    scene.Update();
    ASSERT_TRUE(scene.HasTextFocus());
    EXPECT_TRUE(textInput);
    // The box takes the key, so the same key must not show up as held in the scene below.
    EXPECT_TRUE(scene.TextKeyDown(0x4B, false, false));
    scene.TextInput("かな");
    // Text enters as UTF-8 and is kept as CP932: these two kana shrink from six bytes to four.
    EXPECT_EQ(edit.GetText(), platform::Utf8ToCp932("かな"));
    EXPECT_FALSE(Bases->IsKeyDown(0x4B));
    scene.TextKeyDown('A', false, true);
    scene.TextKeyDown('C', false, true);
    EXPECT_EQ(clipboard, "かな");
    clipboard = "x";
    // The selection from Ctrl+A is still in place, so the paste replaces the kana instead of
    // adding to them.
    scene.TextKeyDown('V', false, true);
    EXPECT_EQ(edit.GetText(), "x");
    scene.Finalize();
    EXPECT_FALSE(textInput) << "text input ends with the last box";
}

}  // namespace
}  // namespace kavo
