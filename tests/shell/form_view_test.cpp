/*
 * Drives TFormView through a full run and a preview against a fake window, project, scene and
 * media, and compares what it did to them. The three engine fakes append to one shared log, so a
 * test can check the order of calls across them as well as within one. In a full run FormCreate
 * also starts the engine and closing shuts it down; a preview needs InitializeEngine and
 * ShutdownEngine called separately. Input arrives through HandleEvent, and ticks come either
 * straight from DoTick or from RunOnce by the clock. Time stands still unless a test moves it, and
 * the process-wide flags and counters are reset around each test.
 */
#include "shell/form_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <new>

#include "script/run_state.h"
#include "script/shell_state.h"
#include "platform/text_encoding.h"
#include "tests/shell/shell_fakes.h"
#include "tests/support/fake_message_box.h"
#include "tests/support/fake_window.h"
#include "tests/support/temp_dir.h"

namespace kavo {
namespace {

using platform::TWindowEvent;
using platform::WindowEventKind;
using test::CallLog;

TWindowEvent Event(WindowEventKind kind, int32_t x = 0, int32_t y = 0) {
    TWindowEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    return e;
}

// A key of 0 stands for a key press without a code, which the full run and the preview treat
// differently.
TWindowEvent Key(WindowEventKind kind, uint8_t key) {
    TWindowEvent e = Event(kind);
    e.key = key;
    return e;
}

// Member order matters: the log comes before the fakes that are built on it, and the form comes
// last, so it is destroyed while the things it points to still exist.
class FormViewTest : public ::testing::Test {
protected:
    // These are globals shared by the whole test program. A test that closes a form leaves
    // TerminateFlag set, which would cut short the first tick of the next one.
    FormViewTest() {
        TerminateFlag = false;
        UpdateCount = 0;
        GlobalClock = 0;
    }
    // The form goes first because its destruction can still run the engine's shut-down; the flag
    // is cleared after that, so nothing done there reaches the next test.
    ~FormViewTest() override {
        form.reset();
        TerminateFlag = false;
    }

    // The form borrows raw pointers, while the fixture keeps ownership. The options are copied
    // here, so folderArgument must be set before the call; project fields such as the size can
    // still be changed until FormCreate or InitializeEngine reads them.
    TFormView& Make(bool preview, int32_t width = 800, int32_t height = 600, bool withScene = true) {
        window = std::make_unique<platform::TFakeWindow>(width, height);
        TFormOptions options;
        options.preview = preview;
        options.executablePath = dir.File("KavoPlayerSS");
        options.secondArgument = folderArgument;
        TFormParts parts;
        parts.window = window.get();
        // Reads the member at the time of the call, so adding to now moves the form's time.
        parts.clock = [this] { return now; };
        parts.project = &project;
        parts.scene = withScene ? &scene : nullptr;
        parts.media = &media;
        parts.startWatchdog = [this] { log.push_back("startWatchdog"); };
        form = std::make_unique<TFormView>(options, parts);
        return *form;
    }
    // A full run after its window creation, the log emptied.
    TFormView& Running() {
        TFormView& f = Make(false);
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and does not
        // compile in a function that returns a reference.
        EXPECT_TRUE(f.FormCreate());
        log.clear();
        return f;
    }

