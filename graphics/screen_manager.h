#pragma once
// TScreenManager: between the scene's drawing and the display. It lists the display modes that can
// show the project's screen, owns the screen surface the active screen draws into, switches between
// window and full screen, and after every tick copies what changed into the window. The display
// itself is reached only through platform::IDisplay.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "graphics/geometry.h"
#include "platform/display.h"

namespace kavo {

class TClipList;
class TCustomDIBX;
class TDIBX;

struct DisplayModeRecord {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitsPerPixel = 0;
    int32_t RefreshRate = 0;  // 0 = the display's default
    friend bool operator==(const DisplayModeRecord&, const DisplayModeRecord&) = default;
};

// What presenting reads of the scene; the global scene answers it.
class IPresentScene {
public:
    virtual ~IPresentScene() = default;
    // The screen surface, or nullptr.
    virtual TCustomDIBX* GetImage() = 0;
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    // Display zoom percentage, 100 = one to one.
    virtual int32_t GetZoom() = 0;
    virtual int32_t GetActiveIndex() = 0;
    // The whole-screen present rectangle: set while a transition runs, else empty.
    virtual TRect GetPresentRect() = 0;
    // Dirty rectangles of screen 0 or 1.
    virtual TClipList& GetDirtyList(int screen) = 0;
};

// A picture laid over the panel after the screen surface: a movie shown as an overlay, a text box.
struct TScreenOverlay {
    // Stands for the overlay while it exists, unique within its source.
    uint64_t id = 0;
    // Changes whenever the picture changes.
    uint32_t version = 0;
    // 32-bit pixels, valid until the present that asked for them returns.
    platform::TPixelView pixels;
    // The part of the picture shown, in its pixels, and where it goes, in panel pixels.
    TRect source;
    TRect dest;
};

// Whoever keeps overlays; asked at every present.
class IOverlaySource {
public:
    virtual ~IOverlaySource() = default;
    // Appends the overlays to show now.
    virtual void ListOverlays(std::vector<TScreenOverlay>& overlays) = 0;
};

class TScreenManager {
public:
    // Lists the display's modes (unless in the preview) and makes the window's screen surface. The
    // display is not owned and must outlive the manager. Raises EKavoError "DirectDrawを初期化できません"
    // when the display exists but cannot be opened.
    TScreenManager(platform::IDisplay& display, int32_t screenWidth, int32_t screenHeight,
                   int32_t preferredWidth, int32_t preferredHeight, bool preview);
    ~TScreenManager();
    TScreenManager(const TScreenManager&) = delete;
    TScreenManager& operator=(const TScreenManager&) = delete;

    // Read by the rest of the player; the system variable writes SelectedModeIndex.
    int32_t ScreenBitCount = 0;
    uint8_t UseMemorySurfaces = 0;
    uint8_t IsFullScreen = 0;
    int32_t SelectedModeIndex = -1;

    // -2 no surfaces, -1 window, 0 or more full screen in that mode.
    int32_t ModeIndex() const { return modeIndex_; }
    // nullptr when none could be made; replaced by every rebuild.
    TCustomDIBX* ScreenSurface() const;
    int32_t ScreenWidth() const { return screenWidth_; }
    int32_t ScreenHeight() const { return screenHeight_; }
    int32_t DisplayBitCount() const { return displayBitCount_; }
    int32_t PreferredWidth() const { return preferredWidth_; }
    int32_t PreferredHeight() const { return preferredHeight_; }
    int32_t PreferredBitCount() const { return preferredBitCount_; }

    void AddMode(int32_t width, int32_t height, int32_t bits, int32_t refresh);
    int GetModeCount() const { return static_cast<int>(modes_.size()); }
    // False, and the record unchanged, outside the list.
    bool GetMode(int index, DisplayModeRecord& record) const;

    // Switches between no surfaces, the window and a full-screen mode. A failed switch to full
    // screen, or a mode outside the list, lands in the window.
    void SetModeIndex(int32_t index);
    void RebuildSurfaces();
    // The window's drawing context is taken once per present and given back after it.
    bool GetDC();
    void ReleaseDC();
    // Copies the frame into the window; nothing without a scene or a screen surface. Then hands the
    // display the overlays of every source that changed, and presents again the parts of the screen
    // surface that an overlay left.
    void Present(IPresentScene* scene);
    void FreeSurfaces();

    // A source stays registered until removed; it must outlive the manager or be removed first.
    void AddOverlaySource(IOverlaySource& source);
    void RemoveOverlaySource(IOverlaySource& source);

private:
    friend int EnumDisplayModesCallback(const platform::TDisplayMode& mode, TScreenManager& manager);
    void MakeScreenSurface(int32_t bits);

    struct TShownOverlay {
        uint64_t id = 0;  // the display's: the source's slot and the overlay's own id
        uint32_t version = 0;
        TRect source;
        TRect dest;
    };
    void PresentOverlays(const std::function<void(const TRect&)>& copy, int32_t zoom);
    void DropOverlays();

    platform::IDisplay& display_;
    std::vector<std::pair<IOverlaySource*, uint32_t>> overlaySources_;
    uint32_t nextOverlaySlot_ = 1;
    std::vector<TShownOverlay> shownOverlays_;
    std::vector<TScreenOverlay> overlayScratch_;
    bool preview_;
    int32_t modeIndex_ = -2;
    std::vector<DisplayModeRecord> modes_;
    int32_t screenWidth_;
    int32_t screenHeight_;
    bool dcHeld_ = false;
    std::unique_ptr<TDIBX> screenSurface_;
    int32_t displayBitCount_ = 0;
    int32_t preferredWidth_;
    int32_t preferredHeight_;
    int32_t preferredBitCount_ = 24;
};

// Keeps a mode large enough for the screen and of at least 16 bits, and moves the selection to it
// when it suits the preferred size, depth and refresh rate better. Always 1 (go on).
int EnumDisplayModesCallback(const platform::TDisplayMode& mode, TScreenManager& manager);

// The one screen manager, made at media start-up when the project's screen has a size.
inline TScreenManager* ScreenManager = nullptr;
// The bit count at which surfaces are made: the screen's, 32 without a screen manager.
int32_t ScreenDepth();

}  // namespace kavo
