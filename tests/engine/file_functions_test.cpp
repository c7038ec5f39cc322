// The file, dialog and desktop functions run from expression text against fakes of the desktop: what
// reaches the browser, which names leave the project, the dialogs' answers as player paths, and files
// copied out byte for byte; over the same fakes, every function of the table called once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/desktop_services.h"
#include "files/error.h"
#include "platform/file_dialogs.h"
#include "platform/process_launcher.h"
#include "platform/special_folders.h"
#include "platform/wallpaper.h"
#include "script/script_messages.h"
#include "tests/engine/function_lines_fixture.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/support/fake_launcher.h"
#include "tests/support/fake_message_box.h"
#include "tests/support/fake_special_folders.h"
#include "tests/support/fake_wallpaper.h"
#include "tests/support/name_swapper.h"

namespace kavo::test {
namespace {

namespace fs = std::filesystem;

// Reads in binary so that line ends and NUL bytes come back unchanged. A file that cannot be
// opened reads as an empty string, so a missing copy fails the comparison with its expected bytes.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A binary file: every byte value, NUL and CP932 lead bytes included.
std::string Bytes(int seed) {
    std::string bytes;
    // 7 shares no factor with 256, so the first 256 steps give 256 different values and the other
    // 44 repeat. The seed shifts the start: seed 1 begins 1, 8, 15 and seed 2 begins 2, 9, 16, so
    // a copy of the wrong file is noticed.
    for (int i = 0; i < 300; ++i)
        bytes += static_cast<char>((i * 7 + seed) & 0xFF);
    return bytes;
}

// The base fixture compiles and runs the expressions; this one adds the desktop fakes and splits
// the temporary folder in two. The project lives in base, and outside is its sibling, so a test
// can tell a file that stayed in the project from one that left it.
class FileFunctionsTest : public FunctionLinesTest {
protected:
    FileFunctionsTest() {
        base = dir.Path() / "base";
        outside = dir.Path() / "outside";
        fs::create_directories(base / "pic");
        fs::create_directories(outside);
        // Replaces the base fixture's choice of the whole temporary folder; with that, outside
        // would count as part of the project.
        VrFileManager()->SetBaseDir(base.string());
        services.launcher = &launcher;
        services.dialogs = &dialogs;
        services.wallpaper = &wallpaper;
        services.folders = &folders;
        services.dataHome = (dir.Path() / "data").string();
        folders.folders[platform::kCsidlDesktop] = "/home/user/Desktop";
        InstallDesktopServices(&services);
        // The list of picked folders outlives a test, and a folder left in it would change where
        // ExtractFile writes in the next one.
        PickedFolders().clear();
    }
    // Runs before the members and the base fixture are destroyed, so the installed pointer to
    // services is gone before services is.
    ~FileFunctionsTest() override {
        InstallDesktopServices(nullptr);
        PickedFolders().clear();
    }
    void Put(const fs::path& path, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are on disk when
        // Put returns. The parent folder must exist, as a stream does not create it.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // A disk path as the script writes it.
    static std::string Script(const fs::path& path) {
        // For example, /tmp/x/outside becomes \tmp\x\outside, a rooted path without a drive.
        std::string s = path.string();
        for (char& c : s)
            if (c == '/') c = '\\';
        return s;
    }

    fs::path base, outside;
    platform::TFakeLauncher launcher;
    platform::TFakeFileDialogs dialogs;
    platform::TFakeWallpaper wallpaper;
    platform::TFakeSpecialFolders folders;
    TDesktopServices services;
};

// Every row of the function table has a body: each function called once with its fewest operands
// (zeros), the desktop's fakes standing in. A body may refuse the zeros; none may be missing.
TEST_F(FileFunctionsTest, EveryFunctionOfTheTableHasABody) {
    TParamCollectionItem& result = AddNamedVariable(store, PT_INT, "result");
    for (int i = 0; i < kSysFuncCount; ++i) {
        // zeros owns the operands and the other vector only borrows them. The pointers stay valid
        // when zeros grows, because the values themselves do not move.
        std::vector<std::unique_ptr<TCustomParam>> zeros;
        std::vector<TCustomParam*> operands;
        for (int n = 0; n < SysFuncArguments(i).fewest; ++n)
            operands.push_back(zeros.emplace_back(CreateValue(PT_INT)).get());
        // The result variable is shared by the calls, so it takes the function's result type
        // before each one.
        result.SetValueType(SysFuncResultType(i));
        try {
            functions.ExecuteSysFunc(result, static_cast<uint8_t>(i), operands);
        } catch (const EKavoError& e) {
            // Other script errors are accepted as a body refusing its zeros. Only the message that
            // this very function is unavailable fails the test.
            EXPECT_NE(e.what(), ScriptMessage(ScriptText::FunctionUnavailable, SysFuncName(i)));
        }
    }
}

TEST_F(FileFunctionsTest, OpenUrlHandsOnlyWebAddressesAndProjectFoldersToTheBrowser) {
    fs::create_directories(base / "docs");
    Put(base / "file.txt", "x");
    // The two links differ only in where they lead: away goes out of the project, while manual is
    // relative and resolves to docs beside it.
    fs::create_directory_symlink(outside, base / "away");
    fs::create_directory_symlink("docs", base / "manual");
    struct Case {
        const char* target;
        std::string opened;  // empty: nothing is started
    };
    // An address needs a lower-case http or https, then "://" and a host, with no space. Anything
    // else is taken as a project name and must be a folder: file.txt exists but is refused. A link
    // that stays inside is opened under its own path, manual rather than docs.
    const Case cases[] = {
        {"https://example.org/", "https://example.org/"},
        {"http://a.b/c?d#e", "http://a.b/c?d#e"},
        {"httpfoo:x", ""},
        {"http.evil", ""},
        {"https:example.org", ""},
        {"http://", ""},
        {"http:///path", ""},
        {"http://a b", ""},
        {"HTTP://example.org", ""},
        {"ftp://example.org", ""},
        {"file.txt", ""},
        {"docs", (base / "docs").string()},
        {"manual", (base / "manual").string()},
        {"away", ""},
        {"..\\outside", ""},
        {"\\tmp", ""},
        {"C:\\", ""},
    };
    for (const Case& c : cases) {
        // The fake launcher collects commands, so each case starts from an empty list.
        launcher.commands.clear();
        Eval("OpenUrl(\"" + std::string(c.target) + "\")");
        if (c.opened.empty()) {
            EXPECT_TRUE(launcher.commands.empty()) << c.target;
        } else {
            // Asserts rather than expects, since the next line reads the first command.
            ASSERT_EQ(launcher.commands.size(), 1u) << c.target;
            EXPECT_EQ(launcher.commands[0], (std::vector<std::string>{"xdg-open", c.opened}));
        }
    }
    launcher.commands.clear();
    // The expression builds the line feed itself with Chr(10), so the address contains it only
    // once the text is evaluated.
    Eval("OpenUrl(\"http://a\" ++ Chr(10) ++ \"b\")");
    EXPECT_TRUE(launcher.commands.empty()) << "a line break in an address";
}

TEST_F(FileFunctionsTest, NamesThatLeaveTheProjectAreRefused) {
    // One line each with CR LF, LF and CR. The final CR ends the third line without starting a
    // fourth, so the last check reads 3, then one, two and three.
    Put(base / "a.txt", "one\r\ntwo\nthree\r");
    Put(base / "pic" / "b.txt", "b");
    Put(dir.Path() / "secret.txt", "secret");
    Put(outside / "private.txt", "private");
    fs::create_directory_symlink(outside, base / "away");
    fs::create_symlink(dir.Path() / "secret.txt", base / "s.txt");
    // A link whose target stays in the project is followed, which shows that links are judged by
    // where they lead and not refused as such.
    fs::create_directory_symlink("pic", base / "images");
    // A refused load must leave its variable alone, hence the "kept" values read back afterwards.
    // Names match without regard to case, as PIC\b.txt shows, but pic\..\a.txt is refused even
    // though it would end inside the project.
    Run({
        {"FileExists(\"away\\private.txt\")", "FALSE"},
        {"FileExists(\"s.txt\")", "FALSE"},
        {"FileExists(\"images\\b.txt\")", "TRUE"},
        {"k = \"kept\"", nullptr},
        {"LoadTextFile(k, \"away\\private.txt\")", "FALSE"},
        {"LoadTextFile(k, \"s.txt\")", "FALSE"},
        {"k", "kept"},
        {"FileExists(\"a.txt\")", "TRUE"},
        {"FileExists(\"PIC\\b.txt\")", "TRUE"},
        {"FileExists(\"\")", "FALSE"},
        {"FileExists(\"..\\secret.txt\")", "FALSE"},
        {"FileExists(\"pic\\..\\a.txt\")", "FALSE"},
        {"FileExists(\"\\a.txt\")", "FALSE"},
        {"FileExists(\"/a.txt\")", "FALSE"},
        {"FileExists(\"C:a.txt\")", "FALSE"},
        {"s = \"kept\"", nullptr},
        {"LoadTextFile(s, \"..\\secret.txt\")", "FALSE"},
        {"s", "kept"},
        {"LoadTextFile(s, \"a.txt\")", "TRUE"},
        {"Length(s) ++ s[0] ++ s[1] ++ s[2]", "3onetwothree"},
    });
}

TEST_F(FileFunctionsTest, TextFilesPastTheLimitAreRefusedUnread) {
    Put(base / "big.txt", "");
    // Sets the size to one byte past the limit without the test having to write that much text.
    fs::resize_file(base / "big.txt", static_cast<uintmax_t>(kMaxTextLength) + 1);
    Put(base / "empty.txt", "");
    // The two failures differ: a file that is too long ends the expression without a value, while
    // an empty one answers FALSE. Neither touches s.
    Run({
        {"s = \"kept\"", nullptr},
        {"LoadTextFile(s, \"big.txt\")", kNone},
        {"LoadTextFile(s, \"empty.txt\")", "FALSE"},
        {"s", "kept"},
    });
}

TEST_F(FileFunctionsTest, DialogAnswersReachTheScriptAsPlayerPaths) {
    // One answer for each dialog, in order; nullopt is a cancelled one. The third path holds an
    // accented letter that CP932 lacks, so the script gets FALSE and s keeps its earlier value.
    dialogs.answers = {"/home/user/ファイル.txt", std::nullopt, "/home/user/caf\xC3\xA9.txt",
                       "/home/user/out"};
    Run({
        {"s = \"kept\"", nullptr},
        {"SelectOpenFile(s, \"Pictures|*.vsk;*.bmp|All|*.*\")", "TRUE"},
        {"s", "\\home\\user\\ファイル.txt"},
        {"SelectSaveFile(s)", "FALSE"},
        {"s", "\\home\\user\\ファイル.txt"},
        {"SelectOpenFile(s)", "FALSE"},
        {"SelectDirectory(s)", "TRUE"},
        {"s", "\\home\\user\\out\\"},
    });
    // Four requests for two TRUE answers: the path that cannot be converted is turned down after
    // its dialog was shown. A chosen folder reaches the script with a closing backslash, so a name
    // can be appended directly.
    ASSERT_EQ(dialogs.requests.size(), 4u);
    EXPECT_EQ(dialogs.requests[0].kind, platform::FileDialogKind::Open);
    EXPECT_EQ(dialogs.requests[0].filter, "Pictures|*.vsk;*.bmp|All|*.*");
    EXPECT_EQ(dialogs.requests[0].startFolder, "/home/user/Desktop");
    EXPECT_EQ(dialogs.requests[1].kind, platform::FileDialogKind::Save);
    EXPECT_EQ(dialogs.requests[3].kind, platform::FileDialogKind::Folder);
}

TEST_F(FileFunctionsTest, ExtractFileCopiesByteForByteIntoPickedFolders) {
    Put(base / "pic" / "a.dat", Bytes(1));
    Put(base / "pic" / "b.dat", Bytes(2));
    Put(base / "pic" / "c.txt", "not matched");
    Put(base / "own.dat", Bytes(3));
    fs::create_directories(dir.Path() / "elsewhere");
    fs::create_directory_symlink(dir.Path() / "elsewhere", outside / "away");
    // The first answer serves SelectDirectory(s) and the second SelectDirectory(d).
    dialogs.answers = {outside.string(), base.string()};
    // The pattern *.DAT finds a.dat and b.dat despite its case. Picking outside also covers
    // folders below it, so deeper is created, but neither ".." nor a link may lead out of it
    // again.
    Run({
        {"SelectDirectory(s)", "TRUE"},
        {"StringToArray(\"pic\\*.DAT\", k)", nullptr},
        {"ExtractFile(k, FALSE, s ++ \"deeper\")", "TRUE"},
        {"StringToArray(\"missing.dat\", v)", nullptr},
        {"ExtractFile(v, FALSE, s)", "FALSE"},
        {"ExtractFile(k, FALSE, s ++ \"..\\escape\")", "FALSE"},
        {"ExtractFile(k, FALSE, s ++ \"away\\deeper\")", "FALSE"},
        // The file's own folder: it is read whole before it is replaced.
        {"SelectDirectory(d)", "TRUE"},
        {"StringToArray(\"own.dat\", v)", nullptr},
        {"ExtractFile(v, FALSE, d)", "TRUE"},
    });
    // The files land directly in the target; their project folder pic is not repeated there.
    EXPECT_EQ(ReadAll(outside / "deeper" / "a.dat"), Bytes(1));
    EXPECT_EQ(ReadAll(outside / "deeper" / "b.dat"), Bytes(2));
    EXPECT_FALSE(fs::exists(outside / "deeper" / "c.txt"));
    EXPECT_FALSE(fs::exists(outside / "escape"));
    // Empty also means that no folder named deeper was created through the link before the
    // refusal.
    EXPECT_TRUE(fs::is_empty(dir.Path() / "elsewhere")) << "a link leads out of the picked folder";
    EXPECT_EQ(ReadAll(base / "own.dat"), Bytes(3));
}

TEST_F(FileFunctionsTest, ExtractFileToAFolderNobodyPickedLandsBelowTheDataFolder) {
    Put(base / "pic" / "a.dat", Bytes(1));
    Run({
        {"StringToArray(\"pic\\a.dat\", k)", nullptr},
        {"ExtractFile(k, FALSE, \"C:\\Games\\Out\")", "TRUE"},
        {"ExtractFile(k, FALSE, \"" + Script(outside) + "\")", "TRUE"},
    });
    // The drive is dropped and the rest of the script's path is rebuilt below this folder, so
    // C:\Games\Out becomes Games/Out.
    const fs::path data = dir.Path() / "data" / "KavoPlayerSS" / "project";
    EXPECT_EQ(ReadAll(data / "Games" / "Out" / "a.dat"), Bytes(1));
    // relative_path removes the leading slash. Joining an absolute path would discard data and
    // yield outside itself.
    EXPECT_EQ(ReadAll(data / outside.relative_path() / "a.dat"), Bytes(1));
    EXPECT_FALSE(fs::exists(outside / "a.dat"));
}

// The data folder is a disk path that Shift-JIS may not be able to write; only the script's part of
// the folder is converted.
TEST_F(FileFunctionsTest, ExtractFileKeepsADataFolderThatShiftJisCannotWrite) {
    // The services are installed by pointer, so changing the member here takes effect for the copy
    // below.
    services.dataHome = (dir.Path() / "jos\xC3\xA9" / "share").string();
    Put(base / "pic" / "a.dat", Bytes(1));
    Run({
        {"StringToArray(\"pic\\a.dat\", k)", nullptr},
        {"ExtractFile(k, FALSE, \"C:\\Games\\画像\")", "TRUE"},
    });
    EXPECT_EQ(ReadAll(dir.Path() / "jos\xC3\xA9" / "share" / "KavoPlayerSS" / "project" / "Games" / "画像" /
                      "a.dat"),
              Bytes(1));
    // A data folder whose name was damaged by conversion would show up as a fourth entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 3) << "base, outside and the data home";
}

TEST_F(FileFunctionsTest, ExtractFileAsksBeforeOverwriting) {
    Put(base / "a.dat", Bytes(1));
    Put(base / "b.dat", Bytes(2));
    Put(outside / "a.dat", "old a");
    Put(outside / "b.dat", "old b");
    dialogs.answers = {outside.string()};
    {
        // The answers are used in order: No keeps a.dat and Yes replaces b.dat. The call still
        // returns TRUE although one file was declined.
        FakeMessageBox box({platform::MessageResult::No, platform::MessageResult::Yes});
        Run({
            {"SelectDirectory(s)", "TRUE"},
            {"StringToArray(\"a.dat,b.dat\", k, \",\")", nullptr},
            {"ExtractFile(k, TRUE, s)", "TRUE"},
        });
        ASSERT_EQ(box.shown.size(), 2u);
        EXPECT_EQ(box.shown[0].buttons, platform::MessageButtons::YesNoCancelNoToAllYesToAll);
    }
    EXPECT_EQ(ReadAll(outside / "a.dat"), "old a");
    EXPECT_EQ(ReadAll(outside / "b.dat"), Bytes(2));
    // Nobody to ask: nothing is overwritten.
    FakeMessageBox unseen({}, false);
    // k and s still hold the file list and folder from the first run, because the variable store
    // lasts for the whole test.
    Run({{"ExtractFile(k, TRUE, s)", "FALSE"}});
    EXPECT_EQ(ReadAll(outside / "a.dat"), "old a");
}

// A link at a target is refused whatever it points to, before anyone is asked: the copy ends the
// expression, and neither the link nor what it points to changes.
TEST_F(FileFunctionsTest, ExtractFileRefusesALinkAtTheTarget) {
    Put(base / "a.dat", Bytes(1));
    Put(base / "b.dat", Bytes(2));
    Put(dir.Path() / "victim", "keep");
    fs::create_symlink(dir.Path() / "victim", outside / "a.dat");
    // This link points to nothing, so a check that follows links would report the target as free,
    // and writing through it would create the file nothing.
    fs::create_symlink(dir.Path() / "nothing", outside / "b.dat");
    dialogs.answers = {outside.string()};
    // Yes is ready for any question, so a prompt would have let the copy go ahead; the empty list
    // checked below shows that none was asked.
    FakeMessageBox box({platform::MessageResult::Yes, platform::MessageResult::Yes});
    Run({
        {"SelectDirectory(s)", "TRUE"},
        {"StringToArray(\"a.dat\", k)", nullptr},
        {"ExtractFile(k, FALSE, s)", kNone},
        {"ExtractFile(k, TRUE, s)", kNone},
        {"StringToArray(\"b.dat\", k)", nullptr},
        {"ExtractFile(k, FALSE, s)", kNone},
    });
    EXPECT_TRUE(box.shown.empty());
    // is_symlink looks at the entry itself, so this fails if the link was replaced by a regular
    // file.
    EXPECT_TRUE(fs::is_symlink(outside / "a.dat"));
    EXPECT_EQ(ReadAll(dir.Path() / "victim"), "keep");
    EXPECT_TRUE(fs::is_symlink(outside / "b.dat"));
    EXPECT_FALSE(fs::exists(dir.Path() / "nothing"));
}

// The folder a copy goes to, exchanged over and over with a link to a folder outside that holds a file
// of the same name: in 1,000 copies nothing outside is made, replaced or removed, the copies land in the
// folder, and no temporary file is left.
TEST_F(FileFunctionsTest, AFolderSwappedForALinkNeverTakesACopyOutside) {
    Put(base / "a.dat", Bytes(1));
    // This is the folder that C:\Games\Out maps to when nobody picked it, so the copies below aim
    // at the entry being exchanged.
    TFolderSwapper swapper(dir.Path() / "data" / "KavoPlayerSS" / "project" / "Games", "Out",
                           {{"a.dat", "outside"}});
    Eval("StringToArray(\"a.dat\", k)");
    for (int i = 0; i < 1000; ++i)
        Eval("ExtractFile(k, FALSE, \"C:\\Games\\Out\")");
    // The exchange must end before the folders are inspected, or their paths could change between
    // two checks.
    swapper.Stop();
    // More swaps than copies, so the exchange really ran alongside the copying.
    EXPECT_GT(swapper.Swaps(), 1000);
    EXPECT_EQ(swapper.OutsideChanges(), std::vector<std::string>{});
    EXPECT_TRUE(swapper.InsideWritten());
    EXPECT_EQ(ReadAll(swapper.Outside() / "a.dat"), "outside");
    EXPECT_EQ(ReadAll(swapper.Inside() / "a.dat"), Bytes(1));
    EXPECT_EQ(std::distance(fs::directory_iterator(swapper.Inside()), {}), 1) << "no temporary file left";
}

TEST(FileDialogs, ZenityIsAttachedAndReadThroughAPipe) {
    platform::TFakeLauncher launcher;
    platform::TDesktopFileDialogs dialogs(launcher, platform::TDesktopFileDialogs::Tool::Zenity);
    platform::TFileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.startFolder = "/home/user";
    // The filter is a list of name and pattern pairs. "*.vsk; *.bmp" becomes two patterns
    // separated by a space, "*.*" becomes "*", and the last name is dropped because it has no
    // pattern.
    request.filter = "Pictures|*.vsk; *.bmp|All|*.*|dangling";
    request.ownerWindow = 77;
    // The start folder gains a closing slash, which makes zenity open it as a folder instead of
    // taking user as a file name.
    EXPECT_EQ(dialogs.Command(request),
              (std::vector<std::string>{"zenity", "--file-selection", "--modal", "--attach=77",
                                        "--filename=/home/user/", "--save", "--confirm-overwrite",
                                        "--file-filter=Pictures | *.vsk *.bmp", "--file-filter=All | *"}));
    struct Case {
        int status;
        const char* output;
        std::optional<std::string> chosen;
    };
    // A choice counts only with exit status 0 and a single absolute path. Its closing line feed is
    // removed and spaces are kept; empty, relative or two-line output gives no choice.
    const Case cases[] = {
        {0, "/home/user/a b.vsk\n", "/home/user/a b.vsk"},
        {1, "", std::nullopt},
        {0, "", std::nullopt},
        {0, "relative.vsk\n", std::nullopt},
        {0, "/two\n/lines\n", std::nullopt},
    };
    for (const Case& c : cases) {
        launcher.exitStatus = c.status;
        launcher.outputs = {c.output};
        EXPECT_EQ(dialogs.Choose(request), c.chosen) << c.output;
    }
    platform::TDesktopFileDialogs none(launcher, platform::TDesktopFileDialogs::Tool::None);
    // Forgets the commands of the cases above, so the last check sees only what the dialog without
    // a tool starts.
    launcher.commands.clear();
    EXPECT_EQ(none.Choose(request), std::nullopt);
    EXPECT_TRUE(launcher.commands.empty());
}

}  // namespace
}  // namespace kavo::test
