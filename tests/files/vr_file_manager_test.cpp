#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "files/error.h"
#include "files/vr_file_manager.h"
#include "platform/loose_file.h"
#include "platform/text_encoding.h"
#include "tests/support/archive_writer.h"
#include "tests/support/fake_message_box.h"
#include "tests/support/read_back.h"
#include "tests/support/temp_dir.h"

namespace kavo {
namespace {

namespace fs = std::filesystem;
using platform::MessageResult;

const std::string kMissing = platform::Utf8ToCp932(":ファイルがありません");

// A project folder with loose files beside an archive, registered as the player does at start-up.
class FileManager : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.Path() / "Img");
        dir.Write("Img/Title.PNG", "loose title");
        dir.Write("both.txt", "loose both");
        dir.Write(platform::Cp932ToUtf8(platform::Utf8ToCp932("台本.txt")), "script");
        dir.Write("game.dat", test::BuildArchive(102, {
                                                          {"both.txt", "archived both"},
                                                          {"page\\start.ksb", std::string(2000, 'k'), false},
                                                          {"se\\hit.wav", "RIFFWAVE"},
                                                          {"empty.txt", ""},
                                                          {"bad.bin", "zz", false},
                                                          {"a.b/../../x", "escape"},
                                                      }));
        base = dir.Path().string();
        manager.SetBaseDir(base);
        manager.AddArchive("");
        ASSERT_GE(manager.AddArchive(base + "/game.dat"), 0);
    }

    test::TempDir dir;
    std::string base;
    TVrFileManager manager;
};

TEST_F(FileManager, LoadsLooseFilesCaseInsensitivelyAndArchivedOnes) {
    TMemoryStream out(std::string("old data that must go"));
    manager.LoadFile(out, "IMG\\title.png");
    EXPECT_EQ(out.GetPosition(), 0);
    EXPECT_EQ(test::StreamBytes(out), "loose title");
    manager.LoadFile(out, platform::Utf8ToCp932("台本.txt"));
    EXPECT_EQ(test::StreamBytes(out), "script");
    manager.LoadFile(out, "PAGE\\START.KSB");
    EXPECT_EQ(test::StreamBytes(out), std::string(2000, 'k'));
    manager.LoadFile(out, "empty.txt");
    EXPECT_EQ(out.GetSize(), 0);
    EXPECT_TRUE(manager.HasFile("img\\TITLE.png"));
    EXPECT_TRUE(manager.HasFile("se\\hit.wav"));
    EXPECT_FALSE(manager.HasFile(""));
    EXPECT_FALSE(manager.HasFile("none.txt"));
    try {
        manager.LoadFile(out, "none.txt");
        ADD_FAILURE() << "a missing file must raise";
    } catch (const EKavoError& e) {
        EXPECT_EQ(e.what(), "none.txt" + kMissing);
    }
    EXPECT_THROW(manager.OpenRange("none.txt"), EKavoError);
}

TEST_F(FileManager, LooseFilesWinOverArchivedOnes) {
    EXPECT_NE(manager.FindEntry("both.txt"), nullptr);
    TMemoryStream out;
    manager.LoadFile(out, "both.txt");
    EXPECT_EQ(test::StreamBytes(out), "loose both");
    auto range = manager.OpenRange("BOTH.TXT");
    EXPECT_EQ(test::StreamBytes(*range), "loose both");
    EXPECT_EQ(manager.GetRealFileName("both.txt"), base + "/both.txt");
}

