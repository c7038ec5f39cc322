#pragma once
// A virtual X server of a test's own (Xvfb on a display number it picks itself), for the end-to-end
// tests that need a display; where Xvfb is not installed it is not available and those tests skip.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kavo::test {

class TVirtualDisplay {
public:
    // frameBufferFolder: where Xvfb keeps its screen as an XWD file ("Xvfb_screen0"), pointer
    // included; "" for none. depth: the screen's bits per pixel.
    explicit TVirtualDisplay(const std::string& frameBufferFolder = "", int depth = 24);
    ~TVirtualDisplay();
    TVirtualDisplay(const TVirtualDisplay&) = delete;
    TVirtualDisplay& operator=(const TVirtualDisplay&) = delete;

    bool Available() const { return !name_.empty(); }
    // ":N", for DISPLAY.
    const std::string& Name() const { return name_; }
    // The names of the top-level windows shown now (UTF-8).
    std::vector<std::string> WindowNames() const;

    // A window of another program for the player to draw into (a preview's pane): shown, of this size,
    // on a connection of the test's own that stays open until the display ends. 0 when none is made.
    uint64_t MakeWindow(int width, int height);
    void DestroyWindow(uint64_t id);

private:
    pid_t server_ = -1;
    std::string name_;
    void* windows_ = nullptr;  // Display* of the windows made here
};

}  // namespace kavo::test
