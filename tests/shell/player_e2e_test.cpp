// The real KavoPlayerSS on generated projects: a folder, an archive appended to a copy of the program,
// the archive in the program's ELF section. The player runs without a display or a sound device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/process_launcher.h"
#include "platform/text_encoding.h"
#include "script/vocabulary.h"
#include "tests/support/archive_writer.h"
#include "tests/support/av_writer.h"
#include "tests/support/demo_project.h"
#include "tests/support/page_writer.h"
#include "tests/support/project_writer.h"
#include "tests/support/smf_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_display.h"

namespace kavo {
namespace {

using namespace kavo::test;
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct RunResult {
    int status = -1;  // 124: still running when the time was up
    std::string errors;
    double seconds = 0;
};

class PlayerTest : public ::testing::Test {
protected:
    // A folder with a copy of the player and of its libraries (each run writes its trace beside the
    // program, so every test has a program of its own).
    PlayerTest() {
        fs::copy_file(KAVO_PLAYER_PATH, dir.File("KavoPlayerSS"));
        fs::copy_file(KAVO_MEDIA_LIBRARY_PATH, dir.File("kavo.so"));
        fs::copy_file(KAVO_LOG_LIBRARY_PATH, dir.File("KavoLog.so"));
    }

    // Runs the copied player with its arguments for at most seconds. SDL's offscreen driver loads the
    // system's EGL library, whose allocations are never freed and whose module is gone by the time the
    // leak report is written, so leak detection is off in the player (the unit tests keep it on for our
    // own code); every other sanitizer check stays.
    // settings: the sound settings of the run, and any other variable set for it (after the offscreen
    // driver, which "SDL_VIDEODRIVER=" takes back).
    RunResult Run(const std::string& arguments, int seconds = 120,
                  const std::string& settings = "SDL_AUDIODRIVER=dummy") {
        const std::string quoted = "'" + dir.Path().string() + "'";
        const std::string command =
            "cd " + quoted + " && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen " + settings +
            " ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 "
            "timeout -k 10 " +
            std::to_string(seconds) + " ./KavoPlayerSS " + arguments + " 2> stderr.txt; echo $? > status.txt";
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(std::system(command.c_str()), 0);
        RunResult result;
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result.status = std::stoi(ReadFile(dir.File("status.txt")));
        result.errors = ReadFile(dir.File("stderr.txt"));
        return result;
    }

    // Runs the copied player until its error output holds the text (or at most seconds), then lets it go
    // on for one more second: status 124 says it was still running then. A loaded machine may take many
    // seconds to start the sanitized player, so the wait is for the text rather than for a fixed time.
    RunResult RunUntilError(const std::string& arguments, const std::string& text, int seconds = 60) {
        const std::string quoted = "'" + dir.Path().string() + "'";
        const std::string command =
            "cd " + quoted +
            " && (env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "
            "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 ./KavoPlayerSS " +
            arguments + " 2> stderr.txt & pid=$!; i=0; while [ $i -lt " + std::to_string(seconds * 10) +
            " ] && kill -0 $pid 2>/dev/null && ! grep -qF '" + text +
            "' stderr.txt; do sleep 0.1; i=$((i+1)); done; sleep 1; "
            "if kill -0 $pid 2>/dev/null; then kill -9 $pid; wait $pid; echo 124 > status.txt; "
            "else wait $pid; echo $? > status.txt; fi)";
        EXPECT_EQ(std::system(command.c_str()), 0);
        RunResult result;
        result.status = std::stoi(ReadFile(dir.File("status.txt")));
        result.errors = ReadFile(dir.File("stderr.txt"));
        return result;
    }

    std::vector<std::string> Trace() const { return Lines(ReadFile(dir.File("dbglog.txt"))); }

    // The places of the trace, without their clock.
    std::vector<std::string> Steps() const {
        std::vector<std::string> steps;
        for (const std::string& l : Trace())
            steps.push_back(l.substr(11));
        return steps;
    }

    // Plays the project of these files from the folder "game" and gives the places its trace shows.
    std::vector<std::string> PlayedSteps(const std::vector<ArchiveEntry>& files) {
        WriteFolder("game", files);
        const RunResult run = Run("/S game");
        EXPECT_EQ(run.status, 0) << run.errors;
        return Steps();
    }

    struct SignalledRun {
        bool scriptRan = false;  // ready before the signal: the trace grew (the script was deep in its loop)
        bool ended = false;      // the player ended by itself after the signal
        double secondsAfterSignal = 0;
        int status = -1;  // the exit status, or 128 + the signal that killed it
        std::string errors;
        pid_t group = -1;  // the player's process group, which every process it starts joins
    };

    // Starts the copied player with its temporary folder under tmp/, waits until its trace shows the
    // script running, sends the signal and measures how long the player takes to end.
    SignalledRun RunAndSignal(const std::vector<std::string>& arguments, int signal) {
        return RunAndSignalWhen(arguments, signal, "", [this] {
            // The script has run for a while once its trace holds a few thousand lines.
            std::error_code missing;
            const uintmax_t traced = fs::file_size(dir.File("dbglog.txt"), missing);
            return !missing && traced > 100000;
        });
    }

    // The same on an X display (":N"; "" none), sending the signal once ready() says so; environment
    // adds to the run's variables.
    SignalledRun RunAndSignalWhen(const std::vector<std::string>& arguments, int signal,
                                  const std::string& display, const std::function<bool()>& ready,
                                  const std::vector<std::pair<std::string, std::string>>& environment = {}) {
        return RunAndDoWhen(
            arguments, display, ready, [signal](pid_t pid) { kill(pid, signal); }, environment);
    }