// A key names the file a load reads: the spellings of one loose file share it ("." and empty components,
// "..", letter case, a leading separator, a link inside), those of one archive entry share another, and a
// name that loads nothing has none.
TEST_F(FileManager, KeysNameTheFileALoadReads) {
    fs::create_directories(dir.Path() / "Menu");
    dir.Write("Menu/x.kmt", "film x");
    dir.Write("Menu/y.kmt", "film y");
    fs::create_directory_symlink("Menu", dir.Path() / "alias");
    const std::string x = manager.FileKey("Menu\\x.kmt");
    EXPECT_EQ(x, (fs::canonical(dir.Path()) / "Menu" / "x.kmt").string());
    const std::string hit = manager.FileKey("se\\hit.wav");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"menu\\.\\X.KMT", x},
        {"MENU\\\\x.kmt", x},
        {"menu\\sub\\..\\x.kmt", x},
        {"\\menu\\x.kmt", x},
        {"alias\\x.kmt", x},
        {".\\Alias\\.\\x.KMT", x},
        {"SE\\HIT.WAV", hit},
        {"both.txt", base + "/both.txt"},
        {"", ""},
        {"none.kmt", ""},
        {"..\\Menu\\x.kmt", ""},
        {"se\\.\\hit.wav", ""},
    };
    ASSERT_FALSE(hit.empty());
    EXPECT_NE(hit, x);
    EXPECT_NE(manager.FileKey("menu\\y.kmt"), x);
    EXPECT_NE(manager.FileKey("empty.txt"), hit);
    for (const auto& [name, key] : cases) {
        EXPECT_EQ(manager.FileKey(name), key) << name;
        TMemoryStream out;
        bool loads = true;
        try {
            manager.LoadFile(out, name);
        } catch (const EKavoError&) {
            loads = false;
        }
        EXPECT_EQ(loads, !key.empty()) << name;
    }
}

TEST_F(FileManager, RangesShowTheFileBytes) {
    EXPECT_EQ(test::StreamBytes(*manager.OpenRange("se\\hit.wav")), "RIFFWAVE");
    EXPECT_EQ(test::StreamBytes(*manager.OpenRange("page\\start.ksb")), std::string(2000, 'k'));
    EXPECT_EQ(manager.OpenRange("empty.txt")->GetSize(), 0);
    // In-memory entries are loaded but not offered as windows.
    manager.GetArchive(0).AddMemory("mem:save").contents->WriteBuffer("saved", 5);
    TMemoryStream out;
    manager.LoadFile(out, "mem:save");
    EXPECT_EQ(test::StreamBytes(out), "saved");
    EXPECT_TRUE(manager.HasFile("MEM:SAVE"));
    EXPECT_THROW(manager.OpenRange("mem:save"), EKavoError);
    // An entry with neither carrier nor contents is known but cannot be loaded.
    manager.GetArchive(0).AddFile("ghost.txt");
    EXPECT_TRUE(manager.HasFile("ghost.txt"));
    EXPECT_THROW(manager.LoadFile(out, "ghost.txt"), EKavoError);
}

TEST_F(FileManager, ExtractsOncePerRequestedNameIntoThePrivateFolder) {
    const std::string first = manager.GetRealFileName("se\\hit.wav");
    EXPECT_EQ(test::FileBytes(first), "RIFFWAVE");
    EXPECT_EQ(manager.GetRealFileName("se\\hit.wav"), first);
    EXPECT_EQ(manager.Locks().Find("se\\hit.wav")->refCount, 2);
    const std::string other = manager.GetRealFileName("SE\\HIT.WAV");
    EXPECT_NE(other, first);
    EXPECT_EQ(test::FileBytes(other), "RIFFWAVE");
    EXPECT_EQ(fs::path(first).filename(), "~kv00000000.wav");
    EXPECT_EQ(fs::path(other).filename(), "~kv00000001.WAV");
    const fs::path folder = fs::path(first).parent_path();
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(first).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(manager.GetRealFileName("none.txt"), "none.txt");
    // A temporary file that vanished is extracted again, never handed out missing.
    fs::remove(other);
    const std::string again = manager.GetRealFileName("SE\\HIT.WAV");
    EXPECT_EQ(test::FileBytes(again), "RIFFWAVE");

    // An entry name is data: its "extension" cannot lead out of the private folder.
    const std::string escape = manager.GetRealFileName("a.b/../../x");
    EXPECT_EQ(fs::path(escape).parent_path(), folder);
    EXPECT_EQ(test::FileBytes(escape), "escape");
}

