#pragma once
// The display the screen manager presents to: the list of display modes, the desktop's pixel layout,
// the full-screen mode switch and the copy of the screen surface into the drawing panel's window.
// The real form is SDL2 (display_sdl.cpp); tests use a fake.
#include <cstdint>
#include <memory>
#include <vector>

struct SDL_Window;

namespace kavo::platform {

struct TDisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    int32_t refreshRate = 0;  // Hz, 0 = the display's default
    friend bool operator==(const TDisplayMode&, const TDisplayMode&) = default;
};

struct TDisplayFormat {
    int32_t bitsPerPixel = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
};

// Half-open, as everywhere in the player.
struct TDisplayRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend bool operator==(const TDisplayRect&, const TDisplayRect&) = default;
};

// Pixels of the screen surface: row y starts at top + y * pitch (pitch is negative for bottom-up
// images). 15 and 16 bits are 5-5-5 and 5-6-5 words, 32 bits are blue, green, red, unused.
struct TPixelView {
    const uint8_t* top = nullptr;
    int32_t pitch = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitCount = 32;
};

class IDisplay {
public:
    virtual ~IDisplay() = default;

    // Whether the display system can be reached at all; without it the player draws into memory only.
    virtual bool IsAvailable() = 0;
    // Takes and gives back the display object through which modes are read and switched.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // The mode the display runs in now.
    virtual bool ReadFormat(TDisplayFormat& format) = 0;
    // Every mode the display offers, in its own order.
    virtual std::vector<TDisplayMode> ListModes() = 0;
    // Switches the window to exclusive full screen in the mode; false when the display refuses.
    virtual bool EnterFullScreen(const TDisplayMode& mode) = 0;
    // Back to an ordinary window on the desktop; false when the display refuses.
    virtual bool LeaveFullScreen() = 0;

    // One frame: BeginPresent, any number of copies, EndPresent shows what was copied. A copy
    // takes sourceRect of the pixels to destRect of the window, scaled with nearest-neighbour
    // sampling when the sizes differ.
    virtual bool BeginPresent() = 0;
    virtual void CopyPixels(const TPixelView& pixels, const TDisplayRect& sourceRect,
                            const TDisplayRect& destRect) = 0;
    virtual void EndPresent() = 0;

    // Pictures laid over the panel (movies shown as overlays, text boxes): each is kept under its id
    // and drawn at its panel rectangle over the screen's picture at every EndPresent until it is
    // removed. SetOverlay copies sourceRect of the 32-bit pixels, scaled to destRect when the sizes
    // differ; the overlay is shown from the next EndPresent on.
    virtual void SetOverlay(uint64_t id, const TPixelView& pixels, const TDisplayRect& sourceRect,
                            const TDisplayRect& destRect) = 0;
    virtual void RemoveOverlay(uint64_t id) = 0;
};

// The bits per pixel the display reports for an SDL pixel format (SDL_PixelFormatEnum): what a pixel
// takes in memory, so that the desktop and its modes tell one depth; 0 for a format SDL does not know.
int32_t DisplayBitsOfFormat(uint32_t sdlFormat);

// The SDL2 display over the player's window (not owned; nullptr: modes only, nothing to show in).
std::unique_ptr<IDisplay> CreateSdlDisplay(SDL_Window* window);

}  // namespace kavo::platform
