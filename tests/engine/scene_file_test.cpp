// Scripts on the real scene that save the screen and show it again, fill a message box from a sorted
// table, lose their game tables to a reset, and put a picture on the desktop.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/desktop_services.h"
#include "files/stream.h"
#include "graphics/custom_dibx.h"
#include "graphics/dib.h"
#include "graphics/vesk_format.h"
#include "platform/private_files.h"
#include "platform/wallpaper.h"
#include "script/db_manager.h"
#include "tests/engine/scene_fixture.h"
#include "tests/support/fake_wallpaper.h"
#include "tests/support/install_set_writer.h"
#include "tests/support/name_swapper.h"
#include "tests/support/read_back.h"
#include "tests/support/vesk_writer.h"

namespace kavo::test {
namespace {

namespace fs = std::filesystem;

const Base RT = Base().RunThrough();

PropertyExprs BoxAt(const std::string& name, int32_t left, int32_t top, int32_t color) {
    return {{PR_NAME, Value(Text(name))}, {PR_PARENT, Value(Text(""))}, {PR_LEFT, Value(Int(left))},
            {PR_TOP, Value(Int(top))},    {PR_WIDTH, Value(Int(8))},    {PR_HEIGHT, Value(Int(8))},
            {PR_COLOR, Value(Int(color))}};
}

PropertyExprs MessageBox(const std::string& name, int32_t left, const std::string& text) {
    return {{PR_NAME, Value(Text(name))},    {PR_PARENT, Value(Text(""))},
            {PR_LEFT, Value(Int(left))},     {PR_TOP, Value(Int(8))},
            {PR_WIDTH, Value(Int(30))},      {PR_HEIGHT, Value(Int(24))},
            {PR_FONTHEIGHT, Value(Int(12))}, {PR_FONTCOLOR, Value(Int(0xFFFFFF))},
            {PR_TEXTDELAY, Value(Int(0))},   {PR_TEXT, Value(Text(text))}};
}

// Writes a start page that runs the expression count times (counting in n), one a frame or all in one,
// then waits.
void WriteRepeating(PageWriter& start, const std::string& expression, int count, bool oneAFrame) {
    const Base inLoop = Base().Indent(1).RunThrough();
    start.VarNew("n", PT_INT, None(), 0, RT).WhileInit(Compiled("n = 0"), RT);
    const int32_t loop = start.Next();
    start.While(Compiled("n < " + std::to_string(count)), loop + (oneAFrame ? 5 : 4), RT)
        .Calc(Compiled(expression), inLoop)
        .Calc(Compiled("n = n + 1"), inLoop);
    if (oneAFrame) start.Wait(None(), Value(Int(1)), None(), inLoop);
    start.WhileLoop(None(), loop, RT).Wait(None(), Value(Int(100000)));
}

class SceneFileTest : public SceneScriptTest {
protected:
    SceneFileTest() {
        // The collection of in-memory entries, as the shell registers it first.
        VrFileManager()->AddArchive("");
        services.wallpaper = &wallpaper;
        services.dataHome = (dir.Path() / "data").string();
        InstallDesktopServices(&services);
        DBManager().Clear();
    }
    ~SceneFileTest() override {
        InstallDesktopServices(nullptr);
        DBManager().Clear();
    }
    bool Flag(const std::string& name) { return Find(name) != nullptr && Find(name)->GetAsBool(); }