    // The same, doing what act does to the player (its process id) instead of sending a signal.
    SignalledRun RunAndDoWhen(const std::vector<std::string>& arguments, const std::string& display,
                              const std::function<bool()>& ready, const std::function<void(pid_t)>& act,
                              const std::vector<std::pair<std::string, std::string>>& environment = {}) {
        fs::create_directories(dir.Path() / "tmp");
        const std::string folder = dir.Path().string();
        const pid_t pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            if (chdir(folder.c_str()) != 0) _exit(120);
            const int errors = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (errors >= 0) dup2(errors, 2);
            unsetenv("WAYLAND_DISPLAY");
            if (display.empty()) {
                unsetenv("DISPLAY");
                setenv("SDL_VIDEODRIVER", "offscreen", 1);
            } else {
                setenv("DISPLAY", display.c_str(), 1);
                setenv("SDL_VIDEODRIVER", "x11", 1);
            }
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1", 1);
            setenv("TMPDIR", (folder + "/tmp").c_str(), 1);
            for (const auto& [name, value] : environment)
                setenv(name.c_str(), value.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>("./KavoPlayerSS")};
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(121);
        }
        SignalledRun run;
        run.group = pid;
        using Clock = std::chrono::steady_clock;
        const auto started = Clock::now();
        int status = 0;
        bool exited = false;
        while (Clock::now() - started < std::chrono::seconds(60)) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                break;
            }
            if (ready()) {
                run.scriptRan = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!exited) {
            act(pid);
            const auto signalled = Clock::now();
            while (Clock::now() - signalled < std::chrono::seconds(10)) {
                if (waitpid(pid, &status, WNOHANG) == pid) {
                    exited = true;
                    run.ended = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            run.secondsAfterSignal = std::chrono::duration<double>(Clock::now() - signalled).count();
            if (!exited) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
        }
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.errors = ReadFile(dir.File("stderr.txt"));
        return run;
    }

    // The player's temporary folders left under tmp/.
    std::vector<std::string> TemporaryFolders() const {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(dir.Path() / "tmp", ignored))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // A project of two pages: start calls sub, waits, then ends the run.
    static std::vector<ArchiveEntry> SmallProject(const std::string& startPage = "start.ksb") {
        ProjectFile project;
        project.startPage = startPage;
        PageWriter start;
        start.Calc(Assign("a", Int(1)));
        start.Call("sub.ksb", 0);
        start.Wait(None(), Value(Int(300)));
        start.Terminate();
        PageWriter sub;
        sub.Calc(Assign("b", Int(2)));
        sub.Exit();
        return {
            {"kavo.kpb", ProjectFileBytes(project)}, {"start.ksb", start.Bytes()}, {"sub.ksb", sub.Bytes()}};
    }

    void WriteFolder(const std::string& folder, const std::vector<ArchiveEntry>& files) {
        fs::create_directories(dir.Path() / folder);
        for (const ArchiveEntry& file : files)
            dir.Write(folder + "/" + file.name, file.data);
    }

    void ExpectSmallProjectTrace() {
        const std::vector<std::string> trace = Trace();
        for (const std::string& l : trace)
            EXPECT_THAT(l, testing::MatchesRegex("[0-9a-f]{8} : [a-z]+\\.ksb\\([0-9]+\\)"));
        EXPECT_EQ(Steps(), (std::vector<std::string>{"start.ksb(1)", "start.ksb(2)", "sub.ksb(1)",
                                                     "sub.ksb(2)", "start.ksb(3)", "start.ksb(4)"}));
        // The clock reached the end of the 300 ms wait.
        ASSERT_FALSE(trace.empty());
        EXPECT_GE(std::stoul(trace.back().substr(0, 8), nullptr, 16), 300u);
    }

    TempDir dir;
};

TEST_F(PlayerTest, PlaysAProjectFolderToItsTerminate) {
    WriteFolder("game", SmallProject());
    const RunResult run = Run("/S game");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    ExpectSmallProjectTrace();
}

TEST_F(PlayerTest, PlaysAnArchiveAppendedToTheProgram) {
    const std::string program = ReadFile(dir.File("KavoPlayerSS"));
    dir.Write("KavoPlayerSS", AppendArchive(program, BuildArchive(101, SmallProject())));
    fs::permissions(dir.File("KavoPlayerSS"), fs::perms::owner_all);
    const RunResult run = Run("/s");
    EXPECT_EQ(run.status, 0) << run.errors;
    ExpectSmallProjectTrace();
}

TEST_F(PlayerTest, PlaysTheArchiveInTheProgramsResourceSection) {
    // The program takes its resource as an archive only when the resource ends in "vf".
    dir.Write("archive.bin", BuildArchive(102, SmallProject()) + "vf");
    const std::string objcopy = "cd '" + dir.Path().string() +
                                "' && objcopy --add-section .rsrc.BINTYPE.DUMMY=archive.bin KavoPlayerSS";
    ASSERT_EQ(std::system(objcopy.c_str()), 0);
    fs::remove(dir.File("archive.bin"));
    const RunResult run = Run("/S");
    EXPECT_EQ(run.status, 0) << run.errors;
    ExpectSmallProjectTrace();
}

TEST_F(PlayerTest, AMissingStartPageIsReportedAndThePlayerWaitsForTheUser) {
    WriteFolder("game", SmallProject("nothere.ksb"));
    const RunResult run = RunUntilError("/S game", "スタートページがありません");
    EXPECT_EQ(run.status, 124) << "still running: " << run.errors;
    EXPECT_NE(run.errors.find("警告: スタートページがありません"), std::string::npos) << run.errors;
    EXPECT_TRUE(Trace().empty());
}

// A damaged project file or start page, or one too large for a real one, is named in a warning and the
// player ends as a failure; a missing project file names the folder searched and the player waits for
// the user, as for a missing start page. A folder named on the command line that is not there is said
// to be missing; the program's own folder stands in for it.
TEST_F(PlayerTest, DamagedAndMissingProjectFilesAreReported) {
    std::string flippedProject = ProjectFileBytes(ProjectFile{});
    flippedProject[7] ^= 0x40;  // the title's length runs past the end
    std::string flippedPage = PageWriter().Calc(Assign("a", Int(1))).Bytes();
    // The code byte of the only command, after the header and the 61 masks of 21 bytes.
    flippedPage[4 + 1 + 4 + 4 + 61 * 21 + 4] ^= 0x40;
    const struct Case {
        const char* what;
        std::string file;   // replaced in the small project; "" leaves it out
        std::string bytes;  // for the file
        std::string folder;
        bool ends;
        std::string message;
    } cases[] = {
        {"truncated project file", "kavo.kpb", ProjectFileBytes(ProjectFile{}).substr(0, 40), "game", true,
         "警告: kavo.kpb: stream "},
        {"bit-flipped project file", "kavo.kpb", flippedProject, "game", true, "警告: kavo.kpb: stream "},
        {"truncated start page", "start.ksb", SmallProject()[1].data.substr(0, 300), "game", true,
         "警告: start.ksb: stream "},
        {"bit-flipped start page", "start.ksb", flippedPage, "game", true, "警告: start.ksb: 不正なコマンド"},
        {"project file of 9 MiB", "kavo.kpb", ProjectFileBytes(ProjectFile{}) + std::string(9 << 20, '\0'),
         "game", true, "警告: kavo.kpb:ファイルが大きすぎます\n"},
        {"start page of 9 MiB", "start.ksb", SmallProject()[1].data + std::string(9 << 20, '\0'), "game",
         true, "警告: start.ksb:ファイルが大きすぎます\n"},
        {"missing project file", "kavo.kpb", "", "game", false,
         "警告: " + (fs::canonical(dir.Path()) / "game").string() + "/\r\nkavo.kpbがありません"},
        {"missing folder", "kavo.kpb", "", "nowhere", false,
         "警告: nowhere\r\nフォルダがありません\n警告: " + dir.Path().string() + "/\r\nkavo.kpbがありません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.Path() / "game");
        std::vector<ArchiveEntry> files;
        for (ArchiveEntry& entry : SmallProject()) {
            if (entry.name == c.file) {
                if (c.bytes.empty()) continue;
                entry.data = c.bytes;
            }
            files.push_back(std::move(entry));
        }
        WriteFolder("game", files);
        const RunResult run =
            c.ends ? Run("/S " + c.folder) : RunUntilError("/S " + c.folder, "kavo.kpbがありません");
        EXPECT_EQ(run.status, c.ends ? 1 : 124) << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_TRUE(Trace().empty()) << "nothing ran";
    }
}

// Where no sound device answers, the sound libraries' own complaints stay off standard error and the
// player says so once, in a run with music too (the media library and the synthesizer each look for a
// device).
TEST_F(PlayerTest, WithoutASoundDeviceOneLineSaysSo) {
    const std::string noDevice = "SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH=/nonexistent/alsa.conf";
    const std::string line = "KavoPlayerSS: no sound device was found; playing without sound.\n";
    WriteFolder("game", SmallProject());
    RunResult run = Run("/S game", 120, noDevice);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, line);
    ExpectSmallProjectTrace();

    TSmfTrack tune;
    tune.Program(0, 0, 73).NoteOn(0, 0, 72, 100).NoteOn(96, 0, 72, 0);
    PageWriter start;
    start.Component(CommandCode::Sound,
                    {{PR_NAME, Value(Text("tune"))}, {PR_SOURCE, Value(Text("tune.mid"))}});
    start.Wait(None(), Value(Int(300)));
    start.Terminate();
    WriteFolder("music", {{"kavo.kpb", ProjectFileBytes(ProjectFile{})},
                          {"start.ksb", start.Bytes()},
                          {"tune.mid", WriteSmf(96, {tune.End()})}});
    run = Run("/S music", 120, noDevice);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, line);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"start.ksb(1)", "start.ksb(2)", "start.ksb(3)"}));
}

