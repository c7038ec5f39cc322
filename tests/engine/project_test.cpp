/*
 * Writes small project folders into a test directory, opens them with a real TProject, and checks
 * the settings, variables, messages and TerminateFlag that result. A test writes kavo.kpb and its
 * pages first, since opening reads them, then calls Open and looks at the project, the variable
 * store or the recorded message boxes. Where a script has to act, the test drives ticks itself by
 * calling Run, and ProcessPending to take the save and load requests. The first two tests skip the
 * folder and feed bytes straight to TProjectSetting. The opened project is also reachable through
 * the global Project, which has to follow the fixture's own pointer.
 */
#include <gtest/gtest.h>

#include <array>

#include "files/error.h"
#include "graphics/custom_wipe.h"
#include "platform/text_encoding.h"
#include "tests/engine/script_fixture.h"
#include "tests/support/project_writer.h"

namespace kavo::test {
namespace {

const Base RT = Base().RunThrough();

class ProjectTest : public ScriptTest {
protected:
    void WriteProject(const ProjectFile& file) { dir.Write("kavo.kpb", ProjectFileBytes(file)); }
    // The page holds nothing but a wait, which is enough for a project to open without complaint.
    // Tests that care what the start page does write their own.
    void WriteStart(const std::string& name = "start.ksb") {
        PageWriter page;
        page.Wait(None(), Value(Int(0)));
        WritePage(name, page);
    }
    // The new project is constructed completely before the assignment destroys an older one, so a
    // test that opens twice resets the old one first to keep its shut-down out of the new one's
    // start. Project is set only after the constructor returns; if that throws, both pointers stay
    // as they were.
    TProject& Open() {
        project = std::make_unique<TProject>();
        Project = project.get();
        return *project;
    }
    // The message of the error that opening the project raises; empty when it opens.
    std::string OpenError() {
        // Only EKavoError becomes a message; an exception of another type escapes and fails the
        // test.
        try {
            Open();
        } catch (const EKavoError& e) {
            return e.what();
        }
        return {};
    }
};

// The same field values are written at each version, so a field the version does not carry shows
// up as its default. The versions stand on both sides of each gate: at 106, for example, reservedA
// is 5 and idleSleep is 6, but the extensions are still the built-in list and the exit page is
// empty.
TEST_F(ProjectTest, EveryVersionGate) {
    for (int32_t version : {103, 104, 105, 106, 108, 109, 110, 112}) {
        SCOPED_TRACE(version);
        ProjectFile file;
        file.version = version;
        file.title = "title";
        file.screenWidth = 800;
        file.screenHeight = 600;
        file.fullScreenWidth = 1024;
        file.fullScreenHeight = 768;
        file.exitPage = "exit.ksb";
        file.imageCode = 1234;
        file.reservedA = 5;
        file.idleSleep = 6;
        file.mediaExtensions = ".ogg";
        // The last variable has a type that is none of the four before it; it still counts among
        // the five loaded, so an odd entry does not upset the reading of what follows.
        file.variables = {ProjectVariable::Int("i", 3), ProjectVariable::Real("f", 2.5L),
                          ProjectVariable::Flag("b", true), ProjectVariable::Str("s", "t"),
                          ProjectVariable::Typed(9, "none")};
        file.discFolders = {{"movie\\", 2}};
        TProjectSetting setting;
        TMemoryStream stream(ProjectFileBytes(file));
        setting.LoadFromStream(stream);
        // Nothing may be left over: reading a field the version does not store, or missing one it
        // does, would shift everything behind it.
        EXPECT_EQ(stream.Remaining(), 0);
        EXPECT_EQ(setting.version, version);
        EXPECT_EQ(setting.title, "title");
        EXPECT_EQ(setting.screenWidth, 800);
        EXPECT_EQ(setting.fullScreenHeight, 768);
        EXPECT_EQ(setting.startPage, "start.ksb");
        EXPECT_EQ(setting.exitPage, version >= 110 ? "exit.ksb" : "");
        EXPECT_EQ(setting.registryKey, "KavoTest");
        EXPECT_EQ(setting.imageCode, 1234);
        EXPECT_EQ(setting.reservedA, version >= 104 ? 5 : 0);
        EXPECT_EQ(setting.idleSleep, version >= 106 ? 6 : 0);
        EXPECT_EQ(setting.mediaExtensions, version >= 109 ? ".ogg" : ".wav.wma.ogg.mid");
        ASSERT_EQ(setting.variables.size(), 5u);
        EXPECT_EQ(setting.variables[1].realValue, 2.5L);
        EXPECT_EQ(setting.variables[3].strValue, "t");
        ASSERT_EQ(setting.discFolders.Count(), 1);
        EXPECT_EQ(setting.discFolders.Disc(0), 2);
    }
}

TEST_F(ProjectTest, DamagedSettingIsAClearError) {
    ProjectFile file;
    file.variables = {ProjectVariable::Str("s", "text")};
    file.discFolders = {{"a\\", 2}};
    const std::string bytes = ProjectFileBytes(file);
    // Tries each proper prefix, from no bytes to one byte short of the whole; the full length is
    // left out because it loads. The file has a variable and a disc folder so that the cuts also
    // fall inside those lists.
    for (size_t n = 0; n < bytes.size(); ++n) {
        TProjectSetting setting;
        TMemoryStream stream(bytes.substr(0, n));
        EXPECT_THROW(setting.LoadFromStream(stream), EStreamError) << n;
    }
}

// None of these runs a script. An empty or newer file says nothing; a missing one names the folder it
// was looked for in; a damaged one raises an error naming the file, for the engine start's guard.
TEST_F(ProjectTest, NoUsableProjectFile) {
    WriteStart();
    // One above 112, the highest version that EveryVersionGate loads.
    ProjectFile newer;
    newer.version = 113;
    std::string flipped = ProjectFileBytes(ProjectFile{});
    flipped[7] ^= 0x40;  // the title's length now runs past the end
    enum class Says { Nothing, MissingBox, Error };
    const struct Case {
        const char* what;
        std::string bytes;  // "-": no file
        Says says;
    } cases[] = {
        {"empty", "", Says::Nothing},
        {"newer", ProjectFileBytes(newer), Says::Nothing},
        {"missing", "-", Says::MissingBox},
        {"truncated", ProjectFileBytes(ProjectFile{}).substr(0, 40), Says::Error},
        {"bit flipped", flipped, Says::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's box collects messages over the whole test, so each case starts from an
        // empty list.
        box.shown.clear();
        project.reset();
        if (c.bytes == "-")
            std::filesystem::remove(dir.File("kavo.kpb"));
        else
            dir.Write("kavo.kpb", c.bytes);
        if (c.says == Says::Error) {
            const std::string error = OpenError();
            // rfind with position 0 is a starts-with test: the file name and the kind of error are
            // fixed, the rest of the text is not.
            EXPECT_EQ(error.rfind("kavo.kpb: stream ", 0), 0u) << error;
            EXPECT_TRUE(TerminateFlag);
            EXPECT_TRUE(box.shown.empty());
            continue;
        }
        // Here the constructor returns normally, but leaves a project without an interpreter and
        // with the default title.
        TProject& p = Open();
        EXPECT_EQ(p.CallMan(), nullptr);
        EXPECT_TRUE(TerminateFlag);
        EXPECT_EQ(p.Title(), platform::Utf8ToCp932("情報"));
        if (c.says == Says::Nothing) {
            EXPECT_TRUE(box.shown.empty());
            continue;
        }
        ASSERT_EQ(box.shown.size(), 1u);
        // The folder as it is on disk.
        EXPECT_EQ(box.shown[0].text, dir.Path().string() + "/\r\n" + platform::Utf8ToCp932("kavo.kpbがありません"));
        EXPECT_EQ(box.shown[0].caption, platform::Utf8ToCp932("警告"));
    }
}

TEST_F(ProjectTest, StartPageThatCannotBeReadIsAnErrorNamingIt) {
    WriteProject({});
    // The length is passed because the literal contains zero bytes; without it the string would
    // end after the first byte. The project file is good, so the error can only come from the
    // page.
    dir.Write("start.ksb", std::string("\x70\x00\x00\x00\x01", 5));
    const std::string error = OpenError();
    EXPECT_EQ(error.rfind("start.ksb: stream ", 0), 0u) << error;
    EXPECT_TRUE(TerminateFlag);
    EXPECT_TRUE(box.shown.empty());
}

// Unlike a damaged start page, a missing one does not throw: the user gets a message box and the
// run is flagged to end. Unlike a missing project file, it still leaves an interpreter behind.
TEST_F(ProjectTest, MissingStartPage) {
    WriteProject({});
    TProject& p = Open();
    ASSERT_NE(p.CallMan(), nullptr);
    EXPECT_TRUE(TerminateFlag);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, platform::Utf8ToCp932("スタートページがありません"));
    EXPECT_EQ(box.shown[0].caption, platform::Utf8ToCp932("警告"));
}

TEST_F(ProjectTest, SettingsAndInitialVariables) {
    // Put in the store before the project opens, so the project's own value of 1 for this name has
    // to give way.
    AddInt("kept", 42);
    ProjectFile file;
    file.title = "My game";
    file.screenWidth = 641;
    file.screenHeight = 480;
    file.exitPage = "";
    // A name given twice (in any case) keeps its first value, as one given by the store does.
    file.variables = {ProjectVariable::Int("hp", 30),  ProjectVariable::Str("who", "me"),
                      ProjectVariable::Int("kept", 1), ProjectVariable::Int("@Result", 1),
                      ProjectVariable::Int("9bad", 1), ProjectVariable::Typed(8, "odd"),
                      ProjectVariable::Int("HP", 31),  ProjectVariable::Str("who", "you"),
                      ProjectVariable::Int("9bad", 2), ProjectVariable::Int("@result", 2)};
    WriteProject(file);
    WriteStart();
    TProject& p = Open();
    EXPECT_FALSE(TerminateFlag);
    EXPECT_EQ(p.Title(), "My game");
    EXPECT_EQ(p.Width(), 641);
    // Half the screen size in whole numbers: 641 / 2 is 320 and 480 / 2 is 240. The odd width
    // shows that the half is rounded down.
    EXPECT_EQ(WipeDefaultParams[WP_ZOOMIN], (std::array<int32_t, 2>{320, 240}))
        << "the zoom centres on the screen";
    EXPECT_EQ(p.MediaExtensions(), ".wav.wma.ogg.mid");
    ASSERT_NE(p.CallMan(), nullptr);
    EXPECT_EQ(p.CallMan()->CurrentPage()->GetName(), "start.ksb");
    EXPECT_EQ(IntVar("hp"), 30);
    EXPECT_TRUE(Find("hp")->Status());
    EXPECT_EQ(Find("who")->GetAsStr(), "me");
    EXPECT_EQ(IntVar("kept"), 42) << "an existing variable keeps its value";
    EXPECT_EQ(Find("9bad"), nullptr);
    EXPECT_EQ(Find("odd"), nullptr);
    // Of the ten entries only hp, who and kept end up as additional variables. The repeats, the
    // bad name, the unknown type and both spellings of @Result add nothing.
    EXPECT_EQ(store.Count(), kSystemVariableCount + 3);
}

// The second file's disc folders replace those of kavo.kpb and are not appended, so the count is 2
// and not 3. Its title is ignored.
TEST_F(ProjectTest, OriginalProjectFileGivesTheDiscFolders) {
    ProjectFile file;
    file.discFolders = {{"a\\", 2}};
    WriteProject(file);
    ProjectFile original;
    original.title = "other";
    original.discFolders = {{"b\\", 3}, {"c\\", 4}};
    dir.Write("original_kavo.kpb", ProjectFileBytes(original));
    WriteStart();
    TProject& p = Open();
    EXPECT_EQ(p.Title(), "demo");
    ASSERT_EQ(p.DiscFolders().Count(), 2);
    EXPECT_EQ(p.DiscFolders().Folder(0), "b\\");
}

TEST_F(ProjectTest, FileAvailability) {
    ProjectFile file;
    file.discFolders = {{"disc2\\", 2}};
    WriteProject(file);
    WriteStart();
    // The disc folder exists but holds only here.ksb, so the other names under it are missing
    // files on a known disc. A missing file outside it, such as elsewhere\gone.ksb, brings no
    // prompt.
    std::filesystem::create_directory(dir.File("disc2"));
    dir.Write("disc2/here.ksb", "x");
    TProject& p = Open();
    struct Case {
        std::string name;
        bool available;
        size_t prompts;
    } cases[] = {
        {"", false, 0},
        {"start.ksb", true, 0},
        {"disc2\\here.ksb", true, 0},
        {"elsewhere\\gone.ksb", false, 0},
        {"disc2\\bgm.OGG", false, 0},  // media are not waited for
        {"disc2\\page.ksb", false, 2},  // the disc prompt, then leaving
        {"disc2\\noextension", false, 0},  // the bare "." is in every list: a media file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The user cancels the disc prompt and confirms leaving.
        FakeMessageBox answers({platform::MessageResult::Cancel, platform::MessageResult::Ok});
        // The page.ksb case leaves the flag set, and the case after it expects it clear.
        TerminateFlag = false;
        EXPECT_EQ(p.IsFileAvailable(c.name), c.available);
        EXPECT_EQ(answers.shown.size(), c.prompts);
        EXPECT_EQ(TerminateFlag, c.prompts > 0) << "leaving at the disc prompt ends the run";
    }
    EXPECT_EQ(p.GetSaveCaption(0), "");
}

// Requests are only recorded; the tick takes them and nothing is saved or loaded. Two in one tick:
// the last stands.
TEST_F(ProjectTest, SaveAndLoadRequests) {
    WriteProject({});
    WriteStart();
    PageWriter handler;
    handler.GameSave(Value(Int(1)), "first", 5, Value(Text("one")));
    handler.GameSave(Value(Int(2)), "second", 6, Value(Text("two")));
    handler.GameLoad(Value(Int(3)));
    WritePage("h.ksb", handler);
    TProject& p = Open();
    // The handler page runs from the event queue, and all three of its requests come out of the
    // single Run below.
    scene.queue.AddEvent(1, "h.ksb", 36);
    p.Run();
    EXPECT_EQ(p.PendingSave(), 2);
    EXPECT_EQ(p.PendingSaveName(), "second");
    EXPECT_EQ(p.PendingSaveNumber(), 6);
    EXPECT_EQ(p.PendingSaveCaption(), "two");
    EXPECT_EQ(p.PendingLoad(), 3);
    // Returns true when there was something to take and puts both slots back to -1, which means no
    // request; the second call therefore returns false.
    EXPECT_TRUE(p.ProcessPending());
    EXPECT_EQ(p.PendingSave(), -1);
    EXPECT_EQ(p.PendingLoad(), -1);
    EXPECT_FALSE(p.ProcessPending());
}

// A page older than 105 stores neither the number nor the caption of a save request: the commands
// after it are read from where the name ends and run.
TEST_F(ProjectTest, AnOldPagesSaveRequestCarriesNoNumberOrCaption) {
    AddInt("after");
    WriteProject({});
    for (int32_t version : {103, 104, 105}) {
        SCOPED_TRACE(version);
        PageWriter start(version);
        start.GameSave(Value(Int(4)), "slot", 9, Value(Text("caption")), RT);
        start.Calc(Assign("after", Int(version)), RT);
        start.Wait(None(), Value(Int(0)));
        WritePage("start.ksb", start);
        // The old project has to be gone before the next Open, which reads the start page just
        // rewritten for this version.
        project.reset();
        Project = nullptr;
        TProject& p = Open();
        p.Run();  // a save request ends the tick's run
        p.Run();
        // Each pass stores its own version number, so a value left by the pass before cannot
        // satisfy this check.
        EXPECT_EQ(IntVar("after"), version);
        EXPECT_EQ(p.PendingSave(), 4);
        EXPECT_EQ(p.PendingSaveName(), "slot");
        EXPECT_EQ(p.PendingSaveNumber(), version >= 105 ? 9 : 0);
        EXPECT_EQ(p.PendingSaveCaption(), version >= 105 ? "caption" : "");
    }
}

TEST_F(ProjectTest, ExitPageRunsAtShutDown) {
    AddInt("bye");
    ProjectFile file;
    file.exitPage = "exit.ksb";
    WriteProject(file);
    WriteStart();
    PageWriter exitPage;
    // Shut-down gives the exit page a single run, which stops at the wait: bye becomes 1, and the
    // assignment of 2 behind the wait is not reached.
    exitPage.Calc(Assign("bye", Int(1)), RT).Wait(None(), Value(Int(0))).Calc(Assign("bye", Int(2)));
    WritePage("exit.ksb", exitPage);
    Open();
    TerminateFlag = true;  // as the closing window leaves it
    // Destroying the project is what runs the exit page. Project is cleared only afterwards, so it
    // still points at the object while that page runs.
    project.reset();
    Project = nullptr;
    EXPECT_EQ(IntVar("bye"), 1) << "one run of the interpreter";
    EXPECT_TRUE(TerminateFlag);

    // A missing or damaged exit page does not cut the shut-down short.
    for (const std::string& bytes : {std::string(), std::string("\x70\x00\x00\x00\x01", 5)}) {
        // The empty string stands for no file. The project file and start page from above are
        // still in place, so Open works and only the shut-down meets the bad exit page.
        if (bytes.empty())
            std::filesystem::remove(dir.File("exit.ksb"));
        else
            dir.Write("exit.ksb", bytes);
        Open();
        EXPECT_NO_THROW(project.reset());
        Project = nullptr;
        EXPECT_TRUE(TerminateFlag);
    }
}

// A project folder played from its start page through two pages, a call and an event to Terminate.
TEST_F(ProjectTest, MultiPageScriptToTerminate) {
    ProjectFile file;
    file.variables = {ProjectVariable::Int("score", 0)};
    WriteProject(file);
    PageWriter start;
    // The call's result goes into score, which starts at 0. The total then builds up as 5 from the
    // call, plus 100 on the end page, plus 1000 from the event handler, which makes 1105.
    start.Call("lib.ksb", 0, "score", {Value(Int(7))}, True(), RT);
    start.Wait(None(), Value(Int(32)));
    start.Jump("end.ksb", 0, True(), RT);
    WritePage("start.ksb", start);
    PageWriter lib;
    lib.Wait(None(), Value(Int(1)));
    WritePage("lib.ksb", lib);
    PageWriter end;
    // DoEvent stands before Terminate so that the queued handler gets to add its 1000 before the
    // run ends.
    end.Calc(Assign("score", ocPlus, Var("score"), Int(100)), RT).DoEvent().Terminate();
    WritePage("end.ksb", end);
    PageWriter handler;
    handler.Calc(Assign("score", ocPlus, Var("score"), Int(1000)), RT);
    WritePage("h.ksb", handler);
    TProject& p = Open();
    int ticks = 0;
    bool queued = false;
    // The limit of 100 keeps a script that never terminates from hanging the test; a good run
    // needs fewer than 20 ticks.
    while (!TerminateFlag && ticks < 100) {
        // After the first tick the script is still inside lib.ksb, held by its wait, so the result
        // set here is the one the call returns.
        if (ticks == 1) p.CallMan()->GetResultValue()->SetAsInt(5);
        TickGap = 16;
        p.Run();
        p.ProcessPending();
        // Queued once, between ticks, as soon as the end page is current. Any later and the script
        // could pass DoEvent with an empty queue.
        if (!queued && p.CallMan()->CurrentPage()->GetName() == "end.ksb") {
            scene.components[3] = "b";
            scene.queue.AddEvent(3, "h.ksb", 36);
            queued = true;
        }
        ++ticks;
    }
    EXPECT_TRUE(TerminateFlag);
    EXPECT_EQ(IntVar("score"), 1105);
    EXPECT_LT(ticks, 20);
    EXPECT_EQ(closes, 1);
}

}  // namespace
}  // namespace kavo::test