    test::TempDir dir;
    std::optional<std::string> folderArgument;
    test::FakeMessageBox box;
    CallLog log;
    test::FakeProject project{log};
    test::FakeScene scene{log};
    test::FakeMedia media{log};
    uint32_t now = 10000;
    std::unique_ptr<platform::TFakeWindow> window;
    std::unique_ptr<TFormView> form;
};

TEST_F(FormViewTest, AFullRunStartsTheEngineWhileTheWindowIsCreated) {
    // The project holds its title in CP932 and the window takes UTF-8, so the check of the
    // window's title below also covers the conversion.
    project.title = platform::Utf8ToCp932("デモ");
    TFormView& f = Make(false);
    ASSERT_TRUE(f.FormCreate());
    // The sound starts first, and the watchdog once it has: the project after it may take any time.
    EXPECT_EQ(log, (CallLog{"project.SeedRandom", "project.AddFileSources", "project.CreateVariables",
                            "project.CreateFunctions", "media.StartSound", "startWatchdog",
                            "scene.CreateGlobals", "project.Create", "media.Init 640x480 1024x768",
                            "scene.InitColor", "scene.SetSize 640x480"}));
    EXPECT_FALSE(window->cursorVisible);
    EXPECT_EQ(window->title, "デモ");
    EXPECT_EQ(f.Zoom(), 100);
    EXPECT_EQ(f.PanelWidth(), 640);
    EXPECT_EQ(f.PanelHeight(), 480);
    // The panel is centred: (800 - 640) / 2 = 80 across and (600 - 480) / 2 = 60 down.
    EXPECT_EQ(f.PanelLeft(), 80);
    EXPECT_EQ(f.PanelTop(), 60);
    ASSERT_NE(f.Drivers(), nullptr);
    EXPECT_EQ(f.Drivers()->TimeUntilDue(), 1u) << "the loop driver's first wait";
}

// The screen-saver driver takes the refresh of the window's display, again after a display change.
TEST_F(FormViewTest, TheScreenSaverDriverKeepsToTheDisplaysRefresh) {
    TFormView& f = Make(false);
    // A refresh of 50 gives a period of 1000 / 50 = 20. At 100 with a waiting present the full
    // period of 10 would shrink to 7.5, and 8 is expected.
    window->pace = {50, false};
    ASSERT_TRUE(f.FormCreate());
    ASSERT_NE(f.Drivers(), nullptr);
    EXPECT_EQ(f.Drivers()->SaverPeriod(), 20u);
    window->pace = {100, true};
    // Without a selected mode SetFullScreen returns early, and the new pace would not be picked
    // up.
    media.selected = 1;
    f.SetFullScreen(true);
    EXPECT_EQ(f.Drivers()->SaverPeriod(), 8u) << "a quarter shorter where the present waits";
}

TEST_F(FormViewTest, ThePreviewLeavesTheEngineToTheEntryAndZoomsThePanel) {
    TFormView& f = Make(true, 152, 112);
    ASSERT_TRUE(f.FormCreate());
    EXPECT_EQ(log, (CallLog{"project.SeedRandom", "project.AddFileSources", "project.CreateVariables",
                            "project.CreateFunctions"}));
    EXPECT_TRUE(window->cursorVisible);
    // Changed after FormCreate on purpose: the preview takes the project's size when the engine
    // starts, not when the window is created.
    project.width = 800;
    project.height = 600;
    f.InitializeEngine();
    EXPECT_EQ(log.back(), "scene.SetZoom 10");
    // 152 * 100 / 800 = 19 percent, rounded down to a step of ten. The panel is then 800 * 10 /
    // 100 = 80 by 60, and sits at (152 - 80) / 2 = 36 and (112 - 60) / 2 = 26.
    EXPECT_EQ(f.Zoom(), 10);
    EXPECT_EQ(f.PanelWidth(), 80);
    EXPECT_EQ(f.PanelHeight(), 60);
    EXPECT_EQ(f.PanelLeft(), 36);
    EXPECT_EQ(f.PanelTop(), 26);
    ASSERT_NE(f.Drivers(), nullptr);
    EXPECT_EQ(f.Drivers()->TimeUntilDue(), 1u) << "the loop driver's first wait";
}

// The zoom is a percentage cut down to a multiple of ten and never below 10: 152 / 640 is 23
// percent and gives 20, while 152 / 2000 is 7 percent and gives 10.
TEST_F(FormViewTest, PreviewZoom) {
    struct Case {
        int32_t cw, ch, sw, sh, zoom;
    };
    // A scene side of zero or less drops out of the calculation: 0 x 600 goes by the height alone
    // (112 / 600, 18 percent, so 10), 100 x 0 by the width alone (152 percent, so 150), and with
    // neither side usable the zoom is 100. The last case would pass the int32_t range and stops at
    // its largest multiple of ten.
    for (const Case c : {Case{152, 112, 800, 600, 10}, Case{152, 112, 640, 480, 20}, Case{1600, 1200, 800, 600, 200},
                         Case{152, 112, 2000, 2000, 10}, Case{0, 0, 800, 600, 10}, Case{152, 112, 0, 0, 100},
                         Case{152, 112, 0, 600, 10}, Case{152, 112, 100, 0, 150}, Case{152, 112, -5, -5, 100},
                         Case{2000000000, 2000000000, 1, 1, 2147483640}}) {
        EXPECT_EQ(TFormView::PreviewZoom(c.cw, c.ch, c.sw, c.sh), c.zoom) << c.cw << " " << c.sw << "x" << c.sh;
    }
}

TEST_F(FormViewTest, APreviewOfAProjectWithoutSizeHasAnEmptyPanelInTheMiddle) {
    TFormView& f = Make(true, 152, 112);
    project.width = 0;
    project.height = 0;
    ASSERT_TRUE(f.FormCreate());
    f.InitializeEngine();
    EXPECT_EQ(f.PanelWidth(), 0);
    EXPECT_EQ(f.PanelHeight(), 0);
    // With a panel of no width the left edge is simply the window's middle, 152 / 2 = 76.
    EXPECT_EQ(f.PanelLeft(), 76);
    EXPECT_EQ(f.PanelTop(), 56);
}

TEST_F(FormViewTest, AProjectLargerThanTheWindowStartsLeftOfIt) {
    TFormView& f = Make(false, 640, 480);
    // Odd sizes pin the rounding: (640 - 801) / 2 is -80.5 and must give -80, toward zero, where
    // rounding down would give -81. The height works alike, from -60.5 to -60.
    project.width = 801;
    project.height = 601;
    ASSERT_TRUE(f.FormCreate());
    EXPECT_EQ(f.PanelLeft(), -80);
    EXPECT_EQ(f.PanelTop(), -60);
}

TEST_F(FormViewTest, TheTickRunsItsStepsInOrder) {
    TFormView& f = Running();
    f.DoTick();
    // Input is processed before the script runs, so the script sees it in the same tick. Both
    // dirty lists are cleared after the present, once the drawing that depends on them is done.
    EXPECT_EQ(log, (CallLog{"project.DeleteTempFiles", "scene.ProcessInput", "project.Run", "scene.Update",
                            "project.ProcessPending", "scene.Draw", "media.Present",
                            "scene.ClearDirtyLists 0", "scene.ClearDirtyLists 1", "media.ReleaseFrames"}));
    EXPECT_EQ(UpdateCount, 1);
}

TEST_F(FormViewTest, TheSceneKnowsThePanelAndRepaintsAnExposedWindow) {
    TFormView& f = Running();
    // Left, top, width and height. The window gets the same rectangle as the scene, so the two
    // must change together.
    EXPECT_EQ(scene.panel, (std::array<int32_t, 4>{80, 60, 640, 480}));
    EXPECT_EQ(window->panelArea, scene.panel);
    // Exposure repaints at once, without waiting for a tick or running the script.
    f.HandleEvent(Event(WindowEventKind::Exposed));
    EXPECT_EQ(log, (CallLog{"scene.Repaint"}));
}

TEST_F(FormViewTest, WithoutAProjectTheTickDoesNothing) {
    TFormView& f = Running();
    // The check comes before the first step of the tick, so not even the temporary files are
    // touched and UpdateCount stays as it was.
    project.exists = false;
    f.DoTick();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(UpdateCount, 0);
}

TEST_F(FormViewTest, TheTerminateFlagSetByTheScriptEndsTheTickBeforeTheUpdate) {
    TFormView& f = Running();
    // The fake raises TerminateFlag from inside project.Run, so the tick has to look at the flag
    // again after the script returns and not just at its start.
    project.terminateOnRun = true;
    f.DoTick();
    EXPECT_EQ(log, (CallLog{"project.DeleteTempFiles", "scene.ProcessInput", "project.Run"}));
    EXPECT_EQ(UpdateCount, 0);
}

// A component that raises while it draws costs the rest of that tick only: the error is shown once
// per distinct message, the player goes on presenting and ends on its script's Terminate.
TEST_F(FormViewTest, AnExceptionInATickIsReportedOnceAndThePlayerGoesOn) {
    TFormView& f = Running();
    int ticks = 0;
    // Ticks are counted in the script, as a pass of RunOnce in which no driver is due runs none.
    project.onRun = [&] {
        if (++ticks == 6) RequestTermination();
    };
    // The global hook through which a termination request reaches this form. It posts the close
    // instead of closing directly, because the request comes from within a running tick.
    CloseMainWindow = [] { FormView->PostClose(); };
    FormView = &f;
    scene.onDraw = [&] {
        // The same text in two ticks must give one message box; the bad_alloc in the fourth tick
        // shows that standard exceptions are caught as well, with what() as their text.
        if (ticks == 2 || ticks == 3) throw EKavoError(platform::Utf8ToCp932("描けません"));
        if (ticks == 4) throw std::bad_alloc();
    };
    // The bound on ticks ends the loop if the form does not close, so a failure shows up as a
    // failed assertion instead of a hang.
    while (!f.Closed() && ticks < 20) {
        f.RunOnce(0);
        now += 16;
    }
    ASSERT_TRUE(f.Closed());
    std::vector<int> presented;  // the ticks that reached the present
    int tick = 0;
    for (const std::string& entry : log) {
        // A run of the script marks the start of a tick, so a present belongs to the latest run
        // logged before it.
        if (entry == "project.Run") ++tick;
        if (entry == "media.Present") presented.push_back(tick);
    }
    // Ticks 2, 3 and 4 throw in the drawing, which comes before the present, and tick 6 ends right
    // after its script.
    EXPECT_EQ(presented, (std::vector<int>{1, 5}));
    ASSERT_EQ(box.shown.size(), 2u) << "the same message twice is shown once";
    EXPECT_EQ(box.shown[0].text, platform::Utf8ToCp932("描けません"));
    EXPECT_EQ(box.shown[1].text, std::bad_alloc().what());
    EXPECT_EQ(log.back(), "media.Final") << "the engine was shut down in its order";
    // The fixture does not reset this hook, and it would outlive the form it is meant to close.
    CloseMainWindow = nullptr;
}

TEST_F(FormViewTest, ALoadRequestSkipsTheDrawingOfExactlyOneTick) {
    TFormView& f = Running();
    project.loadRequest = true;
    f.DoTick();
    // The tick still counts as an update; it stops after ProcessPending, ahead of the draw, the
    // present and the clean-up that follows them.
    EXPECT_EQ(log, (CallLog{"project.DeleteTempFiles", "scene.ProcessInput", "project.Run", "scene.Update",
                            "project.ProcessPending"}));
    EXPECT_EQ(UpdateCount, 1);
    log.clear();
    f.DoTick();
    // The ten calls of a complete tick: the request does not carry over.
    EXPECT_EQ(log.size(), 10u);
    EXPECT_EQ(UpdateCount, 2);
}

TEST_F(FormViewTest, WithoutSceneAndMediaTheTickRunsTheScript) {
    // The scene alone is null here. Make still hands over the media, so the present and the
    // release of frames stay in the tick while the scene's steps drop out.
    TFormView& f = Make(false, 800, 600, false);
    ASSERT_TRUE(f.FormCreate());
    log.clear();
    f.DoTick();
    EXPECT_EQ(log, (CallLog{"project.DeleteTempFiles", "project.Run", "project.ProcessPending",
                            "media.Present", "media.ReleaseFrames"}));
}

TEST_F(FormViewTest, ClosingAFullRunShutsTheEngineDown) {
    TFormView& f = Running();
    f.HandleEvent(Event(WindowEventKind::CloseRequest));
    EXPECT_TRUE(f.Closed());
    EXPECT_TRUE(TerminateFlag);
    EXPECT_TRUE(window->cursorVisible);
    EXPECT_TRUE(window->hidden);
    // The project is freed before its functions and variables, then the scene, and the media last,
    // so what is freed earlier can still use what is freed later.
    EXPECT_EQ(log, (CallLog{"project.Free", "project.FreeFunctions", "project.FreeVariables",
                            "scene.Finalize", "media.Final"}));
    // The drivers go with the engine, so callers must expect null here after a full run has
    // closed.
    EXPECT_EQ(f.Drivers(), nullptr);
    log.clear();
    f.Close();
    f.ShutdownEngine();
    EXPECT_TRUE(log.empty()) << "once only";
}

TEST_F(FormViewTest, ClosingThePreviewLeavesTheShutDownToTheEntry) {
    TFormView& f = Make(true, 152, 112);
    ASSERT_TRUE(f.FormCreate());
    f.InitializeEngine();
    log.clear();
    f.Close();
    EXPECT_TRUE(f.Closed());
    EXPECT_TRUE(TerminateFlag);
    // Close marks the form closed and raises the flag but leaves the engine running; the owner of
    // a preview must call ShutdownEngine itself.
    EXPECT_TRUE(log.empty());
    f.ShutdownEngine();
    EXPECT_EQ(log, (CallLog{"project.Free", "project.FreeFunctions", "project.FreeVariables",
                            "scene.Finalize", "media.Final"}));
}

TEST_F(FormViewTest, AFormGoneWithoutClosingStillShutsTheEngineDownInOrder) {
    Running();
    // The destructor runs the same shut-down, in the same order, that a close would have run.
    form.reset();
    EXPECT_EQ(log, (CallLog{"project.Free", "project.FreeFunctions", "project.FreeVariables",
                            "scene.Finalize", "media.Final"}));
}

TEST_F(FormViewTest, AFailingEngineStartShowsAWarningAndClosesTheWindow) {
    // The start fails in project.Create, after the sound and the watchdog have started and before
    // media.Init. The full shut-down must therefore cope with an engine that is half made.
    project.createError = platform::Utf8ToCp932("だめです");
    TFormView& f = Make(false);
    EXPECT_FALSE(f.FormCreate());
    EXPECT_TRUE(f.Closed());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, platform::Utf8ToCp932("だめです"));
    EXPECT_EQ(box.shown[0].caption, platform::Utf8ToCp932("警告"));
    EXPECT_EQ(box.shown[0].buttons, platform::MessageButtons::Ok);
    EXPECT_EQ(log, (CallLog{"project.SeedRandom", "project.AddFileSources", "project.CreateVariables",
                            "project.CreateFunctions", "media.StartSound", "startWatchdog",
                            "scene.CreateGlobals", "project.Create", "project.Free", "project.FreeFunctions",
                            "project.FreeVariables", "scene.Finalize", "media.Final"}));
}

TEST_F(FormViewTest, FileSourcesThatFailAreReportedAndCloseTheWindow) {
    // Fails earlier than a failing Create, before variables, functions, sound or watchdog exist.
    project.sourcesError = platform::Utf8ToCp932("壊れています");
    TFormView& f = Make(false);
    EXPECT_FALSE(f.FormCreate());
    EXPECT_TRUE(f.Closed());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, platform::Utf8ToCp932("壊れています"));
    // Nothing was made; the close still runs the shut-down steps, which find nothing to free.
    EXPECT_EQ(
        log, (CallLog{"project.SeedRandom", "project.AddFileSources", "project.Free", "project.FreeFunctions",
                      "project.FreeVariables", "scene.Finalize", "media.Final"}));
}