TEST_F(PlayerTest, AMissingMediaLibraryStopsTheProgramWithItsMessage) {
    fs::remove(dir.File("kavo.so"));
    WriteFolder("game", SmallProject());
    const RunResult run = Run("/S game");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("Error: " + dir.File("kavo.so") + "\r\nファイルがありません"),
              std::string::npos)
        << run.errors;
}

// DISPLAY naming no X server: the full run and the preview say that no window can be opened and end as
// a failure, rather than playing on where nobody sees them; a box's text goes to standard error.
TEST_F(PlayerTest, ADisplayWithoutAServerEndsTheRunWithStatusOne) {
    int number = 431;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
           fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
        ++number;
    const std::string name = ":" + std::to_string(number);
    WriteFolder("game", SmallProject());
    for (const char* arguments : {"/S game", "/P 1234"}) {
        SCOPED_TRACE(arguments);
        const RunResult run = Run(arguments, 30, "SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER= DISPLAY=" + name);
        EXPECT_EQ(run.status, 1) << run.errors;
        EXPECT_NE(run.errors.find("no window can be opened: the X display \"" + name + "\" cannot be opened"),
                  std::string::npos)
            << run.errors;
        EXPECT_EQ(Trace(), std::vector<std::string>{}) << "no script ran";
    }
    // No display at all is no window either, whether DISPLAY is unset or empty.
    for (const char* display : {"", " DISPLAY="}) {
        const RunResult none =
            Run("/S game", 30, std::string("SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=") + display);
        EXPECT_EQ(none.status, 1) << none.errors;
        const std::string line = std::string("KavoPlayerSS: no window can be opened: no display is set") +
                                 (*display ? " (DISPLAY is empty)" : "") + "\n";
        EXPECT_NE(none.errors.find(line), std::string::npos) << none.errors;
    }
    // A box before the window says its text where it can be read.
    fs::remove(dir.File("kavo.so"));
    const RunResult run = Run("/S game", 30, "SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER= DISPLAY=" + name);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("Error: " + dir.File("kavo.so") + "\r\nファイルがありません"),
              std::string::npos)
        << run.errors;
}

