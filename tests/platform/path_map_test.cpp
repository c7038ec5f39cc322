#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/loose_file.h"
#include "platform/path_map.h"
#include "platform/private_files.h"
#include "platform/text_encoding.h"
#include "tests/support/read_back.h"
#include "tests/support/temp_dir.h"

namespace kavo::platform {
namespace {

namespace fs = std::filesystem;

TEST(PathMap, MatchesEachComponentWithoutRegardToCase) {
    test::TempDir dir;
    fs::create_directories(dir.Path() / "Data" / "画像");
    dir.Write("Data/画像/Title.PNG", "x");
    dir.Write("Data/a.txt", "lower");
    dir.Write("Data/A.txt", "upper");
    const std::string root = dir.Path().string();
    const std::string cp932 = Utf8ToCp932("\\DATA\\画像\\title.png");
    EXPECT_EQ(MapPathToDisk(Utf8ToCp932(root) + cp932), root + "/Data/画像/Title.PNG");
    // An exact match wins over a folded one; both spellings exist.
    EXPECT_EQ(MapPathToDisk(root + "\\data\\a.txt"), root + "/Data/a.txt");
    EXPECT_EQ(MapPathToDisk(root + "\\data\\A.txt"), root + "/Data/A.txt");
    // What does not exist keeps its spelling, converted; a trailing separator stays.
    EXPECT_EQ(MapPathToDisk(root + "\\DATA\\New\\f.TXT"), root + "/Data/New/f.TXT");
    EXPECT_EQ(MapPathToDisk(root + "\\data\\"), root + "/Data/");
    EXPECT_EQ(MapPathToDisk(""), "");
    EXPECT_TRUE(IsRegularFile(MapPathToDisk(root + "\\data\\a.TXT")));
    EXPECT_FALSE(IsRegularFile(root + "/Data"));
    EXPECT_TRUE(IsDirectory(root + "/Data"));
}

TEST(PathMap, TheTrailByteOfADoubleByteCharacterIsNoSeparator) {
    test::TempDir dir;
    const std::string name = "ソフト表";  // both ソ and 表 end in the byte 0x5C in CP932
    dir.Write(name + ".txt", "x");
    const std::string cp932 = Utf8ToCp932(name + ".TXT");
    ASSERT_NE(cp932.find('\\'), std::string::npos);
    EXPECT_EQ(MapPathToDisk(Utf8ToCp932(dir.Path().string()) + "/" + cp932),
              dir.Path().string() + "/" + name + ".txt");
}

// A project name resolves below its folder, which is used as the disk path it is (here one that
// Shift-JIS cannot write); whatever would climb out of it, or names a drive, is no path at all.
TEST(PathMap, NamesStayBelowTheirFolder) {
    test::TempDir dir;
    const std::string root = (dir.Path() / "Café 🎮").string() + "/";
    fs::create_directories(root + "Data/Sub");
    dir.Write("Café 🎮/Data/Title.PNG", "x");
    ASSERT_TRUE(IsRegularFile(root + "Data/Title.PNG"));
    struct Case {
        std::string name;  // CP932 after conversion
        std::string disk;  // below root; "-" for none
    };
    const Case cases[] = {
        {"data\\title.png", "Data/Title.PNG"},
        {"data\\sub\\..\\title.png", "Data/Title.PNG"},
        {"a\\..\\data\\.\\title.png", "Data/Title.PNG"},  // a folder that is not there may be left again
        {"\\data\\title.png", "Data/Title.PNG"},          // joined as texts: still below
        {"\\\\server\\share\\f", "server/share/f"},
        {"data\\", "Data/"},
        {"", ""},
        {"..\\secret.txt", "-"},
        {"data\\..\\..\\secret.txt", "-"},
        {"data/../../../etc/passwd", "-"},
        {"..", "-"},
        {"C:\\secret.txt", "-"},
        {"c:secret.txt", "-"},
        {"画像\\新規.txt", "画像/新規.txt"},
    };
    for (const Case& c : cases) {
        const std::string mapped = MapNameBelow(root, Utf8ToCp932(c.name));
        EXPECT_EQ(mapped, c.disk == "-" ? std::string() : root + c.disk) << c.name;
    }
}

// A link of the project is followed only while it stays inside the folder (the folder itself may be
// reached through a link); one leading out, to nothing or round in a loop makes the name no path, wherever
// it stands on the way. What lies below a missing folder is not looked at.
TEST(PathMap, NamesThroughLinksStayBelowTheirFolder) {
    test::TempDir dir;
    const fs::path root = dir.Path() / "proj";
    fs::create_directories(root / "Data" / "Sub");
    fs::create_directories(dir.Path() / "outside");
    dir.Write("outside/secret.txt", "private");
    dir.Write("proj/Data/a.txt", "inside");
    fs::create_directory_symlink("../outside", root / "link");
    fs::create_symlink("../outside/secret.txt", root / "file.txt");
    fs::create_symlink("/", root / "rootlink");
    fs::create_symlink("../outside/new.vsk", root / "dangling.vsk");
    fs::create_symlink("loop2", root / "loop1");
    fs::create_symlink("loop1", root / "loop2");
    fs::create_directory_symlink("Data", root / "inner");
    fs::create_symlink("../a.txt", root / "Data" / "Sub" / "up.txt");
    fs::create_directory_symlink(root, dir.Path() / "proj-link");
    fs::create_symlink("Data/a.txt", root / "alias.txt");
    fs::create_symlink(fs::canonical(root) / "Data" / "a.txt", root / "absolute.txt");
    fs::create_symlink(fs::canonical(dir.Path()) / "outside" / "secret.txt", root / "absolute-out.txt");
    fs::create_symlink("Data/../../outside/secret.txt", root / "climbing.txt");
    struct Case {
        std::string name;
        std::string disk;  // below the folder; "-" for none
    };
    const Case cases[] = {
        {"link\\secret.txt", "-"},
        {"LINK\\secret.txt", "-"},
        {"link", "-"},
        {"link\\new\\deeper.vsk", "-"},  // a folder that does not exist yet, out there
        {"file.txt", "-"},
        {"rootlink\\etc\\passwd", "-"},
        {"dangling.vsk", "-"},
        {"loop1\\x", "-"},
        {"inner\\a.txt", "inner/a.txt"},
        {"data\\sub\\up.txt", "Data/Sub/up.txt"},
        {"inner\\new\\b.txt", "inner/new/b.txt"},
        {"missing\\link\\secret.txt", "missing/link/secret.txt"},
        {"alias.txt", "alias.txt"},
        {"ABSOLUTE.TXT", "absolute.txt"},
        {"absolute-out.txt", "-"},
        {"climbing.txt", "-"},
    };
    for (const std::string& folder : {root.string(), (dir.Path() / "proj-link").string()}) {
        for (const Case& c : cases) {
            const std::string mapped = MapNameBelow(folder, c.name);
            EXPECT_EQ(mapped, c.disk == "-" ? std::string() : folder + "/" + c.disk) << folder << " " << c.name;
            // Opened, the name reaches the same file, and nothing where the path is none.
            TLooseFile file(folder, c.name);
            EXPECT_EQ(file.IsOpen(), IsRegularFile(mapped)) << folder << " " << c.name;
            EXPECT_EQ(RegularFileSizeBelow(folder, c.name), IsRegularFile(mapped) ? 6 : -1)
                << folder << " " << c.name;
            EXPECT_EQ(LookBelow(folder, c.name),
                      IsRegularFile(mapped) ? TFileLook::Readable : TFileLook::Missing)
                << folder << " " << c.name;
            // Handed out, its path is the file's own, with no link left on the way or at the end.
            EXPECT_EQ(RealFilePathBelow(folder, c.name),
                      IsRegularFile(mapped) ? fs::canonical(mapped).string() : std::string())
                << folder << " " << c.name;
            if (file.IsOpen()) {
                std::string bytes(6, '\0');
                EXPECT_EQ(file.Read(bytes.data(), 6), 6);
                EXPECT_EQ(bytes, "inside") << folder << " " << c.name;
            }
        }
    }
    EXPECT_TRUE(IsRegularFile(MapNameBelow(root.string(), "inner\\A.TXT")));
}

// A look the system refuses is no missing file: with no descriptor left, neither the file that is there
// nor the one that is not can be looked for.
TEST(PathMap, ALookTheSystemRefusesIsNoMissingFile) {
    test::TempDir dir;
    fs::create_directories(dir.Path() / "sub");
    dir.Write("sub/a.txt", "inside");
    dir.Write("b.txt", "top");
    ASSERT_EQ(mkfifo((dir.Path() / "sub" / "pipe").c_str(), 0600), 0);
    const std::string folder = dir.Path().string();
    EXPECT_EQ(LookBelow(folder, "SUB\\A.txt"), TFileLook::Readable);
    for (const char* name : {"sub", "sub\\pipe", "sub\\none.txt", "..\\sub\\a.txt"})
        EXPECT_EQ(LookBelow(folder, name), TFileLook::Missing) << name;
    rlimit kept{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &kept), 0);
    rlimit low = kept;
    low.rlim_cur = std::min<rlim_t>(kept.rlim_cur, 256);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> taken;
    for (int fd; (fd = dup(STDIN_FILENO)) >= 0;)
        taken.push_back(fd);
    const TFileLook there = LookBelow(folder, "sub\\a.txt"), absent = LookBelow(folder, "sub\\none.txt");
    // One descriptor free: the folder is reached, the file in it is not opened.
    close(taken.back());
    taken.pop_back();
    const TFileLook top = LookBelow(folder, "b.txt");
    for (const int fd : taken)
        close(fd);
    setrlimit(RLIMIT_NOFILE, &kept);
    EXPECT_EQ(there, TFileLook::Unreadable);
    EXPECT_EQ(absent, TFileLook::Unreadable);
    EXPECT_EQ(top, TFileLook::Unreadable);
}

TEST(PathMap, MatchLetterCaseFindsTheFileOfAnotherCase) {
    test::TempDir dir;
    fs::create_directories(dir.Path() / "Café");
    dir.Write("Café/GAME.EXT", "x");
    const std::string folder = (dir.Path() / "Café").string();
    EXPECT_EQ(MatchLetterCase(folder + "/game.ext"), folder + "/GAME.EXT");
    EXPECT_EQ(MatchLetterCase(folder + "/other.ext"), folder + "/other.ext");
    EXPECT_EQ(MatchLetterCase(folder + "/GAME.EXT"), folder + "/GAME.EXT");
}

TEST(PrivateFiles, TemporaryFolderIsPrivateAndGoesAway) {
    std::string path;
    {
        TPrivateTempFolder folder;
        ASSERT_TRUE(folder.IsValid());
        path = folder.Path();
        EXPECT_EQ(path.back(), '/');
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_all);
        TNewFile file(path + "a");
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(file.Write("abc", 3), 3);
        EXPECT_EQ(file.Size(), 3);
        EXPECT_EQ(file.Seek(1, SEEK_SET), 1);
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(fs::status(path + "a").permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_FALSE(fs::exists(path));
}

// A run's folder carries its process id; a later run removes the folders of runs that are gone, and
// nothing else: not a live run's, not one of another form, not a link, not a folder others may enter.
TEST(PrivateFiles, StaleTemporaryFoldersOfEndedRunsAreRemoved) {
    test::TempDir dir;
    const char* previous = std::getenv("TMPDIR");
    const std::string saved = previous ? previous : "";
    setenv("TMPDIR", dir.Path().c_str(), 1);
    const std::string gone = "KavoPlayerSS-2147483646-AbC123";  // no process has this id
    fs::create_directory(dir.Path() / gone);
    dir.Write(gone + "/~kv00000001.wav", "extracted");
    fs::permissions(dir.Path() / gone, fs::perms::owner_all, fs::perm_options::replace);
    const std::string live = "KavoPlayerSS-" + std::to_string(getppid()) + "-XyZ789";
    const std::string otherForm = "KavoPlayerSS-2147483646-long-name";
    const std::string open = "KavoPlayerSS-2147483645-OpEn12";
    for (const std::string& name : {live, otherForm, open})
        fs::create_directory(dir.Path() / name);
    fs::permissions(dir.Path() / live, fs::perms::owner_all, fs::perm_options::replace);
    fs::permissions(dir.Path() / open, fs::perms::owner_all | fs::perms::group_all,
                    fs::perm_options::replace);
    fs::create_directory(dir.Path() / "target");
    fs::permissions(dir.Path() / "target", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directory_symlink(dir.Path() / "target", dir.Path() / "KavoPlayerSS-2147483644-LiNk12");
    std::string mine;
    {
        TPrivateTempFolder folder;
        mine = folder.Path();
        EXPECT_EQ(fs::path(mine).parent_path().filename().string().rfind(
                      "KavoPlayerSS-" + std::to_string(getpid()) + "-", 0),
                  0u);
        RemoveStaleTempFolders();
        EXPECT_TRUE(fs::exists(mine)) << "this run's own folder stays";
    }
    EXPECT_FALSE(fs::exists(dir.Path() / gone));
    for (const std::string& name :
         {live, otherForm, open, std::string("KavoPlayerSS-2147483644-LiNk12"), std::string("target")})
        EXPECT_TRUE(fs::exists(dir.Path() / name)) << name;
    if (previous)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST(PrivateFiles, NewFilesNeverReuseWhatIsThere) {
    test::TempDir dir;
    const std::string existing = dir.Write("old", "keep");
    EXPECT_FALSE(TNewFile(existing).IsOpen());
    EXPECT_EQ(test::FileBytes(existing), "keep");
    // A planted link is not followed.
    fs::create_symlink(dir.File("target"), dir.File("link"));
    EXPECT_FALSE(TNewFile(dir.File("link")).IsOpen());
    EXPECT_FALSE(fs::exists(dir.File("target")));
}

int ModeOf(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// A file's folder as the walk reaches it, for names that do and that do not lead to one: the entry a
// write would go to, or none.
TEST(PrivateFiles, ACheckedFolderIsWhereTheWalkOfAFilesNameEnds) {
    test::TempDir dir, outside;
    fs::create_directories(dir.Path() / "Sub");
    dir.Write("Sub/A.dat", "a");
    fs::create_directory_symlink(outside.Path(), dir.Path() / "away");
    fs::create_directory_symlink("Sub", dir.Path() / "inner");
    fs::create_symlink("Sub/A.dat", dir.Path() / "alias.dat");
    fs::create_symlink(outside.File("x"), dir.Path() / "out.dat");
    dir.Write("file", "not a folder");
    struct Case {
        const char* name;
        const char* folder;  // below dir; nullptr: none is opened
        const char* entry;
    };
    const Case cases[] = {
        {"sub\\a.DAT", "Sub", "A.dat"},  // the disk's spelling of what is there
        {"SUB\\new.dat", "Sub", "new.dat"},
        {"inner\\a.dat", "Sub", "A.dat"},  // links inside are followed
        {"alias.dat", "Sub", "A.dat"},
        {"x\\..\\new.dat", "", "new.dat"},
        {"away\\x", nullptr, ""},  // a link leading out
        {"out.dat", nullptr, ""},  // to nothing outside
        {"..\\x", nullptr, ""},
        {"C:x", nullptr, ""},
        {"sub\\", nullptr, ""},
        {"missing\\x", nullptr, ""},
        {"file\\x", nullptr, ""},
    };
    for (const Case& c : cases) {
        std::string entry;
        const TCheckedFolder folder = TCheckedFolder::OfFile(dir.Path().string(), c.name, entry);
        ASSERT_EQ(folder.IsOpen(), c.folder != nullptr) << c.name;
        if (!c.folder) continue;
        EXPECT_EQ(folder.DiskPath(), fs::canonical(dir.Path() / c.folder).string()) << c.name;
        EXPECT_EQ(entry, c.entry) << c.name;
    }
    // Folders missing on the way are made when asked for, never over something there.
    std::string entry;
    EXPECT_TRUE(TCheckedFolder::OfFile(dir.Path().string(), "new\\deep\\x.dat", entry, true).IsOpen());
    EXPECT_TRUE(fs::is_directory(dir.Path() / "new" / "deep"));
    EXPECT_FALSE(TCheckedFolder::OfFile(dir.Path().string(), "away\\deep\\x.dat", entry, true).IsOpen());
    EXPECT_FALSE(TCheckedFolder::OfFile(dir.Path().string(), "file\\deep\\x.dat", entry, true).IsOpen());
    EXPECT_TRUE(fs::is_empty(outside.Path()));
}

// Through the folder's descriptor: a file replaced whole keeps its mode, a new one is made only where
// nothing is, and neither goes through a link or onto a folder at the entry.
TEST(PrivateFiles, ACheckedFolderReplacesAndMakesFilesWhole) {
    test::TempDir dir;
    const TCheckedFolder folder(dir.Path().string(), "");
    ASSERT_TRUE(folder.IsOpen());
    EXPECT_TRUE(folder.ReplaceFile("install.dat", "new", 3));
    ::chmod(dir.File("install.dat").c_str(), 0640);
    EXPECT_TRUE(folder.ReplaceFile("install.dat", "newer", 5));
    EXPECT_EQ(test::FileBytes(dir.File("install.dat")), "newer");
    EXPECT_EQ(ModeOf(dir.File("install.dat")), 0640);
    EXPECT_TRUE(folder.ReplaceFile("install.dat", "mine", 4, 0600));
    EXPECT_EQ(ModeOf(dir.File("install.dat")), 0600);
    fs::create_directory(dir.Path() / "folder");
    const std::string victim = dir.Write("victim", "keep");
    fs::create_symlink(victim, dir.File("link"));
    for (const char* entry : {"folder", "link", "", ".", "..", "a/b"}) {
        EXPECT_FALSE(folder.ReplaceFile(entry, "x", 1)) << entry;
        EXPECT_FALSE(folder.CreateFile(entry, "x", 1)) << entry;
    }
    EXPECT_TRUE(fs::is_symlink(dir.File("link")));
    EXPECT_EQ(test::FileBytes(victim), "keep");
    EXPECT_TRUE(folder.CreateFile("capture.bmp", "bmp", 3));
    EXPECT_FALSE(folder.CreateFile("capture.bmp", "other", 5));
    EXPECT_EQ(test::FileBytes(dir.File("capture.bmp")), "bmp");
    EXPECT_EQ(ModeOf(dir.File("capture.bmp")), 0600);
    EXPECT_EQ(folder.KindOf("capture.bmp"), TCheckedFolder::EntryKind::File);
    EXPECT_EQ(folder.KindOf("link"), TCheckedFolder::EntryKind::Link);
    EXPECT_EQ(folder.KindOf("folder"), TCheckedFolder::EntryKind::Other);
    EXPECT_EQ(folder.KindOf("none"), TCheckedFolder::EntryKind::None);
    EXPECT_TRUE(folder.RemoveFile("capture.bmp"));
    EXPECT_FALSE(folder.RemoveFile("capture.bmp"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 4) << "no temporary file left";
    EXPECT_FALSE(TCheckedFolder(dir.File("none"), "").ReplaceFile("x", "a", 1));
}

// The exit files are deleted once, at the end, through the folders they were written in.
TEST(PrivateFiles, ExitFilesAreDeletedWhenTheProgramEnds) {
    test::TempDir dir;
    fs::create_directory(dir.Path() / "sub");
    const std::string shot = dir.Write("sub/shot.vsk", "x");
    const std::string kept = dir.Write("sub/kept.vsk", "x");
    {
        const TCheckedFolder folder(dir.Path().string(), "sub");
        EXPECT_TRUE(folder.DeleteAtExit("shot.vsk"));
        EXPECT_TRUE(TCheckedFolder(dir.Path().string(), "SUB").DeleteAtExit("shot.vsk"));
        EXPECT_TRUE(folder.DeleteAtExit("never-written"));
        EXPECT_FALSE(folder.DeleteAtExit("../kept.vsk"));
    }
    EXPECT_TRUE(fs::exists(shot)) << "not before the end";
    DeleteExitFiles();
    EXPECT_FALSE(fs::exists(shot));
    EXPECT_TRUE(fs::exists(kept));
    dir.Write("sub/shot.vsk", "new");
    DeleteExitFiles();
    EXPECT_TRUE(fs::exists(shot)) << "forgotten once deleted";
}

// A process that ends in a hurry removes its temporary folder whole, though another thread of it is still
// creating files there; the new file of a write it cuts goes, the file written stays whole, and the exit
// files go too.
TEST(PrivateFiles, ThePrivateFilesGoBeforeAHurriedEndWhileFilesAreWritten) {
    test::TempDir dir, project;
    const std::string big(8 << 20, 'b');
    project.Write("big.dat", std::string(big.size(), 'a'));
    project.Write("exit.vsk", "shot");
    const pid_t child = fork();
    if (child == 0) {
        setenv("TMPDIR", dir.Path().c_str(), 1);
        TPrivateTempFolder temporary;
        const TCheckedFolder folder(project.Path().string(), "");
        if (!temporary.IsValid() || !folder.IsOpen() || !folder.DeleteAtExit("exit.vsk") ||
            !folder.DeleteAtExit("exit.vsk"))
            _exit(2);
        std::atomic<int> made{0}, written{0};
        std::thread maker([&] {
            for (int i = 0;; ++i)
                if (TNewFile(temporary.Path() + std::to_string(i)).IsOpen()) made.store(i + 1);
        });
        std::thread writer([&] {
            for (;;)
                if (folder.ReplaceFile("big.dat", big.data(), static_cast<int64_t>(big.size()))) ++written;
        });
        // Ended while a write is on its way.
        const auto writing = [&] {
            for (const auto& entry : fs::directory_iterator(project.Path()))
                if (entry.path().filename().string().starts_with("big.dat.~")) return true;
            return false;
        };
        while (made.load() < 1000 || written.load() < 2 || !writing()) {
        }
        RemovePrivateFilesBeforeExit();
        _exit(0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 0);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(project.Path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"big.dat"});
    EXPECT_EQ(test::FileBytes(project.File("big.dat")), big);
}

}  // namespace
}  // namespace kavo::platform