// The program's own folder then stands in; a full run says that the folder asked for is not there.
TEST_F(FormViewTest, AMissingFolderIsSaidInAFullRunOnly) {
    project.folderMissing = true;
    folderArgument = "/no/such/folder";
    for (const bool preview : {false, true}) {
        // The message box outlives the forms made in this loop, so the first round's message would
        // otherwise count in the second.
        box.shown.clear();
        EXPECT_TRUE(Make(preview).FormCreate());
        if (preview) {
            EXPECT_TRUE(box.shown.empty());
        } else {
            ASSERT_EQ(box.shown.size(), 1u);
            EXPECT_EQ(box.shown[0].text, platform::Utf8ToCp932("/no/such/folder\r\nフォルダがありません"));
        }
    }
}

TEST_F(FormViewTest, TheStaleLogBesideTheProgramIsDeleted) {
    // Make puts the executable path inside the temporary folder, which makes that the program's
    // own folder.
    dir.Write("kavoplay.log", "old");
    Make(true).FormCreate();
    EXPECT_FALSE(std::filesystem::exists(dir.File("kavoplay.log")));
}

TEST_F(FormViewTest, AMovementAwayFromTheFirstPositionClosesTheFullRun) {
    TFormView& f = Running();
    // The first movement just records the position to compare with; if it counted as movement, the
    // run would close on the first mouse event it received.
    f.HandleEvent(Event(WindowEventKind::MouseMove, 10, 20));
    f.HandleEvent(Event(WindowEventKind::MouseMove, 10, 20));
    EXPECT_FALSE(f.Closed()) << "the same position as the first one";
    f.HandleEvent(Event(WindowEventKind::MouseMove, 11, 20));
    EXPECT_TRUE(f.Closed()) << "one pixel away";
}