TEST_F(PlayerTest, WithoutTheLogLibraryNoTraceIsWrittenAndTheStaleLogGoes) {
    fs::remove(dir.File("KavoLog.so"));
    dir.Write("kavoplay.log", "stale");
    WriteFolder("game", SmallProject());
    const RunResult run = Run("/S game");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_FALSE(fs::exists(dir.File("dbglog.txt")));
    EXPECT_FALSE(fs::exists(dir.File("kavoplay.log")));
}

TEST_F(PlayerTest, ThePreviewOpensItsOwnWindowWhenTheHandleNamesNone) {
    const RunResult run = RunUntilError("/p 1234", "がありません");
    EXPECT_EQ(run.status, 124) << run.errors;
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(run.errors, "警告: " + dir.Path().string() + "/\r\nkavo.kpbがありません\n")
        << "no project beside the program";
}

// Expression text compiled into the pages, run by the player's function executor: the page "ok" is
// called only when the functions come out right, and the trace shows it.
TEST_F(PlayerTest, ThePlayerRunsTheFunctionCallsOfItsPages) {
    ProjectFile project;
    PageWriter start;
    start.VarNew("k", PT_INT);
    start.Call("ok.ksb", 0, {}, {},
               Compiled("(Copy(\"abcdef\", 2, 3) == \"bcd\") & (Random(1) == 0) & (Calc(\"k = 3 * 4\") == "
                        "\"TRUE\") & (k == 12)"));
    start.Call("bad.ksb", 0, {}, {}, Compiled("Copy(\"abcdef\", 2, 3) <> \"bcd\""));
    start.Wait(None(), Value(Int(100)));
    start.Terminate();
    PageWriter ok;
    ok.Exit();
    PageWriter bad;
    bad.Exit();
    const std::vector<std::string> steps = PlayedSteps({{"kavo.kpb", ProjectFileBytes(project)},
                                                        {"start.ksb", start.Bytes()},
                                                        {"ok.ksb", ok.Bytes()},
                                                        {"bad.ksb", bad.Bytes()}});
    EXPECT_EQ(steps, (std::vector<std::string>{"start.ksb(1)", "start.ksb(2)", "ok.ksb(1)", "start.ksb(3)",
                                               "start.ksb(4)", "start.ksb(5)"}));
}

// The system variables read the running player: the page "ok" is called only when the project's screen
// width and title, the call's argument count and the MIDI devices come out right, and the trace shows it.
TEST_F(PlayerTest, ThePlayerAnswersItsSystemVariables) {
    ProjectFile project;
    project.title = "Kavo check";
    project.screenWidth = 320;
    project.screenHeight = 200;
    PageWriter start;
    start.Call("check.ksb", 0, {}, {Value(Text("x")), Value(Text("y"))});
    start.Wait(None(), Value(Int(100)));
    start.Terminate();
    PageWriter check;
    check.Call("ok.ksb", 0, {}, {},
               Compiled("(@ScrWidth == 320) & (@Title == \"Kavo check\") & (@ParamCount == 2) & "
                        "(@ParamStr[1] == \"y\") & (@MidiPorts[1] == \"KavoPlayer GM Synth\")"));
    check.Call("bad.ksb", 0, {}, {}, Compiled("@ScrWidth <> 320"));
    check.Exit();
    PageWriter ok;
    ok.Exit();
    PageWriter bad;
    bad.Exit();
    const std::vector<std::string> steps = PlayedSteps({{"kavo.kpb", ProjectFileBytes(project)},
                                                        {"start.ksb", start.Bytes()},
                                                        {"check.ksb", check.Bytes()},
                                                        {"ok.ksb", ok.Bytes()},
                                                        {"bad.ksb", bad.Bytes()}});
    EXPECT_EQ(steps, (std::vector<std::string>{"start.ksb(1)", "check.ksb(1)", "ok.ksb(1)", "check.ksb(2)",
                                               "check.ksb(3)", "start.ksb(2)", "start.ksb(3)"}));
}

// 400,000 initial variables (a project file of 6.4 MB, within its limit) whose names share their length
// and first letter, so that the store keeps them in ten of its buckets: the project starts within the
// time-out (it took minutes), its variables set, and a name given twice keeps its first value.
TEST_F(PlayerTest, AProjectOfManyInitialVariablesStarts) {
    ProjectFile project;
    constexpr int kCount = 400000;
    char name[16];
    for (int i = 0; i < kCount; ++i) {
        std::snprintf(name, sizeof name, "v%06d", i);
        project.variables.push_back(ProjectVariable::Int(name, i));
    }
    project.variables.push_back(ProjectVariable::Int("V000007", -1));
    PageWriter start;
    start.Call("ok.ksb", 0, {}, {},
               Compiled("(v000000 == 0) & (V123456 == 123456) & (v399999 == 399999) & (v000007 == 7)"));
    start.Terminate();
    PageWriter ok;
    ok.Exit();
    WriteFolder(
        "game",
        {{"kavo.kpb", ProjectFileBytes(project)}, {"start.ksb", start.Bytes()}, {"ok.ksb", ok.Bytes()}});
    const RunResult run = Run("/S game", 120);
    EXPECT_EQ(run.status, 0) << "not started within two minutes (124 or 137: ended by the time-out); "
                             << run.errors;
    EXPECT_EQ(Steps(), (std::vector<std::string>{"start.ksb(1)", "ok.ksb(1)", "start.ksb(2)"}));
}

