// The display through SDL2: modes from the video subsystem, full screen as a display mode switch of
// the player's window, frames uploaded into a streaming texture and scaled with nearest-neighbour
// sampling.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/display.h"
#include "platform/window_renderer.h"

namespace kavo::platform {

namespace {

// RGB888 is the 32-bit layout whose top byte is ignored, so the unused byte of a pixel never acts
// as alpha.
Uint32 TextureFormat(int32_t bitCount) {
    switch (bitCount) {
        case 15:
            return SDL_PIXELFORMAT_RGB555;
        case 16:
            return SDL_PIXELFORMAT_RGB565;
        default:
            return SDL_PIXELFORMAT_RGB888;
    }
}

class TSdlDisplay : public IDisplay {
public:
    explicit TSdlDisplay(SDL_Window* window) : window_(window) {}
    ~TSdlDisplay() override {
        // Textures go before the renderer, which would take them along and leave dead pointers
        // here. A renderer that the window already had is left to its owner.
        for (auto& [id, overlay] : overlays_)
            SDL_DestroyTexture(overlay.texture);
        if (texture_) SDL_DestroyTexture(texture_);
        if (ownRenderer_ && renderer_) SDL_DestroyRenderer(renderer_);
        if (initialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool IsAvailable() override {
        // Asked of SDL once and remembered, failure too. The destructor gives the subsystem back
        // only if this call got it.
        if (!tried_) {
            tried_ = true;
            initialised_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        }
        return initialised_;
    }

    bool Open() override {
        open_ = IsAvailable();
        return open_;
    }

    void Close() override {
        if (fullScreen_) LeaveFullScreen();
        open_ = false;
    }

    bool IsOpen() const override { return open_; }

    bool ReadFormat(TDisplayFormat& format) override {
        SDL_DisplayMode mode;
        if (!IsAvailable() || SDL_GetCurrentDisplayMode(DisplayIndex(), &mode) != 0) return false;
        int bits = 0;
        Uint32 r = 0, g = 0, b = 0, a = 0;
        // Drivers without a real display report an unknown format: nothing to go by.
        if (!SDL_PixelFormatEnumToMasks(mode.format, &bits, &r, &g, &b, &a) || bits == 0) return false;
        // The depth comes from the pixel's size and not from bits: a 5-5-5 desktop gives bits 15
        // and is reported as 16, the way ListModes reports its modes.
        format = {DisplayBitsOfFormat(mode.format), r, g, b};
        return true;
    }

    std::vector<TDisplayMode> ListModes() override {
        std::vector<TDisplayMode> modes;
        if (!IsAvailable()) return modes;
        const int display = DisplayIndex();
        const int count = SDL_GetNumDisplayModes(display);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(display, i, &mode) != 0) continue;
            modes.push_back({mode.w, mode.h, DisplayBitsOfFormat(mode.format), mode.refresh_rate});
        }
        return modes;
    }

