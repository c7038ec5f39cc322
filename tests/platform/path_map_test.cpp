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

TEST(PrivateFiles, ReplaceFileContents) {
    test::TempDir dir;
    const std::string path = dir.File("install.dat");
    EXPECT_TRUE(ReplaceFileContents(path, "new", 3));
    EXPECT_EQ(test::FileBytes(path), "new");
    EXPECT_TRUE(ReplaceFileContents(path, "newer", 5));
    EXPECT_EQ(test::FileBytes(path), "newer");
    EXPECT_FALSE(ReplaceFileContents(dir.File("none/x"), "a", 1));
    EXPECT_FALSE(ReplaceFileContents(dir.Path().string(), "a", 1));  // a folder is not replaced
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 1);
    EXPECT_TRUE(RemoveFile(path));
    EXPECT_FALSE(RemoveFile(path));
}

// A process that ends in a hurry removes its temporary folder whole, though another thread of it is still
// creating files there.
TEST(PrivateFiles, TheFoldersGoBeforeAHurriedEndWhileFilesAreMadeInThem) {
    test::TempDir dir;
    const pid_t child = fork();
    if (child == 0) {
        setenv("TMPDIR", dir.Path().c_str(), 1);
        TPrivateTempFolder folder;
        if (!folder.IsValid()) _exit(2);
        std::atomic<int> made{0};
        std::thread maker([&] {
            for (int i = 0;; ++i)
                if (TNewFile(folder.Path() + std::to_string(i)).IsOpen()) made.store(i + 1);
        });
        while (made.load() < 1000) {
        }
        RemoveTempFoldersBeforeExit();
        _exit(0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 0);
}

}  // namespace
}  // namespace kavo::platform
