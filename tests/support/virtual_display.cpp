/*
 * Runs a private Xvfb as a child process and talks to it as an ordinary X client. The constructor
 * learns the display number through a pipe, and any failure on the way leaves name_ empty, which
 * is what Available() tests. WindowNames opens and closes a connection of its own, while
 * MakeWindow and DestroyWindow share the one held in windows_.
 */
#include "tests/support/virtual_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/process_launcher.h"

namespace kavo::test {
namespace {

std::string NameOf(Display* display, Window window) {
    const Atom utf8Name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name;
    // The length of 1024 counts 32-bit units, so up to 4096 bytes are read. A property that is
    // missing or of another type still returns Success but with a count of 0, which leaves the
    // name empty and leads to the older WM_NAME below.
    if (XGetWindowProperty(display, window, utf8Name, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        name.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) XFree(data);
    if (!name.empty()) return name;
    char* plain = nullptr;
    if (XFetchName(display, window, &plain) != 0 && plain != nullptr) {
        name = plain;
        XFree(plain);
    }
    return name;
}

}  // namespace

TVirtualDisplay::TVirtualDisplay(const std::string& frameBufferFolder, int depth) {
    if (!platform::IsOnPath("Xvfb")) return;
    int fds[2];
    // Close-on-exec keeps the pipe's read end out of Xvfb.
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    server_ = ::fork();
    if (server_ == 0) {
        // Xvfb picks a free display itself and writes its number to the descriptor.
        ::dup2(fds[1], 3);
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
        }
        const std::string screen = "1024x768x" + std::to_string(depth);
        if (frameBufferFolder.empty()) {
            ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
        } else {
            ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                     "-noreset", "-fbdir", frameBufferFolder.c_str(), static_cast<char*>(nullptr));
        }
        ::_exit(127);
    }
    ::close(fds[1]);
    if (server_ < 0) {
        ::close(fds[0]);
        return;
    }
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    char c = 0;
    // The 20 second limit applies to each byte, not to the whole number. If exec fails, the
    // child's exit closes the last write end, so read returns 0 and the loop ends at once. Reading
    // "99\n" gives the name ":99".
    while (::poll(&ready, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number.push_back(c);
    ::close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
}

TVirtualDisplay::~TVirtualDisplay() {
    // Closing the connection still talks to the server, so it has to come before the kill; Xlib
    // ends the process when it finds its server gone.
    if (windows_ != nullptr) XCloseDisplay(static_cast<Display*>(windows_));
    // With no child server_ is -1, and kill would take that as every process it may signal.
    if (server_ <= 0) return;
    ::kill(server_, SIGTERM);
    ::waitpid(server_, nullptr, 0);
}

std::vector<std::string> TVirtualDisplay::WindowNames() const {
    std::vector<std::string> names;
    Display* display = XOpenDisplay(name_.c_str());
    if (display == nullptr) return names;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            // Children of the root that are not mapped are left out.
            if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
                attributes.map_state != IsViewable)
                continue;
            const std::string name = NameOf(display, children[i]);
            if (!name.empty()) names.push_back(name);
        }
    }
    if (children != nullptr) XFree(children);
    XCloseDisplay(display);
    return names;
}

uint64_t TVirtualDisplay::MakeWindow(int width, int height) {
    // The connection stays open between calls because the server by default destroys a client's
    // windows when it disconnects.
    if (windows_ == nullptr && Available()) windows_ = XOpenDisplay(name_.c_str());
    auto* display = static_cast<Display*>(windows_);
    if (display == nullptr) return 0;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0,
                                              BlackPixel(display, DefaultScreen(display)));
    XMapWindow(display, window);
    // Requests are buffered, so without the sync another client could be given an id the server
    // does not know yet.
    XSync(display, False);
    return window;
}

void TVirtualDisplay::DestroyWindow(uint64_t id) {
    auto* display = static_cast<Display*>(windows_);
    if (display == nullptr) return;
    XDestroyWindow(display, static_cast<Window>(id));
    XSync(display, False);
}

}  // namespace kavo::test