TEST_F(PlayerTest, TheDemoEndsByItselfAfterAFewSeconds) {
    fs::create_directories(dir.Path() / "demo");
    for (const auto& [name, bytes] : DemoProjectFiles())
        dir.Write("demo/" + name, bytes);
    const RunResult run = Run("/S demo");
    EXPECT_EQ(run.status, 0) << run.errors;
    const std::vector<std::string> trace = Trace();
    ASSERT_FALSE(trace.empty());
    const unsigned long clock = std::stoul(trace.back().substr(0, 8), nullptr, 16);
    EXPECT_GE(clock, 3000u);
    // The clock keeps real time while a tick slower than the stall limit moves the scenes on by less, so
    // a loaded machine stretches the demo's clock; it still ends well within half a minute.
    EXPECT_LE(clock, 30000u);
}

// A project whose script never waits: it keeps one tick busy for ever. It first waits a little under a
// box that covers the screen and shows a cursor from the archive, which is extracted to a temporary
// file.
std::vector<ArchiveEntry> EndlessProject(const std::string& loop) {
    ProjectFile project;
    PageWriter start;
    start.Component(CommandCode::BoxNew,
                    {{PR_NAME, Value(Text("cover"))},
                     {PR_PARENT, Value(Text(""))},
                     {PR_LEFT, Value(Int(-20000))},
                     {PR_TOP, Value(Int(-20000))},
                     {PR_WIDTH, Value(Int(40000))},
                     {PR_HEIGHT, Value(Int(40000))},
                     {PR_CURSOR, Value(Text("hand.cur"))}},
                    Base().RunThrough());
    start.Wait(None(), Value(Int(300)));
    const int32_t top = start.Next();
    if (loop == "While") {
        start.While(True(), top + 3, Base().RunThrough());
        start.Calc(Assign("i", ocPlus, Var("i"), Int(1)), Base().Indent(1).RunThrough());
        start.WhileLoop(None(), top);
    } else if (loop == "Jump") {
        start.Calc(Assign("i", ocPlus, Var("i"), Int(1)), Base().RunThrough());
        start.Jump("start.ksb", top, True(), Base().RunThrough());
    } else {
        // Every call starts the page again, which calls again.
        start.Calc(Assign("i", ocPlus, Var("i"), Int(1)), Base().RunThrough());
        start.Call("start.ksb", top, "", {}, True(), Base().RunThrough());
    }
    return {{"kavo.kpb", ProjectFileBytes(project)},
            {"start.ksb", start.Bytes()},
            {"hand.cur", std::string(326, '\0')}};
}

// A termination signal ends a player whose script never waits within two seconds, in order: the
// temporary folder of what it extracted is removed.
class EndlessScriptTest : public PlayerTest,
                          public ::testing::WithParamInterface<std::tuple<std::string, int>> {
protected:
    // Appended in place: the program is large, and only its end changes.
    void AppendProject(const std::vector<ArchiveEntry>& files) {
        const auto size = static_cast<uint32_t>(fs::file_size(dir.File("KavoPlayerSS")));
        std::string tail = BuildArchive(101, files);
        for (int i = 0; i < 4; ++i)
            tail += static_cast<char>(size >> (8 * i));
        std::ofstream(dir.File("KavoPlayerSS"), std::ios::binary | std::ios::app) << tail << "kv";
    }
};