TEST_F(FormViewTest, KeysAndButtonsCloseTheFullRun) {
    // In a full run even a key without a code closes the window. A new form is made for each event
    // because a closed one stays closed.
    for (const TWindowEvent& e : {Key(WindowEventKind::KeyDown, 0x41), Key(WindowEventKind::KeyDown, 0),
                                  Event(WindowEventKind::ButtonDown)}) {
        TFormView& f = Running();
        f.HandleEvent(e);
        EXPECT_TRUE(f.Closed()) << static_cast<int>(e.kind);
    }
}

TEST_F(FormViewTest, ThePreviewRoutesInputToTheSceneAndStaysOpen) {
    TFormView& f = Make(true, 152, 112);
    ASSERT_TRUE(f.FormCreate());
    f.InitializeEngine();
    log.clear();
    f.HandleEvent(Key(WindowEventKind::KeyDown, 0x41));  // not active yet: no key state
    f.HandleEvent(Event(WindowEventKind::FocusGained));
    f.HandleEvent(Key(WindowEventKind::KeyDown, 0x41));
    f.HandleEvent(Key(WindowEventKind::KeyDown, 0));  // a key without a code reaches no one
    f.HandleEvent(Key(WindowEventKind::KeyUp, 0x41));
    f.HandleEvent(Event(WindowEventKind::MouseMove, 1, 1));
    f.HandleEvent(Event(WindowEventKind::MouseMove, 9, 9));
    f.HandleEvent(Event(WindowEventKind::ButtonDown));
    f.HandleEvent(Event(WindowEventKind::ButtonUp));
    // The sign gives the direction, and the size does not repeat the call: a wheel of 2 gives a
    // single WheelUp.
    TWindowEvent wheel = Event(WindowEventKind::Wheel);
    wheel.wheel = -1;
    f.HandleEvent(wheel);
    wheel.wheel = 2;
    f.HandleEvent(wheel);
    EXPECT_FALSE(f.Closed());
    // The key is logged in decimal, 0x41 as 65. Movements and the button press leave no entry, and
    // the key sent before the focus came has none either.
    EXPECT_EQ(log, (CallLog{"media.Activate", "scene.SetKeyState 65 down", "scene.SetKeyClicked 65 on",
                            "scene.SetKeyState 65 up", "scene.ReleaseButtons", "scene.WheelDown", "scene.WheelUp"}));
}