    platform::TFakeWallpaper wallpaper;
    TDesktopServices services;
};

TEST_F(SceneFileTest, ASavedScreenShowsAgainShifted) {
    fs::create_directory(dir.Path() / "folder.vsk");
    PageWriter start;
    start.VarNew("saved", PT_BOOL, None(), 0, RT)
        .VarNew("inMemory", PT_BOOL, None(), 0, RT)
        .VarNew("found", PT_BOOL, None(), 0, RT)
        .VarNew("unwritable", PT_BOOL, Compiled("TRUE"), 0, RT)
        .VarNew("png", PT_BOOL, Compiled("TRUE"), 0, RT)
        .VarNew("climb", PT_BOOL, Compiled("TRUE"), 0, RT)
        .VarNew("huge", PT_BOOL, Compiled("TRUE"), 0, RT)
        .VarNew("half", PT_BOOL, None(), 0, RT)
        .Component(CommandCode::BoxNew, BoxAt("red", 0, 0, 0x0000FF), RT)
        .Component(CommandCode::BoxNew, BoxAt("green", 8, 8, 0x00FF00), RT)
        .Calc(Compiled("saved = SaveScreen(\"SHOT.VSK\")"), RT)
        .Calc(Compiled("inMemory = SaveScreen(\"mem:shot.vsk\")"), RT)
        .Calc(Compiled("found = FileExists(\"MEM:shot.vsk\")"), RT)
        .Calc(Compiled("unwritable = SaveScreen(\"folder.vsk\")"), RT)
        .Calc(Compiled("png = SaveScreen(\"shot.png\")"), RT)
        .Calc(Compiled("climb = SaveScreen(\"..\\shot.vsk\")"), RT)
        .Calc(Compiled("huge = SaveScreen(\"huge.vsk\", 100000, 100000)"), RT)
        .Calc(Compiled("half = SaveScreen(\"half.vsk\", 40, 30)"), RT)
        .ObjDel(Value(Text("red")), RT)
        .ObjDel(Value(Text("green")), RT)
        .Component(CommandCode::ImgNew,
                   {{PR_NAME, Value(Text("shot"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_SOURCE, Value(Text("shot.vsk"))},
                    {PR_LEFT, Value(Int(32))}},
                   RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(2);
    EXPECT_TRUE(Flag("saved"));
    EXPECT_TRUE(Flag("inMemory"));
    EXPECT_TRUE(Flag("found"));
    EXPECT_FALSE(Flag("unwritable")) << "a file that cannot be written";
    EXPECT_FALSE(Flag("png"));
    EXPECT_FALSE(Flag("climb"));
    EXPECT_FALSE(Flag("huge"));
    EXPECT_TRUE(Flag("half")) << "another size is the screen resampled";
    TVeskFrameList half;
    half.LoadFromFile((dir.Path() / "half.vsk").string(), true);
    ASSERT_EQ(half.Count(), 1);
    EXPECT_EQ(half.GetFrame(0)->Width(), 40);
    EXPECT_EQ(half.GetFrame(0)->Height(), 30);
    EXPECT_FALSE(fs::exists(dir.Path().parent_path() / "shot.vsk"));
    EXPECT_FALSE(fs::exists(dir.Path() / "shot.png"));
    EXPECT_EQ(Pixel(1, 1), Native(0)) << "the boxes are gone";
    EXPECT_EQ(Pixel(33, 1), Native(0x0000FF));
    EXPECT_EQ(Pixel(39, 7), Native(0x0000FF));
    EXPECT_EQ(Pixel(41, 9), Native(0x00FF00));
    EXPECT_EQ(Pixel(47, 15), Native(0x00FF00));
    EXPECT_EQ(Pixel(49, 17), Native(0));
}

// A folder link of the project that leads out of it is no place to write to; one inside is.
TEST_F(SceneFileTest, TheScreenIsNeverSavedThroughALinkLeadingOut) {
    TempDir outside;
    fs::create_directory_symlink(outside.Path(), dir.Path() / "shots");
    fs::create_directory(dir.Path() / "sub");
    fs::create_directory_symlink("sub", dir.Path() / "inner");
    PageWriter start;
    start.VarNew("out", PT_BOOL, Compiled("TRUE"), 0, RT)
        .VarNew("in", PT_BOOL, None(), 0, RT)
        .Calc(Compiled("out = SaveScreen(\"shots\\a.vsk\")"), RT)
        .Calc(Compiled("in = SaveScreen(\"inner\\b.vsk\")"), RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(2);
    EXPECT_FALSE(Flag("out"));
    EXPECT_TRUE(fs::is_empty(outside.Path()));
    EXPECT_TRUE(Flag("in"));
    EXPECT_TRUE(fs::is_regular_file(dir.Path() / "sub" / "b.vsk"));
}

// The install set a saved screen is added to is read through the walk that checked its name, never by
// the path again: while the name is swapped between the project's set, a link to another set outside
// the project and a FIFO, the outside set is never opened and nothing waits on the FIFO.
TEST_F(SceneFileTest, TheInstallSetSwappedAfterItsCheckIsNeverReadOutside) {
    TKavoInstallSet inside, outside;
    inside.names = {"a.vsk"};
    outside.names = {"secret.vsk"};
    TNameSwapper swapper(dir.Path(), "install.dat", BuildInstallSet(TKavoInstallSet::kVersion, inside),
                         BuildInstallSet(TKavoInstallSet::kVersion, outside));
    // One saved screen a frame.
    PageWriter start;
    WriteRepeating(start, "SaveScreen(\"shot.vsk\", 0, 0, FALSE, 2)", 150, true);
    Play(start);
    for (int i = 0; i < 150 && !swapper.Faulted(); ++i) {
        auto call = swapper.Call();
        Frames(1);
    }
    EXPECT_FALSE(swapper.OutsideOpened());
    EXPECT_EQ(swapper.Blocked(), 0);
    EXPECT_TRUE(swapper.InsideOpened()) << "the name did hold the set at times";
}

// Temporary files ("name.~pid-n") left in a folder.
std::vector<std::string> Temporaries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".~") != std::string::npos)
            names.push_back(entry.path().filename().string());
    return names;
}

// The folder of a saved screen exchanged over and over with a link to a folder outside the project that
// holds a file of the same name: in 1,000 saves nothing outside is made, replaced or removed, the
// pictures land in the folder, and no temporary file is left.
TEST_F(SceneFileTest, AFolderSwappedForALinkNeverTakesASavedScreenOutside) {
    TFolderSwapper swapper(dir.Path(), "sub", {{"shot.vsk", "outside"}});
    PageWriter start;
    WriteRepeating(start, "SaveScreen(\"sub\\shot.vsk\")", 1000, false);
    Play(start);
    Frames(1);
    swapper.Stop();
    EXPECT_EQ(IntVar("n"), 1000);
    EXPECT_GT(swapper.Swaps(), 1000);
    EXPECT_EQ(swapper.OutsideChanges(), std::vector<std::string>{});
    EXPECT_TRUE(swapper.InsideWritten());
    EXPECT_EQ(FileBytes((swapper.Outside() / "shot.vsk").string()), "outside");
    EXPECT_EQ(Temporaries(swapper.Inside()), std::vector<std::string>{});
    EXPECT_EQ(Temporaries(dir.Path()), std::vector<std::string>{});
}

// A saved screen to be deleted at the end is deleted where it was written: its folder moved away and a
// link to a folder outside put at its name meanwhile, the file of that name outside stays.
TEST_F(SceneFileTest, AnExitFileIsDeletedWhereItWasWrittenNeverThroughALinkPutAtItsFolder) {
    fs::create_directory(dir.Path() / "sub");
    TempDir outside;
    outside.Write("shot.vsk", "outside");
    PageWriter start;
    start.VarNew("saved", PT_BOOL, None(), 0, RT)
        .Calc(Compiled("saved = SaveScreen(\"sub\\shot.vsk\", 0, 0, FALSE, 1)"), RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(1);
    ASSERT_TRUE(Flag("saved"));
    fs::rename(dir.Path() / "sub", dir.Path() / "moved");
    fs::create_directory_symlink(outside.Path(), dir.Path() / "sub");
    platform::DeleteExitFiles();
    EXPECT_EQ(FileBytes(outside.File("shot.vsk")), "outside");
    EXPECT_FALSE(fs::exists(dir.Path() / "moved" / "shot.vsk")) << "the file written is the one deleted";
}

TEST_F(SceneFileTest, AMessageBoxShowsTheNamesOfASortedTable) {
    std::string tsv = "name\tscore int\r\n";
    for (const auto& [name, score] : {std::pair{"A", 5}, {"B", 1}, {"C", 9}})
        tsv += std::string(name) + "\t" + std::to_string(score) + "\r\n";
    dir.Write("scores.tsv", tsv);
    PageWriter start;
    start.VarNew("names", PT_STR, None(), 0, RT)
        .VarNew("k", PT_STR, None(), 0, RT)
        .VarNew("f", PT_BOOL, None(), 0, RT)
        .Calc(Compiled("DBCreateTable(\"scores\", FALSE)"), RT)
        .Calc(Compiled("DBLoadTsvFile(\"scores.tsv\")"), RT)
        .Calc(Compiled("StringToArray(\"score\", k)"), RT)
        .Calc(Compiled("SetArray(f, 1)"), RT)
        .Calc(Compiled("f[0] = TRUE"), RT)
        .Calc(Compiled("DBSort(k, f)"), RT)
        .Calc(Compiled("DBFindFirst()"), RT)
        .Calc(Compiled("names = DBGetStr(\"name\")"), RT)
        .Calc(Compiled("DBFindNext()"), RT)
        .Calc(Compiled("names = names ++ DBGetStr(\"name\")"), RT)
        .Calc(Compiled("DBFindNext()"), RT)
        .Calc(Compiled("names = names ++ DBGetStr(\"name\")"), RT)
        .Component(CommandCode::MesNew, MessageBox("named", 0, "<VAR NAME=names>"), RT)
        .Component(CommandCode::MesNew, MessageBox("plain", 32, "CAB"), RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(30);
    ASSERT_NE(Find("names"), nullptr);
    EXPECT_EQ(Find("names")->GetAsStr(), "CAB");
    int inked = 0;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            ASSERT_EQ(Pixel(x, y), Pixel(x + 32, y)) << x << "," << y;
            inked += Pixel(x, y) != Native(0);
        }
    EXPECT_GT(inked, 30) << "three letters of ink";
}

TEST_F(SceneFileTest, ResetDropsGameTablesAndKeepsStatusTables) {
    PageWriter start;
    start.Calc(Compiled("DBCreateTable(\"game\", FALSE)"), RT)
        .Calc(Compiled("DBCreateTable(\"status\", TRUE)"), RT)
        .Reset("after.ksb", 0, RT);
    PageWriter after;
    after.VarNew("game", PT_BOOL, Compiled("DBSetActive(\"game\")"), 0, RT)
        .VarNew("status", PT_BOOL, Compiled("DBSetActive(\"status\")"), 0, RT)
        .Wait(None(), Value(Int(100000)));
    WritePage("after.ksb", after);
    Play(start);
    Frames(3);
    ASSERT_NE(Find("status"), nullptr);
    EXPECT_FALSE(Flag("game"));
    EXPECT_TRUE(Flag("status"));
}

TEST_F(SceneFileTest, SetWallPaperWritesTheBitmapOfThePicture) {
    VeskFrameSpec frame;
    frame.width = 4;
    frame.height = 2;
    VeskLayerSpec layer;
    layer.pixels = PackPixels(4, 2, 24, [](int32_t x, int32_t) { return x < 2 ? 0xFF0000u : 0x0000FFu; });
    frame.layers.push_back(layer);
    VeskFileSpec file;
    file.frames.push_back(frame);
    dir.Write("pic.vsk", WriteVesk(file));
    PageWriter start;
    start.VarNew("missing", PT_BOOL, Compiled("SetWallPaper(\"none.vsk\", 0)"), 0, RT)
        .VarNew("set", PT_BOOL, Compiled("SetWallPaper(\"pic.vsk\", 2)"), 0, RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(1);
    EXPECT_FALSE(Flag("missing"));
    EXPECT_TRUE(Flag("set"));
    const std::string bmp = (dir.Path() / "data" / "KavoPlayerSS" / "kavowall.bmp").string();
    ASSERT_EQ(wallpaper.calls.size(), 1u);
    EXPECT_EQ(wallpaper.calls[0], std::make_pair(bmp, 2));
    TDIB picture;
    TFileStream stream(bmp, FileMode::OpenRead);
    picture.LoadFromStream(stream);
    ASSERT_EQ(picture.Width(), 4);
    ASSERT_EQ(picture.Height(), 2);
    EXPECT_EQ(picture.BitCount(), 24);
    EXPECT_EQ(picture.GetPixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(picture.GetPixel(3, 1) & 0xFFFFFF, 0x0000FFu);
}

}  // namespace
}  // namespace kavo::test