TEST_P(EndlessScriptTest, EndsWithinTwoSecondsOfASignalAndLeavesNoTemporaryFolder) {
    const auto& [loop, signal] = GetParam();
    AppendProject(EndlessProject(loop));
    const SignalledRun run = RunAndSignal({"/S"}, signal);
    ASSERT_TRUE(run.scriptRan) << run.errors;
    EXPECT_TRUE(run.ended) << "still running 10 s after the signal";
    EXPECT_LT(run.secondsAfterSignal, 2.0);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(TemporaryFolders(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Loops, EndlessScriptTest,
                         ::testing::Values(std::tuple{"While", SIGTERM}, std::tuple{"Jump", SIGTERM},
                                           std::tuple{"Call", SIGTERM}, std::tuple{"While", SIGHUP}),
                         [](const auto& info) {
                             return std::get<0>(info.param) + "_" + std::to_string(std::get<1>(info.param));
                         });

// A killed run leaves its temporary folder (so the runs above did make one); the next run removes it.
TEST_F(EndlessScriptTest, AKilledRunsTemporaryFolderIsRemovedByTheNextRun) {
    AppendProject(EndlessProject("While"));
    const SignalledRun killed = RunAndSignal({"/S"}, SIGKILL);
    ASSERT_TRUE(killed.scriptRan) << killed.errors;
    const std::vector<std::string> left = TemporaryFolders();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind("KavoPlayerSS-", 0), 0u);
    WriteFolder("game", SmallProject());
    fs::remove(dir.File("dbglog.txt"));
    const SignalledRun next = RunAndSignal({"/S", "game"}, SIGTERM);
    EXPECT_FALSE(next.scriptRan) << "the project ends by itself";
    EXPECT_EQ(next.status, 0) << next.errors;
    EXPECT_EQ(TemporaryFolders(), std::vector<std::string>{});
}

// A project that gets stuck in one command: after a box whose cursor is extracted into the temporary
// folder, a table of 1,024 equal records of 4,096-byte texts is sorted on its text field named
// 100,000 times over, so that every comparison walks every key: minutes even in a release build.
// Steps that end in one command taking seconds, which checks for no signal: a sort of 100,000 long keys.
// The line of the sort.
int32_t WriteLongSort(PageWriter& page) {
    page.VarNew("s", PT_STR, Value(Text("abcdefgh")), 0, Base().RunThrough());
    page.VarNew("keys", PT_STR, None(), 0, Base().RunThrough());
    page.VarNew("down", PT_BOOL, None(), 0, Base().RunThrough());
    for (int i = 0; i < 9; ++i)
        page.Calc(Compiled("s = s ++ s"), Base().RunThrough());
    page.Calc(Compiled("DBCreateTable(\"t\", FALSE)"), Base().RunThrough());
    page.Calc(Compiled("DBAddField(\"text\", 4, 4096)"), Base().RunThrough());
    page.Calc(Compiled("DBInsert(s)"), Base().RunThrough());
    for (int i = 0; i < 10; ++i)
        page.Calc(Compiled("DBInsertTable(\"t\")"), Base().RunThrough());
    page.Calc(Compiled("SetArray(keys, 100000)"), Base().RunThrough());
    page.Calc(Compiled("FillMem(keys, \"text\")"), Base().RunThrough());
    page.Calc(Compiled("SetArray(down, 100000)"), Base().RunThrough());
    const int32_t sortLine = page.Next() + 1;
    page.Calc(Compiled("DBSort(keys, down)"), Base().RunThrough());
    return sortLine;
}

std::vector<ArchiveEntry> StuckProject(int32_t& sortLine) {
    PageWriter start;
    start.Component(CommandCode::BoxNew, {{PR_NAME, Value(Text("cover"))},
                                          {PR_PARENT, Value(Text(""))},
                                          {PR_WIDTH, Value(Int(640))},
                                          {PR_HEIGHT, Value(Int(480))},
                                          {PR_CURSOR, Value(Text("hand.cur"))}});
    start.Wait(None(), Value(Int(300)));
    sortLine = WriteLongSort(start);
    start.Terminate();
    return {{"kavo.kpb", ProjectFileBytes(ProjectFile{})},
            {"start.ksb", start.Bytes()},
            {"hand.cur", std::string(326, '\0')}};
}

// When the script is stuck inside one command, which checks for no signal, the last resort ends the
// player two seconds after the signal, with the status of an ordered end, its temporary folder removed
// and its trace kept to the command it was stuck in.
TEST_F(EndlessScriptTest, ASignalEndsAPlayerStuckInOneCommand) {
    int32_t sortLine = 0;
    AppendProject(StuckProject(sortLine));
    const std::string sortStep = "start.ksb(" + std::to_string(sortLine) + ")";
    bool folderMade = false;
    const SignalledRun run = RunAndSignalWhen({"/S"}, SIGTERM, "", [&] {
        const std::vector<std::string> trace = Trace();
        if (trace.empty() || !trace.back().ends_with(" : " + sortStep)) return false;
        folderMade = TemporaryFolders().size() == 1;
        // Well inside the sort, not at its start.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return true;
    });
    ASSERT_TRUE(run.scriptRan) << run.errors;
    EXPECT_TRUE(folderMade);
    EXPECT_TRUE(run.ended) << "still running 10 s after the signal";
    EXPECT_LT(run.secondsAfterSignal, 2.5);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(TemporaryFolders(), std::vector<std::string>{});
    const std::vector<std::string> steps = Steps();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), sortStep);
}

// A start-up made long (the project file on a disk that takes half a minute to open it) keeps no
// termination signal waiting: the last resort ends it two seconds after the signal, in the full run and
// in the preview alike, and nothing of the project has run.
TEST_F(PlayerTest, ASignalEndsAPlayerWhoseStartUpTakesLong) {
    WriteFolder("game", SmallProject());
    WriteFolder(".", SmallProject());  // the preview's project lies beside the program
    const std::string mark = dir.File("opening");
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"/S", "game"}, std::vector<std::string>{"/P"}}) {
        SCOPED_TRACE(arguments[0]);
        fs::remove(mark);
        const SignalledRun run = RunAndSignalWhen(
            arguments, SIGTERM, "", [&] { return fs::exists(mark); },
            {{"LD_PRELOAD", KAVO_SLOW_OPEN_PATH},
             {"KAVO_TEST_SLOW_NAME", "kavo.kpb"},
             {"KAVO_TEST_SLOW_MS", "30000"},
             {"KAVO_TEST_SLOW_MARK", mark},
             // The sanitizer's runtime need not come first: the preloaded library only passes opens on.
             {"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1:verify_asan_link_order=0"}});
        ASSERT_TRUE(run.scriptRan) << "the project file was never opened: " << run.errors;
        EXPECT_TRUE(run.ended) << "still running 10 s after the signal";
        EXPECT_LT(run.secondsAfterSignal, 2.5);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(TemporaryFolders(), std::vector<std::string>{});
        EXPECT_TRUE(Trace().empty()) << "no script ran";
    }
}

// A project that saves a picture of the screen to be deleted when the program ends, then waits. A slow
// one's exit page is stuck in one long command (a loop would be cut by the run's watch on a close); its
// line is sortLine.
std::vector<ArchiveEntry> ExitFileProject(bool slow, int32_t& sortLine) {
    ProjectFile project;
    project.exitPage = "exit.ksb";
    PageWriter start;
    start.Calc(Compiled("SaveScreen(\"shots\\shot.vsk\", 0, 0, FALSE, 1)"), Base().RunThrough());
    start.Wait(None(), Value(Int(100000)));
    PageWriter exit;
    sortLine = slow ? WriteLongSort(exit) : 0;
    exit.Terminate();
    return {
        {"kavo.kpb", ProjectFileBytes(project)}, {"start.ksb", start.Bytes()}, {"exit.ksb", exit.Bytes()}};
}

