/*
 * Exercises the operating-system services partly against the real system and partly against fakes.
 * The launcher, thread-priority and thread-name tests start real processes and threads and read
 * the outcome back through wait calls, the scheduler and /proc, so they need a Linux host. The
 * wallpaper tests pass in a launcher that records commands and compare what it collected with the
 * expected gsettings calls. The folder tests parse text held in memory or files written to a
 * temporary directory, so the user's own settings play no part.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/helper_processes.h"
#include "platform/process_launcher.h"
#include "platform/special_folders.h"
#include "platform/thread_name.h"
#include "platform/thread_priority.h"
#include "platform/wallpaper.h"
#include "tests/support/fake_launcher.h"
#include "tests/support/fake_special_folders.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thread_scheduling.h"

namespace kavo::platform {
namespace {

using Command = std::vector<std::string>;

TEST(ProcessLauncher, RunsWithoutAShell) {
    TSpawnLauncher launcher;
    EXPECT_EQ(launcher.RunAndWait({"true"}), 0);
    EXPECT_EQ(launcher.RunAndWait({"false"}), 1);
    // Each argument arrives as it stands: nothing is split, expanded or run.
    EXPECT_EQ(launcher.RunAndWait({"test", "a b;$(false)*", "=", "a b;$(false)*"}), 0);
    // An exit status lies between 0 and 255, so -1 cannot be mistaken for one. It stands for a
    // program that could not be started and for an empty command, which names no program.
    EXPECT_EQ(launcher.RunAndWait({"kavo-no-such-program"}), -1);
    EXPECT_EQ(launcher.RunAndWait({}), -1);
}

// A program the player waits for (a desktop dialog) and a process a library forks for it (a message
// box) end when the player is killed, rather than staying on screen.
TEST(ProcessLauncher, AHelperEndsWithAKilledPlayer) {
    // The helpers left behind come to this process, where they are seen and reaped.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // The rounds differ only in who creates the helper: the launcher itself, or a plain fork after
    // the player has asked for its forked children to end with it.
    for (const bool forked : {false, true}) {
        SCOPED_TRACE(forked ? "forked by a library" : "started by the launcher");
        test::TempDir dir;
        const std::string pidFile = dir.File("pid");
        // The shell writes its pid under another name and renames the file, so the polling below
        // never reads half a number. The exec keeps the pid, which makes it the pid of the
        // sleeping process as well.
        const std::string script =
            "echo $$ > '" + pidFile + ".new' && mv '" + pidFile + ".new' '" + pidFile + "' && exec sleep 30";
        const pid_t player = fork();
        if (player == 0) {
            if (forked) {
                // This comes before the fork because the helper does nothing itself to tie its
                // life to the player's.
                EndForkedChildrenWithPlayer();
                const pid_t helper = fork();
                if (helper == 0) {
                    execlp("sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
                    // Reached only when exec fails. _exit skips the exit handlers and stream
                    // buffers copied from the test process.
                    _exit(127);
                }
                waitpid(helper, nullptr, 0);
            } else {
                TSpawnLauncher().RunAndWait({"sh", "-c", script});
            }
            // The child must not return into the test runner, or a second copy would carry on with
            // the remaining tests.
            _exit(0);
        }
        ASSERT_GT(player, 0);
        pid_t helper = 0;
        // Waits up to 500 times 10 ms, about five seconds. A file that is not there yet leaves
        // helper at zero and the loop goes on.
        for (int i = 0; i < 500 && helper == 0; ++i) {
            std::ifstream file(pidFile);
            if (!(file >> helper)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_GT(helper, 0) << "the helper did not start";
        kill(player, SIGKILL);
        // Once the player is reaped its helper has been handed to this process. Before that,
        // waiting for the helper would fail because it was not yet a child of this one.
        waitpid(player, nullptr, 0);
        bool gone = false;
        for (int i = 0; i < 100 && !gone; ++i) {
            // WNOHANG gives 0 while the helper still runs and its pid once it has ended. The tries
            // last about a second, far less than the 30 seconds of sleep, so a helper that simply
            // finished cannot pass.
            gone = waitpid(helper, nullptr, WNOHANG) == helper;
            if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(gone) << "the helper outlived the player";
        if (!gone) {
            kill(helper, SIGKILL);
            waitpid(helper, nullptr, 0);
        }
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// What the system granted is what the thread has, and the thread alone: the one that asked nothing keeps
// the ordinary policy and its nice value.
TEST(ThreadPriority, TheGrantIsTheThreadsAlone) {
    // The tuple holds the policy, the real-time level and the nice value, in the order in which
    // the cases below read them.
    const auto state = test::ThisThreadsScheduling;
    const auto before = state();
    TThreadPriority granted;
    std::tuple<int, int, int> raised;
    // The thread raises and inspects itself, as both calls concern the calling thread. The join
    // comes before the results are read, so they need no lock.
    std::thread([&] {
        granted = RaiseToTimeCritical();
        raised = state();
    }).join();
    // Which grant comes back depends on the rights of the user running the tests, so each outcome
    // is checked against what it claims.
    switch (granted.grant) {
        case TPriorityGrant::RealTime:
            EXPECT_EQ(std::get<0>(raised), SCHED_RR);
            EXPECT_EQ(std::get<1>(raised), granted.level);
            break;
        case TPriorityGrant::Nice:
            EXPECT_EQ(std::get<0>(raised), SCHED_OTHER);
            EXPECT_EQ(std::get<2>(raised), granted.level);
            // A lower nice value means a higher priority, so the granted level has to be below the
            // starting one.
            EXPECT_LT(granted.level, std::get<2>(before));
            break;
        case TPriorityGrant::Unchanged:
            EXPECT_EQ(raised, before);
            break;
    }
    EXPECT_EQ(state(), before);
}

// The name reads back whole, up to the system's 15 bytes, where the system shows it, and only the thread
// that named itself carries it.
TEST(ThreadName, TheSystemShowsTheNameOfTheThreadAlone) {
    // The /proc path takes the kernel's thread id, which is why callers pass gettid() and not a
    // pthread_t.
    const auto comm = [](pid_t thread) {
        std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/comm");
        std::string name;
        std::getline(in, name);
        return name;
    };
    const std::string before = comm(gettid());
    for (const TThreadName name :
         {TThreadName("a"), TThreadName("midi-timer"), TThreadName("fifteen-bytes-1")}) {
        std::string shown, asked;
        std::thread([&] {
            NameThisThread(name);
            // Read inside the thread, since its /proc entry disappears when it ends.
            shown = comm(gettid());
            char buffer[64] = {};
            pthread_getname_np(pthread_self(), buffer, sizeof buffer);
            asked = buffer;
        }).join();
        EXPECT_EQ(shown, name.c_str());
        EXPECT_EQ(asked, name.c_str());
    }
    EXPECT_EQ(comm(gettid()), before);

    // A thread started while its creator is named for a while takes that name; the creator gets its own back.
    std::string started;
    {
        // The scope is the point: the thread starts and ends while the name is lent, and the
        // closing brace gives the old name back before the last check.
        const TThreadNamedWhile named("synth-worker");
        std::thread([&] { started = comm(gettid()); }).join();
    }
    EXPECT_EQ(started, "synth-worker");
    EXPECT_EQ(comm(gettid()), before);
}

TEST(Wallpaper, SetsItThroughGsettingsOnGnome) {
    // Modes 0 to 2 each have their own option. The unknown mode -1 falls back to the one for mode
    // 2.
    struct {
        int32_t mode;
        const char* options;
    } cases[] = {{0, "centered"}, {1, "wallpaper"}, {2, "stretched"}, {-1, "stretched"}};
    for (const auto& c : cases) {
        TFakeLauncher launcher;
        TDesktopWallpaper wallpaper(launcher, "ubuntu:GNOME");
        EXPECT_TRUE(wallpaper.SetWallPaperFile("/pics/my wall.bmp", c.mode));
        const std::string schema = "org.gnome.desktop.background";
        // Stops the test here on a wrong count, because the lines below index into the commands.
        ASSERT_EQ(launcher.commands.size(), 3u);
        EXPECT_EQ(launcher.commands[0],
                  (Command{"gsettings", "set", schema, "picture-uri", "file:///pics/my%20wall.bmp"}));
        EXPECT_EQ(launcher.commands[1][3], "picture-uri-dark");
        EXPECT_EQ(launcher.commands[2], (Command{"gsettings", "set", schema, "picture-options", c.options}));
    }
}

TEST(Wallpaper, ReportsFailure) {
    TFakeLauncher launcher;
    EXPECT_FALSE(TDesktopWallpaper(launcher, "KDE").SetWallPaperFile("/w.bmp", 0));
    EXPECT_FALSE(TDesktopWallpaper(launcher, "").SetWallPaperFile("/w.bmp", 0));
    // An unsupported or unnamed desktop is refused before any command is run.
    EXPECT_TRUE(launcher.commands.empty());
    launcher.exitStatus = 1;
    EXPECT_FALSE(TDesktopWallpaper(launcher, "GNOME").SetWallPaperFile("/w.bmp", 1));
    EXPECT_EQ(launcher.commands.size(), 1u);  // the options are not set without the picture
}

TEST(Wallpaper, FileUriIsAbsoluteAndEncoded) {
    // The ".." is resolved before encoding, slashes stay, and a character outside ASCII is escaped
    // byte by byte: 壁 is E5 A3 81 in UTF-8.
    EXPECT_EQ(FileUri("/a/b/../c d/壁.bmp"), "file:///a/c%20d/%E5%A3%81.bmp");
    const std::string relative = FileUri("w.bmp");
    EXPECT_EQ(relative, "file://" + (std::filesystem::current_path() / "w.bmp").string());
}

TEST(SpecialFolders, ParsesUserDirs) {
    const std::string text =
        "# written by xdg-user-dirs-update\n"
        "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
        "XDG_MUSIC_DIR=\"/srv/music/\"\r\n"
        "XDG_VIDEOS_DIR=\"$HOMEvideos\"\n"
        "XDG_TEMPLATES_DIR=\"relative\"\n"
        "XDG_PICTURES_DIR=\"$HOME/Bild \\\"er\\\"\"\n"
        "XDG_PUBLICSHARE_DIR=\"$HOME/open\n"
        "XDG_DOCUMENTS_DIR=$HOME/plain\n"
        "  XDG_DOWNLOAD_DIR=\"$HOME/a\"\n"
        "XDG_DOWNLOAD_DIR=\"$HOME\"\n";
    // A value counts only if it is quoted, closed, and either absolute or $HOME followed by a
    // slash or the end. So $HOMEvideos, the relative path, the unclosed quote and the unquoted
    // value all give an empty string. A trailing slash is dropped, and DESK must not match as the
    // beginning of DESKTOP.
    struct {
        const char* key;
        const char* expected;
    } cases[] = {
        {"DESKTOP", "/home/u/Schreibtisch"},
        {"MUSIC", "/srv/music"},
        {"VIDEOS", ""},
        {"TEMPLATES", ""},
        {"PICTURES", "/home/u/Bild \"er\""},
        {"PUBLICSHARE", ""},
        {"DOCUMENTS", ""},
        {"DOWNLOAD", "/home/u"},  // the last definition wins
        {"DESK", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseUserDir(text, c.key, "/home/u"), c.expected) << c.key;
}

TEST(SpecialFolders, XdgFolders) {
    test::TempDir dir;
    const std::string home = dir.Path().string();
    // One object answers both before and after user-dirs.dirs is written, so the file's content
    // must not be fixed at construction.
    TXdgSpecialFolders folders({home, home + "/config", home + "/data"});
    EXPECT_EQ(folders.GetSpecialFolderPath(kCsidlDesktop), home + "/Desktop");  // no user-dirs.dirs
    EXPECT_EQ(folders.GetSpecialFolderPath(kCsidlPersonal), home);
    std::filesystem::create_directory(dir.Path() / "config");
    dir.Write("config/user-dirs.dirs",
              "XDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\nXDG_DOCUMENTS_DIR=\"/docs\"\n");
    EXPECT_EQ(folders.GetSpecialFolderPath(kCsidlDesktop), home + "/デスクトップ");
    EXPECT_EQ(folders.GetSpecialFolderPath(kCsidlDesktopDirectory), home + "/デスクトップ");
    EXPECT_EQ(folders.GetSpecialFolderPath(kCsidlPersonal), "/docs");
    // Pictures has no entry in the file, and its fallback is the home folder itself, unlike the
    // desktop's.
    EXPECT_EQ(folders.GetSpecialFolderPath(kCsidlMyPictures), home);
    EXPECT_EQ(folders.GetSpecialFolderPath(kCsidlAppData), home + "/data");
    EXPECT_EQ(folders.GetSpecialFolderPath(kCsidlProfile), home);
    // A known folder with no counterpart here gives an empty string, while an unknown number
    // throws.
    EXPECT_EQ(folders.GetSpecialFolderPath(kCsidlProgramFiles), "");
    EXPECT_THROW(folders.GetSpecialFolderPath(0x0024), std::runtime_error);

    TFakeSpecialFolders fake;
    fake.folders[kCsidlDesktop] = "/fake/desk";
    EXPECT_EQ(fake.GetSpecialFolderPath(kCsidlDesktop), "/fake/desk");
    EXPECT_THROW(fake.GetSpecialFolderPath(kCsidlPersonal), std::runtime_error);
}

}  // namespace
}  // namespace kavo::platform
