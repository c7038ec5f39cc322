#include "platform/window_renderer.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstring>

namespace kavo::platform {
namespace {

bool HasExtension(Display* display, const char* name) {
    int opcode = 0, event = 0, error = 0;
    return XQueryExtension(display, name, &opcode, &event, &error) != 0;
}

// Without direct rendering an X server leaves OpenGL to a rasteriser on the processor; the vendor
// driver that brings its own direct rendering announces itself by its extension.
bool X11RendersDirectly(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    return HasExtension(display, "DRI3") || HasExtension(display, "DRI2") || HasExtension(display, "NV-GLX");
}

bool AccelerationIsSoftware(SDL_Window* window) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return true;
    if (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) return true;
    if (std::strcmp(driver, "x11") == 0) return !X11RendersDirectly(window);
    return false;
}

}  // namespace

SDL_Renderer* CreateWindowRenderer(SDL_Window* window) {
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (chosen != nullptr && *chosen != '\0') return SDL_CreateRenderer(window, -1, 0);
    if (AccelerationIsSoftware(window)) {
        // Else SDL would try an OpenGL context to decide how to back the window's surface, which alone
        // starts the rasteriser this choice avoids. A user's setting of the hint stays in force.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
        if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE)) return renderer;
    } else if (SDL_Renderer* renderer =
                   SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)) {
        return renderer;
    }
    return SDL_CreateRenderer(window, -1, 0);
}

TRefreshPace WindowRefreshPace(SDL_Window* window) {
    TRefreshPace pace;
    if (window == nullptr) return pace;
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_DisplayMode mode;
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        pace.rate = mode.refresh_rate;
    // Only the accelerated renderers wait for the display; SDL's software one would merely sleep.
    SDL_RendererInfo info;
    SDL_Renderer* renderer = SDL_GetRenderer(window);
    if (renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0)
        pace.presentWaits = (info.flags & SDL_RENDERER_ACCELERATED) != 0 &&
                            (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && !AccelerationIsSoftware(window);
    return pace;
}

}  // namespace kavo::platform
