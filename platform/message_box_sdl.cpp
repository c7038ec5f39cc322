#include "platform/message_box_sdl.h"

#include <SDL.h>
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/termination_signals.h"
#include "platform/text_encoding.h"
#include "platform/thread_name.h"
#include "platform/x11_window_check.h"

namespace kavo::platform {
namespace {

struct Button {
    MessageResult result;
    const char* text;
};

std::vector<Button> ButtonsOf(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::Ok: return {{MessageResult::Ok, "OK"}};
        case MessageButtons::OkCancel: return {{MessageResult::Ok, "OK"}, {MessageResult::Cancel, "Cancel"}};
        case MessageButtons::YesNo: return {{MessageResult::Yes, "Yes"}, {MessageResult::No, "No"}};
        case MessageButtons::YesNoCancel:
            return {{MessageResult::Yes, "Yes"}, {MessageResult::No, "No"}, {MessageResult::Cancel, "Cancel"}};
        case MessageButtons::YesNoCancelNoToAllYesToAll:
            return {{MessageResult::Yes, "Yes"},
                    {MessageResult::No, "No"},
                    {MessageResult::Cancel, "Cancel"},
                    {MessageResult::NoToAll, "No to All"},
                    {MessageResult::YesToAll, "Yes to All"}};
    }
    return {{MessageResult::Ok, "OK"}};
}

uint32_t FlagsOf(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Error: return SDL_MESSAGEBOX_ERROR;
        case MessageIcon::Warning: return SDL_MESSAGEBOX_WARNING;
        case MessageIcon::Information:
        case MessageIcon::Question: return SDL_MESSAGEBOX_INFORMATION;
        case MessageIcon::None: return 0;
    }
    return 0;
}

// The processes whose parent is this one, from /proc.
std::vector<pid_t> ChildProcesses() {
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return children;
    const pid_t self = getpid();
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        const std::string path = std::string("/proc/") + entry->d_name + "/stat";
        FILE* file = std::fopen(path.c_str(), "r");
        if (file == nullptr) continue;
        char line[512];
        const size_t got = std::fread(line, 1, sizeof line - 1, file);
        std::fclose(file);
        line[got] = '\0';
        // "pid (name) state ppid ...": the name may hold anything, so the fields after its last ')'.
        const char* close = std::strrchr(line, ')');
        char state = 0;
        long parent = 0;
        if (close != nullptr && std::sscanf(close + 1, " %c %ld", &state, &parent) == 2 && parent == self)
            children.push_back(static_cast<pid_t>(pid));
    }
    closedir(proc);
    return children;
}

// SDL runs its box in a process of its own (a child that shows it, or a desktop dialog program) and
// waits for it without looking at anything else. While a box is up, a termination signal kills the
// processes started since it opened, so that the box returns and the player can end.
class TBoxEnder {
public:
    TBoxEnder() : before_(ChildProcesses()), thread_([this] { Watch(); }) {}
    ~TBoxEnder() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    TBoxEnder(const TBoxEnder&) = delete;
    TBoxEnder& operator=(const TBoxEnder&) = delete;

private:
    void Watch() {
        NameThisThread("box-ender");
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_) {
            wake_.wait_for(lock, std::chrono::milliseconds(50));
            if (stop_ || !TerminationSignalled()) continue;
            // The box's process took the same handlers as the player; only a kill ends it.
            for (const pid_t pid : ChildProcesses())
                if (std::find(before_.begin(), before_.end(), pid) == before_.end()) kill(pid, SIGKILL);
        }
    }

    const std::vector<pid_t> before_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace

bool TSdlMessageBox::Interactive() const {
    // After a termination signal nobody is left to answer.
    if (TerminationSignalled()) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr) return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
    // Video not started: only a display that SDL could open would show the box.
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    if (wanted != nullptr && (std::strcmp(wanted, "offscreen") == 0 || std::strcmp(wanted, "dummy") == 0))
        return false;
    const char* display = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    if (wayland != nullptr && *wayland != '\0') return true;
    // SDL's box on a DISPLAY that names no X server fails without a word and counts as closed.
    return display != nullptr && *display != '\0' && XServerAnswers();
}

MessageResult TSdlMessageBox::Show(std::string_view text, std::string_view caption, MessageButtons buttons,
                                   MessageIcon icon) {
    const std::vector<Button> list = ButtonsOf(buttons);
    // Escape and closing the box answer Cancel where there is one, else the last button.
    size_t escape = list.size() - 1;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].result == MessageResult::Cancel) escape = i;
    // The player is ending: the text is written where it is not lost, and the box counts as closed.
    if (TerminationSignalled()) {
        console_.Show(text, caption, buttons, icon);
        return list[escape].result;
    }
    if (!Interactive()) return console_.Show(text, caption, buttons, icon);
    const std::string message = Cp932ToUtf8(text);
    const std::string title = Cp932ToUtf8(caption);
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < list.size(); ++i) {
        SDL_MessageBoxButtonData b{};
        b.buttonid = static_cast<int>(i);
        b.text = list[i].text;
        if (i == 0) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (i == escape) b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(b);
    }
    SDL_MessageBoxData box{};
    box.flags = FlagsOf(icon);
    box.window = owner_;
    box.title = title.c_str();
    box.message = message.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int pressed = -1;
    int shown = 0;
    {
        TBoxEnder ender;
        shown = SDL_ShowMessageBox(&box, &pressed);
    }
    if (TerminationSignalled()) return list[escape].result;
    if (shown != 0) return console_.Show(text, caption, buttons, icon);
    // Closing the box without a button counts as the escape button.
    if (pressed < 0 || static_cast<size_t>(pressed) >= list.size()) pressed = static_cast<int>(escape);
    return list[static_cast<size_t>(pressed)].result;
}

}  // namespace kavo::platform