// The exit files go with an ordered end after a signal, and with the watchdog's end when the exit page
// is still running 2 s after it (stuck in its sort): the picture is gone either way.
TEST_F(EndlessScriptTest, TheExitFilesGoWithAnOrderedEndAndWithTheWatchdogs) {
    const fs::path shot = dir.Path() / "game" / "shots" / "shot.vsk";
    for (const bool slow : {false, true}) {
        SCOPED_TRACE(slow ? "watchdog" : "ordered");
        int32_t sortLine = 0;
        WriteFolder("game", ExitFileProject(slow, sortLine));
        fs::create_directories(dir.Path() / "game" / "shots");
        fs::remove(dir.File("dbglog.txt"));
        bool saved = false;
        const SignalledRun run = RunAndSignalWhen({"/S", "game"}, SIGTERM, "", [&] {
            const std::vector<std::string> trace = Trace();
            saved = fs::exists(shot);
            return !trace.empty() && trace.back().ends_with(" : start.ksb(2)") && saved;
        });
        ASSERT_TRUE(run.scriptRan) << run.errors;
        EXPECT_TRUE(saved);
        EXPECT_TRUE(run.ended) << "still running 10 s after the signal";
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_FALSE(fs::exists(shot));
        if (slow) {
            const std::vector<std::string> steps = Steps();
            ASSERT_FALSE(steps.empty());
            EXPECT_EQ(steps.back(), "exit.ksb(" + std::to_string(sortLine) + ")") << "stuck in the sort";
            EXPECT_GE(run.secondsAfterSignal, 1.9) << "the exit page ran until the watchdog ended it";
        }
    }
}

// Under a display a warning box or a desktop dialog waits for the user; a termination signal (the
// session locking or ending) still ends the player within two seconds, and the box or the dialog goes
// with it, as it does when the player is killed.
class DisplayedPlayerTest : public PlayerTest {
protected:
    // A window besides the player's own shows.
    bool OtherWindowShown() const {
        for (const std::string& name : display.WindowNames())
            if (name != "KavoPlayer" && name != kTitle) return true;
        return false;
    }

    // Whether no process of the group is left; those the player left behind came to this process (a
    // subreaper) and are reaped here.
    static bool GroupGone(pid_t group) {
        while (waitpid(-group, nullptr, WNOHANG) > 0) {
        }
        return kill(-group, 0) != 0 && errno == ESRCH;
    }

    static constexpr const char* kTitle = "Kavo dialogs";
    TVirtualDisplay display;
};