TEST_F(FileManager, AFailedExtractionIsNotRemembered) {
    // A copy of the archive whose compressed entry "bad.bin" has damaged zlib data.
    std::string bytes = test::FileBytes(dir.File("game.dat"));
    const TVrFile* bad = manager.FindEntry("bad.bin");
    ASSERT_NE(bad, nullptr);
    for (int64_t i = 2; i < bad->storedSize; ++i)
        bytes[static_cast<size_t>(bad->offset + i)] ^= 0x5A;
    fs::create_directory(dir.Path() / "disc");
    TVrFileManager broken;
    broken.AddArchive(dir.Write("disc/game.dat", bytes));
    EXPECT_THROW(broken.GetRealFileName("bad.bin"), EStreamError);
    EXPECT_EQ(broken.Locks().Count(), 0);
    EXPECT_THROW(broken.GetRealFileName("bad.bin"), EStreamError);  // tried again, not a stale path
    const std::string good = broken.GetRealFileName("se\\hit.wav");
    for (const auto& entry : fs::directory_iterator(fs::path(good).parent_path()))
        EXPECT_EQ(entry.path(), good) << "a partial file was left behind";
}

TEST_F(FileManager, ListsArchivesThenTheBaseFolder) {
    std::vector<std::string> list;
    manager.ListFiles("img\\", list);
    EXPECT_EQ(list, std::vector<std::string>{"img\\Title.PNG"});
    list.clear();
    manager.ListFiles("", list);
    // The archive's root entries, then the folder's files; the archive file itself is a file there too.
    const std::vector<std::string> expected = {"both.txt",
                                               "empty.txt",
                                               "bad.bin",
                                               "a.b/../../x",
                                               "both.txt",
                                               "game.dat",
                                               platform::Utf8ToCp932("台本.txt")};
    EXPECT_EQ(list, expected);
}

// Every lookup finds nothing by the name: no entry, no size, no bytes, no range, no path.
void ExpectMissingEverywhere(TVrFileManager& manager, const std::string& name) {
    EXPECT_FALSE(manager.HasFile(name)) << name;
    EXPECT_EQ(manager.FileSize(name), -1) << name;
    TMemoryStream out;
    try {
        manager.LoadFile(out, name);
        ADD_FAILURE() << name << " was read";
    } catch (const EKavoError& e) {
        EXPECT_EQ(e.what(), name + kMissing);
    }
    EXPECT_THROW(manager.OpenRange(name), EKavoError) << name;
    EXPECT_EQ(manager.GetRealFileName(name), "") << name;
}

// No name reaches a file outside the project folder: one that climbs above it or names a drive is
// simply missing, in every lookup; "a\..\b" and a leading separator stay inside.
TEST(FileManagerNames, NamesThatWouldLeaveTheProjectAreMissing) {
    test::TempDir dir;
    dir.Write("secret.txt", "private");
    fs::create_directories(dir.Path() / "proj" / "a");
    dir.Write("proj/b.txt", "inside");
    TVrFileManager manager;
    manager.SetBaseDir((dir.Path() / "proj").string());
    for (const std::string name :
         {"..\\secret.txt", "a\\..\\..\\secret.txt", "../secret.txt", "C:\\secret.txt", "..\\proj\\b.txt"}) {
        ExpectMissingEverywhere(manager, name);
        std::vector<std::string> list;
        manager.ListFiles(name.substr(0, name.find_last_of("\\/") + 1), list);
        EXPECT_TRUE(list.empty()) << name;
    }
    for (const std::string name : {"a\\..\\b.txt", "\\b.txt", "./b.txt"}) {
        TMemoryStream out;
        manager.LoadFile(out, name);
        EXPECT_EQ(test::StreamBytes(out), "inside") << name;
    }
}

// A link of the project that leads out of it is as missing as "..": a downloaded project must not read
// the user's files through one. A link that stays inside is followed.
TEST(FileManagerNames, LinksLeadingOutOfTheProjectAreMissing) {
    test::TempDir dir;
    fs::create_directories(dir.Path() / "outside");
    dir.Write("outside/secret.txt", "private");
    fs::create_directories(dir.Path() / "proj" / "pic");
    dir.Write("proj/pic/b.txt", "inside");
    fs::create_directory_symlink("../outside", dir.Path() / "proj" / "link");
    fs::create_symlink("../outside/secret.txt", dir.Path() / "proj" / "file.txt");
    fs::create_directory_symlink("pic", dir.Path() / "proj" / "images");
    TVrFileManager manager;
    manager.SetBaseDir((dir.Path() / "proj").string());
    for (const std::string name : {"link\\secret.txt", "LINK\\SECRET.TXT", "file.txt"})
        ExpectMissingEverywhere(manager, name);
    std::vector<std::string> list;
    manager.ListFiles("link\\", list);
    EXPECT_TRUE(list.empty());
    TMemoryStream out;
    manager.LoadFile(out, "images\\B.txt");
    EXPECT_EQ(test::StreamBytes(out), "inside");
    manager.ListFiles("images\\", list);
    EXPECT_EQ(list, std::vector<std::string>{"images\\b.txt"});
}