    bool EnterFullScreen(const TDisplayMode& wanted) override {
        if (!window_ || !IsAvailable()) return false;
        const int display = DisplayIndex();
        SDL_DisplayMode chosen{};
        bool found = false;
        // Looks for SDL's own entry, since the switch needs the exact pixel format and driver
        // data, which TDisplayMode does not carry. Depth is converted as in ListModes, so an entry
        // of that list is found again; the refresh rate must be equal, and 0 matches only a mode
        // that reports 0.
        const int count = SDL_GetNumDisplayModes(display);
        for (int i = 0; i < count && !found; ++i) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(display, i, &mode) != 0) continue;
            found = mode.w == wanted.width && mode.h == wanted.height &&
                    DisplayBitsOfFormat(mode.format) == wanted.bitsPerPixel &&
                    mode.refresh_rate == wanted.refreshRate;
            if (found) chosen = mode;
        }
        if (!found) return false;
        // The mode is set first, because SDL goes full screen in the mode stored with the window.
        // fullScreen_ changes only after both calls succeed.
        if (SDL_SetWindowDisplayMode(window_, &chosen) != 0) return false;
        if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) != 0) return false;
        fullScreen_ = true;
        return true;
    }

    bool LeaveFullScreen() override {
        // Nothing to leave counts as success. After a refusal fullScreen_ stays set, so a later
        // call tries again.
        if (!window_ || !fullScreen_) return true;
        if (SDL_SetWindowFullscreen(window_, 0) != 0) return false;
        fullScreen_ = false;
        return true;
    }

    bool BeginPresent() override {
        if (!window_ || !IsAvailable()) return false;
        if (!renderer_) {
            // A window has one renderer at most, so an existing one is borrowed and only a created
            // one is destroyed here. Until this has succeeded once, CopyPixels and EndPresent do
            // nothing and SetOverlay keeps nothing.
            renderer_ = SDL_GetRenderer(window_);
            if (!renderer_) {
                renderer_ = CreateWindowRenderer(window_);
                ownRenderer_ = renderer_ != nullptr;
            }
        }
        copied_ = false;
        return renderer_ != nullptr;
    }

    void CopyPixels(const TPixelView& pixels, const TDisplayRect& sourceRect,
                    const TDisplayRect& destRect) override {
        if (!renderer_ || !pixels.top || !EnsureTexture(pixels)) return;
        // Clipped to the picture, as both the texture lock and the row copies must stay inside it.
        const int left = std::max(sourceRect.left, 0), top = std::max(sourceRect.top, 0);
        const int right = std::min(sourceRect.right, pixels.width),
                  bottom = std::min(sourceRect.bottom, pixels.height);
        if (left >= right || top >= bottom) return;
        const SDL_Rect area{left, top, right - left, bottom - top};
        void* target = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, &area, &target, &pitch) != 0) return;
        const size_t bytesPerPixel = pixels.bitCount == 32 ? 4 : 2;
        // The locked memory begins at the area's corner, so target rows count from 0 while source
        // rows count from the image's top. The signed product lets a negative pitch walk a
        // bottom-up image.
        for (int y = top; y < bottom; ++y)
            std::memcpy(static_cast<uint8_t*>(target) + static_cast<ptrdiff_t>(y - top) * pitch,
                        pixels.top + static_cast<ptrdiff_t>(y) * pixels.pitch + left * bytesPerPixel,
                        (right - left) * bytesPerPixel);
        SDL_UnlockTexture(texture_);
        // The scale uses the rectangles as given, not clipped; the test above makes the divisors
        // positive. A source 320 wide shown 640 wide gives 2, and EndPresent then draws a 640-wide
        // texture 1280 wide.
        scaleX_ = static_cast<double>(destRect.right - destRect.left) / (sourceRect.right - sourceRect.left);
        scaleY_ = static_cast<double>(destRect.bottom - destRect.top) / (sourceRect.bottom - sourceRect.top);
        copied_ = true;
    }

    void EndPresent() override {
        // The texture keeps the whole frame, so the window shows all of it at the latest scale, and
        // the overlays over it.
        if (!renderer_ || (!copied_ && !overlaysChanged_)) return;
        // What the renderer holds after a present cannot be relied on, so each frame is built
        // anew: black, the picture from the window's corner, then the overlays in rising id order,
        // a higher id covering a lower one.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        if (texture_) {
            const SDL_Rect dest{0, 0, static_cast<int>(std::lround(textureWidth_ * scaleX_)),
                                static_cast<int>(std::lround(textureHeight_ * scaleY_))};
            SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
        }
        for (const auto& [id, overlay] : overlays_)
            SDL_RenderCopy(renderer_, overlay.texture, nullptr, &overlay.dest);
        SDL_RenderPresent(renderer_);
        copied_ = false;
        overlaysChanged_ = false;
    }

    void SetOverlay(uint64_t id, const TPixelView& pixels, const TDisplayRect& sourceRect,
                    const TDisplayRect& destRect) override {
        const int left = std::max(sourceRect.left, 0), top = std::max(sourceRect.top, 0);
        const int right = std::min(sourceRect.right, pixels.width),
                  bottom = std::min(sourceRect.bottom, pixels.height);
        // A picture that cannot be shown removes the id, so that no older picture stays under it.
        if (!renderer_ || !pixels.top || pixels.bitCount != 32 || left >= right || top >= bottom ||
            destRect.left >= destRect.right || destRect.top >= destRect.bottom) {
            RemoveOverlay(id);
            return;
        }
        // A new id starts with an empty entry. If no texture can be made the entry is erased
        // again, so every entry that remains has a texture, as RemoveOverlay and EndPresent
        // expect.
        TOverlay& overlay = overlays_[id];
        const int width = right - left, height = bottom - top;
        // A texture of the same size is filled again, which spares a movie a new texture for each
        // frame.
        if (!overlay.texture || overlay.width != width || overlay.height != height) {
            if (overlay.texture) SDL_DestroyTexture(overlay.texture);
            overlay.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                                SDL_TEXTUREACCESS_STREAMING, width, height);
            if (!overlay.texture) {
                overlays_.erase(id);
                return;
            }
            SDL_SetTextureScaleMode(overlay.texture, SDL_ScaleModeNearest);
            overlay.width = width;
            overlay.height = height;
        }
        SDL_UpdateTexture(overlay.texture, nullptr,
                          pixels.top + static_cast<ptrdiff_t>(top) * pixels.pitch + left * 4, pixels.pitch);
        overlay.dest = {destRect.left, destRect.top, destRect.right - destRect.left,
                        destRect.bottom - destRect.top};
        overlaysChanged_ = true;
    }

    void RemoveOverlay(uint64_t id) override {
        const auto found = overlays_.find(id);
        if (found == overlays_.end()) return;
        SDL_DestroyTexture(found->second.texture);
        overlays_.erase(found);
        overlaysChanged_ = true;
    }

