#pragma once
// A virtual X server of a test's own (Xvfb on a display number it picks itself), for the end-to-end
// tests that need a display; where Xvfb is not installed it is not available and those tests skip.
#include <sys/types.h>

#include <string>
#include <vector>

namespace kavo::test {

class TVirtualDisplay {
public:
    // frameBufferFolder: where Xvfb keeps its screen as an XWD file ("Xvfb_screen0"), pointer
    // included; "" for none.
    explicit TVirtualDisplay(const std::string& frameBufferFolder = "");
    ~TVirtualDisplay();
    TVirtualDisplay(const TVirtualDisplay&) = delete;
    TVirtualDisplay& operator=(const TVirtualDisplay&) = delete;

    bool Available() const { return !name_.empty(); }
    // ":N", for DISPLAY.
    const std::string& Name() const { return name_; }
    // The names of the top-level windows shown now (UTF-8).
    std::vector<std::string> WindowNames() const;

private:
    pid_t server_ = -1;
    std::string name_;
};

}  // namespace kavo::test