TEST_F(FormViewTest, AFocusedTextBoxTakesKeysAndTextAndTheFullRunStaysOpen) {
    TFormView& f = Running();
    f.HandleEvent(Event(WindowEventKind::FocusGained));
    scene.textFocus = true;
    log.clear();
    TWindowEvent key = Key(WindowEventKind::KeyDown, 0x56);
    key.ctrl = true;
    // CloseWaiting looks through the window's queue without taking anything out, which is why the
    // same key can make it true further down, once the text box has lost the focus.
    window->Push(key);
    EXPECT_FALSE(f.CloseWaiting()) << "a key waiting for the box does not close the saver";
    f.HandleEvent(key);
    TWindowEvent text = Event(WindowEventKind::TextInput);
    text.text = "かな";
    f.HandleEvent(text);
    text.kind = WindowEventKind::TextEditing;
    text.text = "か";
    f.HandleEvent(text);
    EXPECT_FALSE(f.Closed());
    EXPECT_EQ(log, (CallLog{"scene.TextKeyDown 86 ctrl", "scene.TextInput かな", "scene.TextComposition か"}));
    // Without the focus the key goes to the scene and closes the full run.
    scene.textFocus = false;
    EXPECT_TRUE(f.CloseWaiting());
    f.HandleEvent(Key(WindowEventKind::KeyDown, 0x41));
    EXPECT_TRUE(f.Closed());
}