// A real file name is the path the check reached with no link left in it, a link on the way or at the
// end included: whoever opens it later by that path reads what was checked, even once the link has been
// turned to the outside.
TEST(FileManagerNames, RealFileNamesHoldNoLink) {
    test::TempDir dir;
    dir.Write("secret.txt", "private");
    const fs::path proj = dir.Path() / "proj";
    fs::create_directories(proj / "pic");
    dir.Write("proj/pic/b.txt", "inside");
    fs::create_directory_symlink("pic", proj / "images");
    fs::create_symlink("images/b.txt", proj / "alias.txt");
    TVrFileManager manager;
    manager.SetBaseDir(proj.string());
    const std::string target = (fs::canonical(proj) / "pic" / "b.txt").string();
    EXPECT_EQ(manager.GetRealFileName("IMAGES\\b.TXT"), target);
    const std::string real = manager.GetRealFileName("Alias.txt");
    EXPECT_EQ(real, target);
    fs::remove(proj / "alias.txt");
    fs::create_symlink("../secret.txt", proj / "alias.txt");
    EXPECT_EQ(test::FileBytes(real), "inside");
    EXPECT_EQ(manager.GetRealFileName("alias.txt"), "");
}

// A real file name is read again by the entries it names, each as the disk spells it: a link of the
// project may lead to a folder whose name Shift-JIS cannot write (or holds a "\"), and the file behind
// it opens by its real name as by its project name. The check on the way still holds: a folder of the
// path turned into a link out of the project opens nothing, one turned into a link inside is followed.
TEST(FileManagerNames, RealFileNamesOpenAgainWhateverTheDiskCallsTheirFolders) {
    test::TempDir dir;
    const fs::path proj = dir.Path() / "proj";
    fs::create_directories(dir.Path() / "outside");
    dir.Write("outside/hand.cur", "private");
    const std::string folders[] = {"Café 🎮", "back\\slash", "画像"};
    fs::create_directories(proj / "spare");
    dir.Write("proj/spare/hand.cur", "spared");
    TVrFileManager manager;
    manager.SetBaseDir(proj.string());
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        fs::create_directories(proj / folder);
        dir.Write("proj/" + folder + "/hand.cur", "inside");
        fs::remove(proj / "sub");
        fs::create_directory_symlink(folder, proj / "sub");
        const std::string real = manager.GetRealFileName("SUB\\hand.cur");
        EXPECT_EQ(real, (fs::canonical(proj) / folder / "hand.cur").string());
        auto bytesOf = [&](const std::string& path) {
            const auto file = manager.OpenRealFile(path);
            const auto range = manager.OpenRealFileRange(path);
            if (!file || !range) return std::string(file || range ? "one of the two" : "");
            std::string bytes(static_cast<size_t>(file->Size()), '\0');
            file->Read(bytes.data(), file->Size());
            EXPECT_EQ(test::StreamBytes(*range), bytes);
            return bytes;
        };
        EXPECT_EQ(bytesOf(real), "inside");
        fs::rename(proj / folder, proj / "moved");
        fs::create_directory_symlink("../outside", proj / folder);
        EXPECT_EQ(bytesOf(real), "") << "a link out, where the folder was";
        fs::remove(proj / folder);
        fs::create_directory_symlink("spare", proj / folder);
        EXPECT_EQ(bytesOf(real), "spared") << "a link inside, where the folder was";
        fs::remove(proj / folder);
        fs::remove_all(proj / "moved");
    }
}

