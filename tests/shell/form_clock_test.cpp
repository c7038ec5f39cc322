// The player's real project and interpreter under the form's event loop, on a fake clock.
#include <gtest/gtest.h>

#include "components/kavo_base_list.h"
#include "components/kavo_control.h"
#include "engine/project.h"
#include "files/vr_file_manager.h"
#include "platform/text_encoding.h"
#include "platform/timing.h"
#include "script/param_store.h"
#include "script/run_state.h"
#include "script/shell_state.h"
#include "script/sys_func_executor.h"
#include "shell/engine_binding.h"
#include "shell/form_view.h"
#include "shell/scene_binding.h"
#include "tests/support/fake_message_box.h"
#include "tests/support/fake_window.h"
#include "tests/support/page_writer.h"
#include "tests/support/project_writer.h"
#include "tests/support/temp_dir.h"

namespace kavo {
namespace {

using namespace kavo::test;

// Waiting for events is where the fake time passes: the full timeout, at least 1 ms a pass.
class SleepingWindow : public platform::TFakeWindow {
public:
    SleepingWindow(uint32_t& now) : TFakeWindow(640, 480), now_(now) {}
    bool WaitEvent(uint32_t timeoutMs, platform::TWindowEvent& event) override {
        if (TFakeWindow::WaitEvent(timeoutMs, event)) return true;
        now_ += std::max<uint32_t>(1, std::min<uint32_t>(timeoutMs, 1000));
        return false;
    }

private:
    uint32_t& now_;
};

class FormClockTest : public ::testing::TestWithParam<bool> {
protected:
    FormClockTest() {
        CreateFileSystem();
        TerminateFlag = false;
        GlobalClock = 0;
        ProjectFile file;
        dir.Write("kavo.kpb", ProjectFileBytes(file));
    }
    ~FormClockTest() override {
        CloseRequestPending = nullptr;
        RunTimer = platform::TimeGetTime;
        CloseMainWindow = nullptr;
        FormView = nullptr;
        delete ParamMan;
        ParamMan = nullptr;
        delete SysFuncMan;
        SysFuncMan = nullptr;
        FreeFileSystem();
        TerminateFlag = false;
    }

    // The player's form on the folder, with the real project.
    struct Player {
        // project: the project port (the real one unless given); scene: nullptr leaves the scene out.
        Player(FormClockTest& test, bool preview, IProjectPort* projectPort = nullptr,
               IScenePort* scene = nullptr)
            : window(test.now) {
            TFormOptions options;
            options.preview = preview;
            options.executablePath = test.dir.File("KavoPlayerSS");
            options.secondArgument = test.dir.Path().string();
            TFormParts parts;
            parts.window = &window;
            parts.clock = [&test] { return test.now; };
            parts.project = projectPort != nullptr ? projectPort : &project;
            parts.scene = scene;
            form = std::make_unique<TFormView>(options, parts);
            FormView = form.get();
            CloseMainWindow = [] { FormView->PostClose(); };
            CloseRequestPending = [] { return FormView->CloseWaiting(); };
            EXPECT_TRUE(form->FormCreate());
            if (preview) form->InitializeEngine();
        }
        ~Player() {
            if (form->Preview()) form->ShutdownEngine();
        }
        SleepingWindow window;
        TProjectBinding project;
        std::unique_ptr<TFormView> form;
    };

    // Runs the player until the script ends it; the fake milliseconds that passed.
    uint32_t Play(bool preview) {
        const uint32_t start = now;
        Player player(*this, preview);
        while (!player.form->Closed() && now - start < 10000) player.form->RunOnce(UINT32_MAX);
        EXPECT_TRUE(player.form->Closed());
        return now - start;
    }