TEST_F(FormViewTest, LosingAndRegainingActivation) {
    TFormView& f = Running();
    f.HandleEvent(Event(WindowEventKind::FocusGained));
    EXPECT_TRUE(f.Active());
    now += 5;
    f.HandleEvent(Event(WindowEventKind::FocusLost));
    EXPECT_FALSE(f.Active());
    // The loop driver stops while the window is inactive, and the scene's keys are reset so that a
    // key released elsewhere does not stay held.
    EXPECT_TRUE(f.Drivers()->LoopSuspended());
    now += 1000;
    f.HandleEvent(Event(WindowEventKind::FocusGained));
    EXPECT_FALSE(f.Drivers()->LoopSuspended());
    // The wake time restarts from now, so the 1000 spent inactive are not made up with a burst of
    // ticks.
    EXPECT_EQ(f.Drivers()->LastWakeTime(), now);
    EXPECT_EQ(log, (CallLog{"media.Activate", "media.Deactivate", "scene.ResetKeys", "media.Activate"}));
}

TEST_F(FormViewTest, WithoutASceneActivationOnlyMovesTheLoopDriver) {
    TFormView& f = Make(false, 800, 600, false);
    ASSERT_TRUE(f.FormCreate());
    log.clear();
    f.HandleEvent(Event(WindowEventKind::FocusLost));
    EXPECT_TRUE(f.Drivers()->LoopSuspended());
    f.HandleEvent(Event(WindowEventKind::FocusGained));
    EXPECT_FALSE(f.Drivers()->LoopSuspended());
    // The media is present, yet it is not activated: Active needs a scene, while the loop driver
    // follows the focus either way.
    EXPECT_FALSE(f.Active());
    EXPECT_TRUE(log.empty());
}