// What a lookup checks is what it reads: while links are swapped to and fro between the inside and the
// outside of the project, a folder on the way as well as the file itself, no load or window ever shows
// the outside file.
TEST(FileManagerNames, ALinkSwappedInAfterTheCheckIsNotFollowedOut) {
    test::TempDir dir;
    fs::create_directories(dir.Path() / "outside");
    dir.Write("outside/secret.txt", "private");
    const fs::path proj = dir.Path() / "proj";
    fs::create_directories(proj / "pic");
    dir.Write("proj/pic/secret.txt", "inside");
    TVrFileManager manager;
    manager.SetBaseDir(proj.string());
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        // rename puts each link in place at once, so the name always exists.
        const std::pair<const char*, const char*> links[] = {{"pic/secret.txt", "../outside/secret.txt"},
                                                             {"pic", "../outside"}};
        const char* names[] = {"shown.txt", "shown"};
        for (int round = 0; !stop; ++round) {
            for (int i = 0; i < 2; ++i) {
                const std::string temp = (proj / ".swap").string();
                ::symlink(round % 2 == 0 ? links[i].first : links[i].second, temp.c_str());
                ::rename(temp.c_str(), (proj / names[i]).c_str());
            }
        }
    });
    int inside = 0;
    for (int i = 0; i < 1000; ++i) {
        for (const std::string name : {"shown.txt", "SHOWN\\secret.txt"}) {
            std::string bytes;
            try {
                TMemoryStream out;
                manager.LoadFile(out, name);
                bytes = test::StreamBytes(out);
                EXPECT_NE(bytes, "private") << name;
                bytes = test::StreamBytes(*manager.OpenRange(name));
                EXPECT_NE(bytes, "private") << name;
            } catch (const EKavoError&) {
                // Pointing out at the time of the look: missing.
            }
            inside += bytes == "inside";
        }
        if (HasFailure()) break;
    }
    stop = true;
    swapper.join();
    EXPECT_GT(inside, 0) << "the links did point inside at times";
}

// A loose file is read only when it is a regular file, and only up to the size an inflated archive
// entry may have: a FIFO is missing at once, a file too large is an error naming it.
TEST(FileManagerNames, OnlyRegularFilesOfABoundedSizeAreRead) {
    test::TempDir dir;
    ASSERT_EQ(mkfifo(dir.File("pipe.ksb").c_str(), 0600), 0);
    { std::ofstream huge(dir.File("huge.ksb"), std::ios::binary); }
    fs::resize_file(dir.File("huge.ksb"), static_cast<uintmax_t>(kMaxInflatedEntrySize) + 1);  // sparse
    TVrFileManager manager;
    manager.SetBaseDir(dir.Path().string());
    TMemoryStream out;
    EXPECT_FALSE(manager.HasFile("pipe.ksb"));
    EXPECT_THROW(manager.LoadFile(out, "pipe.ksb"), EKavoError);
    try {
        manager.LoadFile(out, "huge.ksb");
        ADD_FAILURE() << "a file of more than 1 GiB was read";
    } catch (const EKavoError& e) {
        EXPECT_EQ(e.what(), "huge.ksb" + platform::Utf8ToCp932(":ファイルが大きすぎます"));
    }
    EXPECT_EQ(out.GetSize(), 0);
}

// A reader may take less than the archive's cap: a loose file, an entry stored raw and one stored
// compressed that inflates past it are each refused before they are read whole, with the file's name.
TEST(FileManagerNames, ALoadTakesNoMoreThanItsCallerAllows) {
    test::TempDir dir;
    const std::string big(4096, 'x');
    dir.Write("loose.ksb", big);
    test::ArchiveEntry raw{"raw.ksb", big};
    test::ArchiveEntry packed{"packed.ksb", big, false};
    dir.Write("data.dat", test::BuildArchive(101, {raw, packed, {"small.ksb", "abc"}}));
    TVrFileManager manager;
    manager.SetBaseDir(dir.Path().string());
    manager.AddArchive(dir.File("data.dat"));
    for (const std::string name : {"loose.ksb", "raw.ksb", "packed.ksb"}) {
        TMemoryStream out;
        try {
            manager.LoadFile(out, name, 4095);
            ADD_FAILURE() << name << " was read";
        } catch (const EFileTooLarge& e) {
            EXPECT_EQ(e.what(), name + platform::Utf8ToCp932(":ファイルが大きすぎます"));
        }
        EXPECT_EQ(out.GetSize(), 0) << name;
        manager.LoadFile(out, name, 4096);
        EXPECT_EQ(out.GetSize(), 4096) << name;
    }
    TMemoryStream out;
    manager.LoadFile(out, "small.ksb", 3);
    EXPECT_EQ(test::StreamBytes(out), "abc");
}