TEST_F(DisplayedPlayerTest, ASignalEndsThePlayerWhileABoxOrADialogWaits) {
    if (!display.Available()) GTEST_SKIP() << "Xvfb is not installed";
    std::string damaged = ProjectFileBytes(ProjectFile{});
    damaged[7] ^= 0x40;
    auto dialogProject = [](const std::string& call) {
        ProjectFile project;
        project.title = kTitle;
        PageWriter start;
        start.VarNew("a", PT_STR);
        start.Calc(Compiled(call));
        start.Wait(None(), Value(Int(300)));
        start.Terminate();
        return std::vector<ArchiveEntry>{{"kavo.kpb", ProjectFileBytes(project)},
                                         {"start.ksb", start.Bytes()}};
    };
    const struct Case {
        const char* what;
        std::vector<ArchiveEntry> files;
        int signal;
        bool dialog;
    } cases[] = {
        {"damaged project file", {{"kavo.kpb", damaged}}, SIGTERM, false},
        {"missing start page", SmallProject("nothere.ksb"), SIGINT, false},
        {"file dialog", dialogProject("SelectOpenFile(a, \"Text|*.txt\")"), SIGHUP, true},
        {"folder dialog", dialogProject("SelectDirectory(a)"), SIGTERM, true},
        // A desktop kills a saver that does not end; a crash ends it the same way.
        {"box, player killed", SmallProject("nothere.ksb"), SIGKILL, false},
        {"file dialog, player killed", dialogProject("SelectOpenFile(a, \"Text|*.txt\")"), SIGKILL, true},
    };
    // What the player leaves behind comes here, where it can be seen and reaped.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.dialog && !platform::IsOnPath("zenity")) continue;
        fs::remove_all(dir.Path() / "game");
        WriteFolder("game", c.files);
        const SignalledRun run =
            RunAndSignalWhen({"/S", "game"}, c.signal, display.Name(), [this] { return OtherWindowShown(); });
        ASSERT_TRUE(run.scriptRan) << "no box or dialog showed: " << run.errors;
        EXPECT_TRUE(run.ended) << "still running 10 s after the signal";
        EXPECT_LT(run.secondsAfterSignal, 2.0);
        // Within a second of the player's end no window and no process of it is left on screen.
        bool gone = false;
        for (int i = 0; i < 50 && !gone; ++i) {
            gone = display.WindowNames().empty() && GroupGone(run.group);
            if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(gone) << "the box or the dialog outlived the player";
        if (!gone) kill(-run.group, SIGKILL);
        GroupGone(run.group);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// The preview draws into a window of another program, the settings' pane, which may go at any moment:
// right after the player has taken it (while a slow disk holds the first look at the project's folder),
// while the engine starts (the same disk holding the project file), or while the preview draws (on a
// 16-bit screen too). Its going ends the preview as a close does, in order: the exit page runs and the
// status is 0; no X error reaches the player.
class PreviewPaneTest : public PlayerTest {
protected:
    // A box that moves every 30 ms, for ever; the exit page leaves its line in the trace.
    void WritePreviewProject() {
        ProjectFile project;
        project.exitPage = "exit.ksb";
        PageWriter start;
        start.VarNew("i", PT_INT);
        start.Component(CommandCode::BoxNew, {{PR_NAME, Value(Text("cover"))},
                                              {PR_PARENT, Value(Text(""))},
                                              {PR_WIDTH, Value(Int(320))},
                                              {PR_HEIGHT, Value(Int(240))},
                                              {PR_COLOR, Value(Int(0x3366CC))}});
        const int32_t top = start.Next();
        start.Calc(Compiled("i = (i + 8) % 320"));
        start.SetProp(Value(Text("cover")), Value(Int(PR_LEFT)), Compiled("i"));
        start.Wait(None(), Value(Int(30)));
        start.Jump("start.ksb", top);
        PageWriter exit;
        exit.VarNew("done", PT_INT);
        WriteFolder(".", {{"kavo.kpb", ProjectFileBytes(project)},
                          {"start.ksb", start.Bytes()},
                          {"exit.ksb", exit.Bytes()}});
    }
};

TEST_F(PreviewPaneTest, ThePanesEndIsAnOrderedEndWheneverItComes) {
    if (!platform::IsOnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    WritePreviewProject();
    const std::string mark = dir.File("opening");
    const std::string folder = fs::canonical(dir.Path()).string() + "/";
    const struct Case {
        const char* what;
        int depth;
        std::string slowOpen;  // what takes a second to open; the pane goes then
    } cases[] = {
        {"taken", 24, folder},
        {"starting", 24, "kavo.kpb"},
        {"drawing", 24, ""},
        {"drawing", 16, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(c.depth) + " bits");
        fs::remove(mark);
        fs::remove(dir.File("dbglog.txt"));
        TVirtualDisplay display("", c.depth);
        const uint64_t pane = display.MakeWindow(152, 112);
        ASSERT_NE(pane, 0u);
        std::vector<std::pair<std::string, std::string>> environment;
        if (!c.slowOpen.empty())
            environment = {{"LD_PRELOAD", KAVO_SLOW_OPEN_PATH},
                           {"KAVO_TEST_SLOW_NAME", c.slowOpen},
                           {"KAVO_TEST_SLOW_MS", "1000"},
                           {"KAVO_TEST_SLOW_MARK", mark},
                           {"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1:verify_asan_link_order=0"}};
        const SignalledRun run = RunAndDoWhen(
            {"/P", std::to_string(pane)}, display.Name(),
            [&] { return c.slowOpen.empty() ? Trace().size() > 20 : fs::exists(mark); },
            [&](pid_t) { display.DestroyWindow(pane); }, environment);
        ASSERT_TRUE(run.scriptRan) << "the moment never came: " << run.errors;
        EXPECT_TRUE(run.ended) << "still running 10 s after the pane went";
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors.find("X Error"), std::string::npos) << run.errors;
        const std::vector<std::string> steps = Steps();
        EXPECT_EQ(steps.empty() ? "" : steps.back(), "exit.ksb(1)") << "the exit page ran";
    }
}

// A project folder whose path Shift-JIS cannot write plays like any other.
TEST_F(PlayerTest, PlaysFromAFolderWhoseNameIsNoShiftJis) {
    for (const std::string folder : {"Café", "🎮game", "ゲーム"}) {
        fs::remove(dir.File("dbglog.txt"));
        WriteFolder(folder, SmallProject());
        const RunResult run = Run("/S '" + folder + "'");
        EXPECT_EQ(run.status, 0) << folder << ": " << run.errors;
        EXPECT_EQ(run.errors, "") << folder;
        ExpectSmallProjectTrace();
    }
}

TEST_F(PlayerTest, PlaysAGeneratedMovieToItsEndWhereItsHandlerEndsTheRun) {
    ProjectFile project;
    project.screenWidth = 64;
    project.screenHeight = 48;
    PageWriter start;
    start.Component(CommandCode::Movie, {{PR_NAME, Value(Text("movie"))},
                                         {PR_SOURCE, Value(Text("clip.avi"))},
                                         {PR_OVERLAY, Value(Flag(false))},
                                         {PR_ONPLAYEND, Value(Text("end.ksb"))}});
    start.Wait(None(), Value(Int(20000)));
    PageWriter end;
    end.Terminate();
    WriteFolder("game",
                {{"kavo.kpb", ProjectFileBytes(project)},
                 {"start.ksb", start.Bytes()},
                 {"end.ksb", end.Bytes()},
                 {"clip.avi", WriteClip({.width = 32, .height = 24, .colours = {0xFF0000, 0x00FF00}})}});
    const RunResult run = Run("/S game");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    const std::vector<std::string> trace = Trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back().substr(11), "end.ksb(1)");
    // The two seconds of the movie passed on the clock, well before the page's wait would have ended.
    const unsigned long clock = std::stoul(trace.back().substr(0, 8), nullptr, 16);
    EXPECT_GE(clock, 2000u);
    EXPECT_LE(clock, 12000u);
}

TEST_F(PlayerTest, TheSettingsAndPasswordSwitches) {
    // The settings dialog of a folder without a project file says so and ends.
    RunResult run = Run("");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("読み込みエラー"), std::string::npos) << run.errors;
    run = Run("/c");
    EXPECT_EQ(run.status, 1);
    run = Run("/a 77");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
}

}  // namespace
}  // namespace kavo
