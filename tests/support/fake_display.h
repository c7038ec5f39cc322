#pragma once
// A display for tests: modes, desktop format and the failures it gives are set by the test; every
// call is recorded.
#include <string>
#include <vector>

#include "platform/display.h"

namespace kavo::test {

class FakeDisplay : public platform::IDisplay {
public:
    struct Copy {
        platform::TDisplayRect source;
        platform::TDisplayRect dest;
        int32_t bitCount = 0;
        uint32_t firstPixel = 0;  // of the source rectangle, as stored
    };

    // Set by the test.
    bool available = true;
    bool openFails = false;
    bool readFails = false;
    bool fullScreenFails = false;
    bool leaveFails = false;
    platform::TDisplayFormat desktop{32, 0xFF0000, 0xFF00, 0xFF};
    platform::TDisplayFormat fullScreenFormat{32, 0xFF0000, 0xFF00, 0xFF};
    std::vector<platform::TDisplayMode> modes;

    // Seen by the test.
    bool open = false;
    bool fullScreen = false;
    int opens = 0;
    int closes = 0;
    int begins = 0;
    int ends = 0;
    std::vector<platform::TDisplayMode> entered;
    std::vector<Copy> copies;

    bool IsAvailable() override { return available; }
    bool Open() override {
        ++opens;
        open = !openFails;
        return open;
    }
    void Close() override {
        ++closes;
        fullScreen = false;
        open = false;
    }
    bool IsOpen() const override { return open; }
    bool ReadFormat(platform::TDisplayFormat& format) override {
        if (readFails) return false;
        format = fullScreen ? fullScreenFormat : desktop;
        return true;
    }
    std::vector<platform::TDisplayMode> ListModes() override { return modes; }
    bool EnterFullScreen(const platform::TDisplayMode& mode) override {
        entered.push_back(mode);
        if (fullScreenFails) return false;
        fullScreen = true;
        return true;
    }
    bool LeaveFullScreen() override {
        if (leaveFails) return false;
        fullScreen = false;
        return true;
    }
    bool BeginPresent() override {
        ++begins;
        return true;
    }
    void CopyPixels(const platform::TPixelView& pixels, const platform::TDisplayRect& source,
                    const platform::TDisplayRect& dest) override {
        const uint8_t* p = pixels.top + static_cast<ptrdiff_t>(source.top) * pixels.pitch +
                           source.left * (pixels.bitCount == 32 ? 4 : 2);
        uint32_t first = p[0] | p[1] << 8;
        if (pixels.bitCount == 32) first |= uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
        copies.push_back({source, dest, pixels.bitCount, first});
    }
    void EndPresent() override { ++ends; }
};

}  // namespace kavo::test