TEST(FileManagerSources, RegistrationAndDirectories) {
    test::TempDir dir;
    TVrFileManager manager;
    EXPECT_EQ(manager.AddArchive(""), 0);
    const std::string folder = dir.Path().string() + "\\";
    EXPECT_EQ(manager.AddArchive(folder), 1);
    EXPECT_EQ(manager.GetArchive(1).Folder(), folder);
    EXPECT_EQ(manager.AddArchive(folder), -1);
    EXPECT_EQ(manager.ArchiveCount(), 2);
    EXPECT_THROW(manager.AddArchive(dir.Write("bad.dat", "vf")), EStreamError);
    EXPECT_EQ(manager.ArchiveCount(), 2);
    manager.DeleteArchive(1);
    EXPECT_EQ(manager.ArchiveCount(), 1);
    EXPECT_THROW(manager.GetArchive(5), EKavoError);
    // The base is kept absolute and without the link it was named through; one that is not there yet
    // is made absolute from the current folder.
    fs::create_directory(dir.Path() / "real");
    fs::create_directory_symlink("real", dir.Path() / "named");
    manager.SetBaseDir((dir.Path() / "named").string());
    EXPECT_EQ(manager.BaseDir(), (fs::canonical(dir.Path()) / "real").string() + "/");
    manager.SetBaseDir("proj");
    EXPECT_EQ(manager.BaseDir(), (fs::current_path() / "proj").string() + "/");
    manager.SetBaseDir("");
    EXPECT_EQ(manager.BaseDir(), "");
    EXPECT_EQ(TVrFileManager::ExtractDir("img\\a.png"), "img\\");
    EXPECT_EQ(TVrFileManager::ExtractDir("a.png"), "");
}

TEST(FileSystem, ShutDownRemovesTheTemporaryFiles) {
    test::TempDir dir;
    const std::string archive = dir.Write("game.dat", test::BuildArchive(101, {{"a.ogg", "OggS"}}));
    CreateFileSystem();
    TVrFileManager& manager = *VrFileManager();
    manager.AddArchive(archive);
    const std::string temp = manager.GetRealFileName("a.ogg");
    EXPECT_TRUE(fs::exists(temp));
    FreeFileSystem();
    EXPECT_EQ(VrFileManager(), nullptr);
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_FALSE(fs::exists(fs::path(temp).parent_path()));
}

class DiscPrompt : public ::testing::Test {
protected:
    TDiscPrompt Prompt() {
        return {"Insert disc %d (%s %x %n %%)", "Leave?", "Title", [this] { ++exits; }};
    }
    TVrFileManager manager;
    int exits = 0;
};

TEST_F(DiscPrompt, EndsOnlyWhenTheUserConfirmsLeaving) {
    test::FakeMessageBox box({MessageResult::Ok, MessageResult::Cancel, MessageResult::Cancel,
                              MessageResult::Cancel, MessageResult::Ok});
    EXPECT_FALSE(manager.AskForDisc(2, Prompt()));
    EXPECT_EQ(exits, 1);
    ASSERT_EQ(box.shown.size(), 5u);
    // The project's text is never a format: only the disc number goes in.
    EXPECT_EQ(box.shown[0].text, "Insert disc 2 (%s %x %n %)");
    EXPECT_EQ(box.shown[0].caption, "Title");
    EXPECT_EQ(box.shown[0].buttons, platform::MessageButtons::OkCancel);
    EXPECT_EQ(box.shown[2].text, "Leave?");  // Cancel, then Cancel on the exit question: asked again
    EXPECT_EQ(box.shown[3].text, box.shown[0].text);
    EXPECT_EQ(box.shown[4].text, "Leave?");
}

TEST_F(DiscPrompt, ABoxNobodySeesCannotLoopForever) {
    test::FakeMessageBox box({}, false);  // always the first button
    EXPECT_FALSE(manager.AskForDisc(3, Prompt()));
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(box.shown.size(), 2u);
    test::FakeMessageBox stubborn({MessageResult::Cancel, MessageResult::Cancel}, false);
    EXPECT_FALSE(manager.AskForDisc(3, Prompt()));
    EXPECT_EQ(stubborn.shown.size(), 2u);
}

}  // namespace
}  // namespace kavo