TEST_F(FormViewTest, ACloseRequestedByTheScriptWaitsForTheTickToEnd) {
    TFormView& f = Running();
    // Closing inside project.Run would free the project while its script is still running. The
    // posted close is taken up after the tick, so project.Free comes after project.Run in the log.
    project.onRun = [&] {
        TerminateFlag = true;
        f.PostClose();
    };
    now += 1;  // the loop driver's first wait
    f.RunOnce(0);
    EXPECT_TRUE(f.Closed());
    EXPECT_EQ(log,
              (CallLog{"project.DeleteTempFiles", "scene.ProcessInput", "project.Run", "project.Free",
                       "project.FreeFunctions", "project.FreeVariables", "scene.Finalize", "media.Final"}));
}

TEST_F(FormViewTest, TheCursorSettersTakePanelCoordinates) {
    TFormView& f = Running();  // panel at (80, 60) in an 800 x 600 window
    window->origin = {1000, 2000};
    window->cursor = {5, 6};
    f.SetCursorX(7);
    // Window origin plus panel position plus argument: 1000 + 80 + 7 = 1087. The other coordinate
    // keeps its value.
    EXPECT_EQ(window->cursor, (platform::TWindowPoint{1087, 6}));
    f.SetCursorY(3);
    EXPECT_EQ(window->cursor, (platform::TWindowPoint{1087, 2063}));
    // Far values stay inside the window instead of wrapping past the panel's position.
    f.SetCursorX(2147483647);
    EXPECT_EQ(window->cursor, (platform::TWindowPoint{1799, 2063}));
    f.SetCursorY(-2147483647 - 1);
    EXPECT_EQ(window->cursor, (platform::TWindowPoint{1799, 2000}));
    f.SetCursorY(2147483647);
    EXPECT_EQ(window->cursor, (platform::TWindowPoint{1799, 2599}));
    // 1000 + 80 - 100 = 980 lies left of the window and is held at its edge, 1000.
    f.SetCursorX(-100);
    EXPECT_EQ(window->cursor, (platform::TWindowPoint{1000, 2599}));
}

