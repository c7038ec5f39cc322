// The reference of scripts/measure-demo.sh: the least a program of the same kind does before its first
// frame on the same display (SDL's video, a window covering the display, the pointer hidden as a saver
// hides it, the sound device opened as the player opens it at start, the display's modes listed as the
// screen is set up, a renderer chosen as the player chooses it there, a frame of the demo's size made
// off-screen, zeroed as a new picture is, and copied into a texture row by row, scaled and presented),
// then it ends. Its first frame is noted by the same preloaded probe.
#include <SDL.h>
#include <stdlib.h>
#include <string.h>

static void Silence(void* userdata, Uint8* stream, int len) {
    (void)userdata;
    SDL_memset(stream, 0, (size_t)len);
}

// SDL's drivers in its order, those writing to a file or to nothing left out and ALSA last, until one
// opens its default device: 16-bit stereo at 44,100 Hz, as the player asks. As in the player, the last
// driver tried stays started.
static void OpenSound(void) {
    int started = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
            const char* driver = SDL_GetAudioDriver(i);
            if (strcmp(driver, "disk") == 0 || strcmp(driver, "dummy") == 0) continue;
            if ((strcmp(driver, "alsa") == 0) != (pass == 1)) continue;
            if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
            SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
            started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
            if (!started) continue;
            SDL_AudioSpec want, have;
            SDL_zero(want);
            want.freq = 44100;
            want.format = AUDIO_S16SYS;
            want.channels = 2;
            want.samples = 1024;
            want.callback = Silence;
            if (SDL_OpenAudioDevice(NULL, 0, &want, &have, 0) != 0) return;
        }
    }
}

int main(int argc, char** argv) {
    // The demo's screen unless told otherwise.
    const int width = argc > 2 ? SDL_atoi(argv[1]) : 640;
    const int height = argc > 2 ? SDL_atoi(argv[2]) : 480;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Rect bounds = {0, 0, 640, 480};
    SDL_GetDisplayBounds(0, &bounds);
    SDL_Window* window = SDL_CreateWindow("reference", bounds.x, bounds.y, bounds.w, bounds.h,
                                          SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
    if (window == NULL) return 1;
    SDL_ShowCursor(SDL_DISABLE);
    OpenSound();
    // The screen lists the modes it may switch to in a full run.
    for (int i = 0; i < SDL_GetNumDisplayModes(0); ++i) {
        SDL_DisplayMode mode;
        SDL_GetDisplayMode(0, i, &mode);
    }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    // The player draws its frame off-screen and copies it in; its first frame is black.
    unsigned char* frame = calloc((size_t)width * height, 4);
    void* pixels = NULL;
    int pitch = 0;
    if (renderer == NULL || texture == NULL || frame == NULL ||
        SDL_LockTexture(texture, NULL, &pixels, &pitch) != 0)
        return 1;
    for (int y = 0; y < height; ++y)
        memcpy((unsigned char*)pixels + (size_t)y * pitch, frame + (size_t)y * width * 4, (size_t)width * 4);
    SDL_UnlockTexture(texture);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, NULL, NULL);
    SDL_RenderPresent(renderer);
    SDL_Quit();
    free(frame);
    return 0;
}