private:
    int DisplayIndex() const {
        // Without a window, or when SDL cannot tell, display 0 is used.
        const int index = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
        return index < 0 ? 0 : index;
    }

    bool EnsureTexture(const TPixelView& pixels) {
        const Uint32 format = TextureFormat(pixels.bitCount);
        // Kept while size and format stay, because EndPresent relies on what earlier copies left
        // in it. After a failed creation texture_ is null and the next copy tries again.
        if (texture_ && textureWidth_ == pixels.width && textureHeight_ == pixels.height &&
            textureFormat_ == format)
            return true;
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ =
            SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, pixels.width, pixels.height);
        if (!texture_) return false;
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
        textureWidth_ = pixels.width;
        textureHeight_ = pixels.height;
        textureFormat_ = format;
        return true;
    }

    SDL_Window* window_;
    bool tried_ = false;
    bool initialised_ = false;
    bool open_ = false;
    bool fullScreen_ = false;
    SDL_Renderer* renderer_ = nullptr;
    bool ownRenderer_ = false;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    Uint32 textureFormat_ = 0;
    double scaleX_ = 1;
    double scaleY_ = 1;
    bool copied_ = false;
    struct TOverlay {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        SDL_Rect dest{};
    };
    std::map<uint64_t, TOverlay> overlays_;
    bool overlaysChanged_ = false;
};

}  // namespace

// A 32-bit pixel with 24 bits of colour counts 32, as the desktop's depth is read: the modes would
// otherwise never match the preferred depth. A 16-bit pixel counts 16 whatever its colour bits, as the
// system tells it: a 5-5-5 desktop would otherwise keep no full-screen mode (the masks still tell 5-5-5).
int32_t DisplayBitsOfFormat(uint32_t sdlFormat) {
    int bits = 0;
    Uint32 r = 0, g = 0, b = 0, a = 0;
    if (!SDL_PixelFormatEnumToMasks(sdlFormat, &bits, &r, &g, &b, &a)) return 0;
    // RGB888 gives 32 and RGB24 gives 24, while RGB555 has 15 bits in two bytes and gives 16.
    return SDL_BYTESPERPIXEL(sdlFormat) == 2 ? 16 : bits;
}

// Creation calls nothing in SDL; the video subsystem starts at the first call that needs it.
std::unique_ptr<IDisplay> CreateSdlDisplay(SDL_Window* window) {
    return std::make_unique<TSdlDisplay>(window);
}

}  // namespace kavo::platform