    TempDir dir;
    FakeMessageBox box;
    uint32_t now = 70000;
};

TEST_P(FormClockTest, AOneSecondWaitTakesOneSecond) {
    PageWriter page;
    page.Wait(None(), Value(Int(1000)));
    page.Terminate();
    dir.Write("start.ksb", page.Bytes());
    const uint32_t elapsed = Play(GetParam());
    EXPECT_GE(elapsed, 1000u);
    EXPECT_LE(elapsed, 1030u);
    EXPECT_GE(GlobalClock.load(), 1000u);
    EXPECT_LE(GlobalClock.load(), elapsed);
    EXPECT_TRUE(box.shown.empty());
}

// Without focus the loop driver rests: the full run then ticks at the display's refresh rate at most, the
// preview at its timer's pace, and the script's one-second wait still takes one second.
TEST_P(FormClockTest, WithoutFocusTheRunTicksNoFasterThanTheDisplayRefreshes) {
    PageWriter page;
    page.Wait(None(), Value(Int(1000)));
    page.Terminate();
    dir.Write("start.ksb", page.Bytes());
    UpdateCount = 0;
    const uint32_t start = now;
    Player player(*this, GetParam());
    player.window.Push(platform::TWindowEvent{platform::WindowEventKind::FocusLost});
    while (!player.form->Closed() && now - start < 10000) player.form->RunOnce(UINT32_MAX);
    ASSERT_TRUE(player.form->Closed());
    EXPECT_GE(now - start, 1000u);
    EXPECT_LE(now - start, GetParam() ? 1250u : 1120u) << "the preview's ticks are 100 ms apart";
    EXPECT_LE(UpdateCount, GetParam() ? 12 : 62) << "ticks in the second the wait took";
    EXPECT_GE(UpdateCount, GetParam() ? 9 : 50);
}

// A heavy scene on a slow machine: every tick takes 350 ms. The script's wait still ends and a property
// motion still reaches its end, a few ticks late at most.
TEST_P(FormClockTest, TicksOf350MillisecondsStillMoveAWaitAndAMotionOn) {
    struct SlowProject : TProjectBinding {
        explicit SlowProject(uint32_t& now) : now_(now) {}
        void Run() override {
            TProjectBinding::Run();
            now_ += 350;
        }
        uint32_t& now_;
    } project(now);
    PageWriter page;
    const Base rt = Base().RunThrough();
    page.Component(CommandCode::BoxNew,
                   {{PR_NAME, Value(Text("box"))}, {PR_WIDTH, Value(Int(4))}, {PR_HEIGHT, Value(Int(4))}},
                   rt);
    page.PropMotion(Value(Text("mover")), Value(Text("box")), Value(Int(PR_LEFT)), Value(Real(100)),
                    Value(Int(1000)), Value(Int(0)), None(), rt);
    page.Wait(None(), Value(Int(1000)));
    page.SetProp(Value(Text("box")), Value(Int(PR_TOP)), Value(Int(7)), rt);
    page.Wait(None(), Value(Int(100000)));
    dir.Write("start.ksb", page.Bytes());
    TSceneBinding scene(nullptr, {});
    Player player(*this, GetParam(), &project, &scene);
    const uint32_t start = now;
    while (now - start < 3000)
        player.form->RunOnce(UINT32_MAX);
    auto* box = dynamic_cast<TKavoControl*>(Bases->FindComponent("box"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetTop(), 7) << "the wait ended";
    EXPECT_EQ(box->GetLeft(), 100) << "the motion reached its end";
}

TEST_P(FormClockTest, AMissingStartPageIsReportedAndThePlayerStaysUntilClosed) {
    const uint32_t start = now;
    Player player(*this, GetParam());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, platform::Utf8ToCp932("スタートページがありません"));
    while (now - start < 2000) player.form->RunOnce(UINT32_MAX);
    EXPECT_FALSE(player.form->Closed());
    player.form->HandleEvent(platform::TWindowEvent{platform::WindowEventKind::CloseRequest});
    EXPECT_TRUE(player.form->Closed());
}

// A script that never waits keeps the tick busy; a key pressed meanwhile still ends a full run, which
// shuts down in order. In the preview a key does not close the window, but the window's end does.
TEST_P(FormClockTest, AnEndlessWhileEndsAtAKeyInAFullRunAndAtTheWindowsEnd) {
    static platform::TFakeWindow* window;
    static uint32_t fakeNow;
    fakeNow = 0;
    // Time passes while the script runs: after a second a key goes down, after two the window goes.
    RunTimer = [] {
        fakeNow += 50;
        if (fakeNow == 1000) window->Push({platform::WindowEventKind::KeyDown, 0x41});
        if (fakeNow == 2000) window->Push({platform::WindowEventKind::CloseRequest});
        return fakeNow;
    };
    PageWriter page;
    page.While(True(), 3, Base().RunThrough());
    page.Calc(Assign("i", ocPlus, Var("i"), Int(1)), Base().Indent(1).RunThrough());
    page.WhileLoop(None(), 0);
    dir.Write("start.ksb", page.Bytes());
    Player player(*this, GetParam());
    window = &player.window;
    player.form->RunOnce(UINT32_MAX);
    EXPECT_TRUE(TerminateFlag) << "the tick stopped";
    EXPECT_GT(player.window.peekCount, 0);
    EXPECT_LT(fakeNow, GetParam() ? 2200u : 1200u);
    EXPECT_GE(fakeNow, GetParam() ? 2000u : 1000u);
    player.form->RunOnce(UINT32_MAX);
    EXPECT_TRUE(player.form->Closed());
    EXPECT_TRUE(box.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(FullRunAndPreview, FormClockTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Preview" : "FullRun"; });

}  // namespace
}  // namespace kavo