TEST_F(FormViewTest, SwitchingToFullScreenAndBack) {
    TFormView& f = Running();
    f.SetFullScreen(true);
    EXPECT_TRUE(log.empty()) << "no full-screen mode is selected";
    media.selected = 1;
    f.SetFullScreen(true);
    // The scene lets go of its surfaces before the mode changes and makes them again after it,
    // with the video suspended in between.
    EXPECT_EQ(log, (CallLog{"scene.ReleaseSurfaces", "media.SuspendVideo", "media.FreeScreenSurfaces",
                            "media.SetModeIndex 1", "scene.RecreateSurfaces", "media.ResumeVideo"}));
    EXPECT_FALSE(window->bordered);
    EXPECT_EQ(window->origin, (platform::TWindowPoint{0, 0}));
    EXPECT_EQ(window->width, 640);
    EXPECT_EQ(f.PanelLeft(), 0);
    EXPECT_EQ(f.PanelTop(), 0);
    log.clear();
    f.SetFullScreen(true);
    EXPECT_TRUE(log.empty()) << "already there";

    // If the way back kept this width, the panel would sit at (800 - 640) / 2 = 80 instead of 0.
    window->width = 800;  // the window manager gave a wider window
    f.SetFullScreen(false);
    // Mode index -1 means windowed. On this way the screen surfaces are freed before the video is
    // suspended, the reverse of the way in.
    EXPECT_EQ(log, (CallLog{"scene.ReleaseSurfaces", "media.FreeScreenSurfaces", "media.SuspendVideo",
                            "media.SetModeIndex -1", "scene.RecreateSurfaces", "media.ResumeVideo"}));
    EXPECT_TRUE(window->bordered);
    EXPECT_EQ(f.PanelLeft(), 0) << "the window is the scene's size again";
    EXPECT_EQ(f.PanelTop(), 0);
}

TEST_F(FormViewTest, AFullScreenModeThatDoesNotTakeLeavesABorderedWindow) {
    TFormView& f = Running();
    media.selected = 0;
    media.refuseModes = true;
    window->origin = {50, 60};
    f.SetFullScreen(true);
    EXPECT_TRUE(window->bordered);
    // Placed once without a border for the attempt and once more with it after the refusal. The
    // video must be resumed on this path too.
    EXPECT_EQ(window->placements, 2);
    EXPECT_EQ(window->origin, (platform::TWindowPoint{0, 0}));
    EXPECT_EQ(f.PanelTop(), 0);
    EXPECT_EQ(log.back(), "media.ResumeVideo");
}

TEST_F(FormViewTest, WithoutAScreenManagerThereIsNoDisplayModeToSwitch) {
    TFormView& f = Running();
    media.screenManager = false;
    media.selected = 1;
    f.SetFullScreen(true);
    f.ApplyDisplayMode();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(window->placements, 0);
}

TEST_F(FormViewTest, ApplyingTheSelectedModeInFullScreen) {
    TFormView& f = Running();
    media.selected = 1;
    f.ApplyDisplayMode();
    EXPECT_TRUE(log.empty()) << "not in full screen";
    // Setting the index directly puts the fake in full screen without a switch, so the log and the
    // placements stay empty.
    media.modeIndex = 1;
    f.ApplyDisplayMode();
    EXPECT_TRUE(log.empty()) << "the mode in force";
    media.selected = 3;
    f.ApplyDisplayMode();
    EXPECT_TRUE(log.empty()) << "outside the list";
    media.selected = 2;
    f.ApplyDisplayMode();
    EXPECT_EQ(log, (CallLog{"scene.ReleaseSurfaces", "media.SuspendVideo", "media.FreeScreenSurfaces",
                            "media.SetModeIndex 2", "scene.RecreateSurfaces", "media.ResumeVideo"}));
    EXPECT_EQ(window->placements, 0) << "the window keeps its style";
}

TEST_F(FormViewTest, TheEventLoopWaitsForTheNextDeadline) {
    TFormView& f = Make(true, 152, 112);
    ASSERT_TRUE(f.FormCreate());
    f.InitializeEngine();
    // The limit given is the longest wait allowed; the loop driver is due in 1, so the window is
    // asked to wait no longer than that.
    f.RunOnce(UINT32_MAX);
    EXPECT_EQ(window->lastWait, 1u);
    f.Close();
    const int waits = window->waitCount;
    f.RunOnce(UINT32_MAX);
    EXPECT_EQ(window->waitCount, waits) << "a closed window waits for nothing";
}

}  // namespace
}  // namespace kavo
