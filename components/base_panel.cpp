/*
 * Connects the window layer with the scene and the text boxes, and makes and frees the globals
 * they share. CreateGlobals has to run before WMPaint has a picture to copy, and KavoFinalize
 * takes the globals apart in an order set by what depends on what. Keys and text from the window
 * go to the box FocusedTextBox returns, while ListOverlays hands out the pictures of the visible
 * boxes. Focus and caret changes reach the window layer through SyncTextInput, which reports them
 * only when they differ from the last report.
 */
#include "components/base_panel.h"

#include <memory>

#include "components/clip_manager.h"
#include "components/film_manager.h"
#include "components/fire_palette.h"
#include "components/history_formats.h"
#include "components/kavo_base_list.h"
#include "components/kavo_read_list.h"
#include "components/scene_wipe.h"
#include "components/text_box.h"
#include "files/trace_hook.h"
#include "graphics/custom_wipe.h"
#include "graphics/dibx.h"
#include "graphics/screen_manager.h"
#include "graphics/surface_lock.h"
#include "graphics/vesk_collection.h"
#include "platform/display.h"
#include "platform/text_encoding.h"
#include "script/scene_link.h"

namespace kavo {
namespace {

// 5-6-5 to 5-5-5: red and the upper five bits of green move down one bit, blue stays.
constexpr uint16_t To555(uint16_t v) {
    // The shift by 6 drops blue and green's lowest bit, and the shift back by 5 leaves green in
    // bits 5 to 9 and red in bits 10 to 14. Pure red 0xF800 becomes 0x7C00 and pure green 0x07E0
    // becomes 0x03E0.
    return static_cast<uint16_t>((((v >> 6) << 5) & 0x7FFF) | (v & 0x1F));
}

// The global keeps pointing at the object while its destructor runs, so code called from there can
// still reach it; it is cleared only afterwards. With a null global the delete does nothing.
template <typename T>
void FreeGlobal(std::string_view label, T*& global) {
    TraceHook(label, 0);
    T* object = global;
    delete object;
    global = nullptr;
}

}  // namespace

void TBasePanel::CreateGlobals() {
    DrawingPanel = this;
    if (!Bases) {
        Bases = new TKavoBaseList(nullptr);
        SceneLink = &Bases->Link();
    }
    if (!TextRead) TextRead = new TKavoReadList();
    if (!HistoryFormatMan) HistoryFormatMan = new TKavoHistoryFormatManager();
    if (!VeskCollection) VeskCollection = new TVeskCollection();
    if (!ClipMan) ClipMan = new TClipManager();
    if (!WipeFactory) WipeFactory = CreateWipe;
    if (!MotionFilmFactory) MotionFilmFactory = MakeControlFilm;
    // These two run on every call, without a guard: the surfaces are replaced and the tables
    // refilled for the depth of the moment.
    CreatePatternSurfaces();
    KavoInitColor();
}

void TBasePanel::SetClientSize(int32_t width, int32_t height) {
    clientWidth_ = width;
    clientHeight_ = height;
}

void TBasePanel::SetCursor(int cursor) {
    cursor_ = cursor;
    if (services_.showCursor) services_.showCursor(cursor);
}

void TBasePanel::LoadCursor(const std::string& diskFile) {
    if (services_.loadCursor) services_.loadCursor(diskFile);
}

bool TBasePanel::GetCursorPos(TPoint& point) const {
    return services_.cursorPos && services_.cursorPos(point);
}

TBasePanel::~TBasePanel() {
    // Comparing with the current manager keeps the panel from calling through a pointer to one
    // that has since been replaced or cleared.
    if (overlaysOn_ && overlaysOn_ == ScreenManager) overlaysOn_->RemoveOverlaySource(*this);
}

void TBasePanel::AttachOverlays() {
    if (overlaysOn_ == ScreenManager) return;
    overlaysOn_ = ScreenManager;
    if (overlaysOn_) overlaysOn_->AddOverlaySource(*this);
}

void TBasePanel::AddTextBox(TTextBox& box) {
    textBoxes_.emplace_back(&box, nextTextBoxId_++);
    box.clipboardGet = [this] {
        return services_.clipboardText ? platform::Utf8ToCp932Dropping(services_.clipboardText()) : std::string();
    };
    box.clipboardSet = [this](const std::string& text) {
        if (services_.setClipboardText) services_.setClipboardText(platform::Cp932ToUtf8(text));
    };
    AttachOverlays();
}

void TBasePanel::RemoveTextBox(TTextBox& box) {
    if (textFocus_ == &box) FocusTextBox(nullptr);
    std::erase_if(textBoxes_, [&box](const auto& entry) { return entry.first == &box; });
    if (textBoxes_.empty() && overlaysOn_) {
        if (overlaysOn_ == ScreenManager) overlaysOn_->RemoveOverlaySource(*this);
        overlaysOn_ = nullptr;
    }
    SyncTextInput();
}

void TBasePanel::FocusTextBox(TTextBox* box) {
    if (box && (!box->GetVisible() || !box->GetEnabled())) return;
    if (box == textFocus_) return;
    if (textFocus_) textFocus_->SetFocused(false);
    textFocus_ = box;
    if (box) {
        box->SetFocused(true);
        box->Owner().BoxEntered();
    }
    SyncTextInput();
}

TTextBox* TBasePanel::FocusedTextBox() const {
    // Hiding or disabling a box does not clear textFocus_, so the box has the focus again once it
    // is shown and enabled.
    return textFocus_ && textFocus_->GetVisible() && textFocus_->GetEnabled() ? textFocus_ : nullptr;
}

bool TBasePanel::TextKeyDown(uint8_t key, bool shift, bool ctrl) {
    TTextBox* box = FocusedTextBox();
    if (!box) return false;
    // The owner's handler text is queued first, so it sees the text before the key.
    box->Owner().BoxKeyDown(key);
    // The owner may have moved the focus, hidden the box or removed it, so the pointer is compared
    // before it is used. The key counts as taken either way.
    if (FocusedTextBox() == box) box->KeyDown(key, shift, ctrl);
    return true;
}

void TBasePanel::TextInput(std::string_view utf8) {
    if (TTextBox* box = FocusedTextBox()) {
        box->Compose({});
        box->Type(platform::Utf8ToCp932Dropping(utf8));
    }
}

void TBasePanel::TextComposition(std::string_view utf8) {
    if (TTextBox* box = FocusedTextBox()) box->Compose(platform::Utf8ToCp932Dropping(utf8));
}

void TBasePanel::SyncTextInput() {
    TTextBox* box = FocusedTextBox();
    const TRect caret = box ? box->CaretRect() : TRect{};
    // ListOverlays comes here each time, so the service is called only when text input goes on or
    // off or the caret rectangle changes.
    if (static_cast<bool>(box) == textInputOn_ && caret == textInputCaret_) return;
    textInputOn_ = box != nullptr;
    textInputCaret_ = caret;
    if (services_.textInput) services_.textInput(textInputOn_, caret);
}

void TBasePanel::ListOverlays(std::vector<TScreenOverlay>& overlays) {
    for (const auto& [box, id] : textBoxes_) {
        if (!box->GetVisible()) continue;
        TDIBX& picture = box->Picture();
        if (picture.IsEmpty()) continue;
        TSurfaceLock lock(picture, 0, 0);
        if (!lock) continue;
        TScreenOverlay overlay;
        overlay.id = id;
        overlay.version = box->GetVersion();
        overlay.pixels = {lock.Row(0), lock.Pitch(), picture.GetWidth(), picture.GetHeight(), 32};
        overlay.source = picture.GetBoundsRect();
        overlay.dest = box->GetBounds();
        overlays.push_back(overlay);
    }
    // A box can be hidden or its caret moved without a call to the panel, so this is where such
    // changes are noticed.
    SyncTextInput();
}

void TBasePanel::WMPaint() {
    if (!Bases || !ScreenManager) return;
    TCustomDIBX* image = Bases->GetImage();
    // BeginPresent stands last so that it is called only when there is a picture to copy; once it
    // succeeds, EndPresent is owed.
    if (display_ && image && !image->IsEmpty() && display_->BeginPresent()) {
        // The display is given back however the copy ends.
        struct TPresent {
            platform::IDisplay& display;
            ~TPresent() { display.EndPresent(); }
        } present{*display_};
        // Declared after present, the lock is destroyed before it, so the image is unlocked before
        // EndPresent runs.
        TSurfaceLock lock(*image, 0, 0);
        if (lock) {
            const platform::TPixelView pixels{lock.Row(0), lock.Pitch(), image->GetWidth(),
                                              image->GetHeight(), image->GetBitCount()};
            display_->CopyPixels(pixels, {0, 0, image->GetWidth(), image->GetHeight()},
                                 {0, 0, clientWidth_, clientHeight_});
        }
    }
    if (services_.videoRepaint) services_.videoRepaint();
}

void KavoInitColor() {
    const int32_t depth = ScreenDepth();
    // The work table is filled from FirePalette16, which stays as it is, so a second call after a
    // depth change does not convert twice.
    for (size_t i = 0; i < FirePalette16.size(); ++i)
        FirePalette16Work[i] = depth == 15 ? To555(FirePalette16[i]) : FirePalette16[i];
    FillGreyRamps(depth);
}

void CreatePatternSurfaces() {
    // Both patterns are finished in local owners before a global changes, so an exception while
    // drawing leaves the old surfaces in place.
    auto selection = std::make_unique<TDIBX>();
    selection->SetSize(2, 2, 32);
    selection->Clear(0);
    const uint32_t white = static_cast<uint32_t>(selection->ColorToPixel(0xFFFFFF));
    selection->SetPixel(0, 0, white);
    selection->SetPixel(1, 1, white);

    // Both surfaces have one format, so the selection pattern's values serve for both.
    auto checker = std::make_unique<TDIBX>();
    checker->SetSize(32, 32, 32);
    checker->FillRect(checker->GetBoundsRect(), static_cast<uint32_t>(selection->ColorToPixel(0x808080)));
    const uint32_t silver = static_cast<uint32_t>(selection->ColorToPixel(0xC0C0C0));
    checker->FillRect(Bounds(0, 0, 16, 16), silver);
    checker->FillRect(Bounds(16, 16, 16, 16), silver);

    delete SelRectDIB;
    SelRectDIB = selection.release();
    delete TransBGDIB;
    TransBGDIB = checker.release();
}

void KavoFinalize() {
    // The scene goes while the image cache still exists: its components release their images into it.
    FreeGlobal("TextRead.Free", TextRead);
    FreeGlobal("HistFormatMan.Free", HistoryFormatMan);
    // The address has to be compared while the scene exists, and a link that points elsewhere is
    // left alone.
    if (Bases && SceneLink == &Bases->Link()) SceneLink = nullptr;
    FreeGlobal("Bases.Free", Bases);
    FreeGlobal("SelRectDIB.Free", SelRectDIB);
    FreeGlobal("TransBGDIB.Free", TransBGDIB);
    FreeGlobal("VeskMan.Free", VeskCollection);
    FreeGlobal("ClipMan.Free", ClipMan);
    WipeFactory = nullptr;
    MotionFilmFactory = nullptr;
    DrawingPanel = nullptr;
}

}  // namespace kavo
