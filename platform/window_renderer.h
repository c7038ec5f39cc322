#pragma once
// The renderer the player's picture goes through. The player uploads one picture a frame and scales it,
// so where the accelerated renderer would only be a software rasteriser (an X server without direct
// rendering, SDL's offscreen and dummy drivers) SDL's own software renderer serves: it starts in a
// fraction of the time and memory. Real hardware keeps the accelerated renderer, presenting at the
// display's refresh.
#include <cstdint>

struct SDL_Window;
struct SDL_Renderer;

namespace kavo::platform {

// How presenting can pace the ticks: the display's refresh rate (60 Hz when the display reports none)
// and whether a present waits for the next refresh.
struct TRefreshPace {
    int32_t rate = 60;
    bool presentWaits = false;
};

// A user's SDL_RENDER_DRIVER choice is kept.
SDL_Renderer* CreateWindowRenderer(SDL_Window* window);

// The refresh of the window's display, and whether its renderer's presents wait for it.
TRefreshPace WindowRefreshPace(SDL_Window* window);

}  // namespace kavo::platform
