/*
 * Stands in for a display entirely in memory: fields set by the test decide what calls answer, and
 * counters, lists and a map of overlays keep what the calls did. Open, Close, EnterFullScreen and
 * LeaveFullScreen move two state flags, and ReadFormat chooses its answer by the full-screen one.
 * The order of calls is not enforced, so copies and overlays are recorded even while the display
 * is closed. Pixels are read straight from the caller's view, so source rectangles must lie inside
 * it.
 */
#pragma once
// A display for tests: modes, desktop format and the failures it gives are set by the test; every
// call is recorded.
#include <map>
#include <optional>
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
    // The overlays kept, by id: the copied pixels of the source rectangle, row by row.
    struct Overlay {
        platform::TDisplayRect source;
        platform::TDisplayRect dest;
        std::vector<uint32_t> pixels;
    };
    std::map<uint64_t, Overlay> overlays;
    int overlaySets = 0;

    bool IsAvailable() override { return available; }
    bool Open() override {
        ++opens;
        // A failed Open also clears the flag of a display that was open before.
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
        // Recorded before the failure check, so a refused mode is listed too, while fullScreen
        // keeps its former value.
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
        // Any depth other than 32 counts as two bytes a pixel: at 16 bits, top 2, left 3 and pitch
        // 640 give the offset 2 * 640 + 3 * 2 = 1286.
        const uint8_t* p = pixels.top + static_cast<ptrdiff_t>(source.top) * pixels.pitch +
                           source.left * (pixels.bitCount == 32 ? 4 : 2);
        // Built low byte first, whatever the host's byte order: the bytes 34 12 give 0x1234.
        uint32_t first = p[0] | p[1] << 8;
        if (pixels.bitCount == 32) first |= uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
        copies.push_back({source, dest, pixels.bitCount, first});
    }
    void EndPresent() override { ++ends; }
    void SetOverlay(uint64_t id, const platform::TPixelView& pixels, const platform::TDisplayRect& source,
                    const platform::TDisplayRect& dest) override {
        ++overlaySets;
        // An unknown id gets a new entry and a known one is reused, hence the clear below before
        // the pixels are refilled.
        Overlay& overlay = overlays[id];
        overlay.source = source;
        overlay.dest = dest;
        overlay.pixels.clear();
        for (int32_t y = source.top; y < source.bottom; ++y)
            for (int32_t x = source.left; x < source.right; ++x) {
                // Overlay pixels must be 32 bits wide; the fourth byte is dropped.
                const uint8_t* p = pixels.top + static_cast<ptrdiff_t>(y) * pixels.pitch + x * 4;
                overlay.pixels.push_back(p[0] | p[1] << 8 | uint32_t{p[2]} << 16);
            }
    }
    void RemoveOverlay(uint64_t id) override { overlays.erase(id); }

    // The colour (0xRRGGBB) an overlay shows at a panel point, nearest-neighbour scaled; none outside
    // every overlay.
    std::optional<uint32_t> OverlayColourAt(int32_t x, int32_t y) const {
        for (const auto& [id, o] : overlays) {
            // Right and bottom are exclusive, which also keeps an empty destination from reaching
            // the divisions below. Where overlays overlap, the lowest id wins, as the map is
            // sorted.
            if (x < o.dest.left || x >= o.dest.right || y < o.dest.top || y >= o.dest.bottom) continue;
            const int32_t w = o.source.right - o.source.left, h = o.source.bottom - o.source.top;
            // A source 2 wide shown 4 wide maps the offsets 0, 1, 2, 3 to the columns 0, 0, 1, 1.
            const int32_t sx = (x - o.dest.left) * w / (o.dest.right - o.dest.left);
            const int32_t sy = (y - o.dest.top) * h / (o.dest.bottom - o.dest.top);
            return o.pixels[static_cast<size_t>(sy) * w + sx] & 0xFFFFFF;
        }
        return std::nullopt;
    }
};

}  // namespace kavo::test
