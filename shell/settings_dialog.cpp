/*
 * Lets the user pick the project's display mode and keeps the choice as an integer in the user's
 * registry. RunSettingsDialog registers the file sources, and FormCreate then reads the project
 * header for the title and key, and the registry for the stored choice. ShowModal waits for
 * events; HandleEvent changes the selection, and End records whether the user confirmed.
 * FormDestroy writes the choice only after a confirmed end. Paint draws into a bitmap that Present
 * copies to the window, and drawing and hit tests share the same rectangles.
 */
#include "shell/settings_dialog.h"

#include <cstdio>
#include <exception>

#include "engine/page.h"
#include "engine/project.h"
#include "files/error.h"
#include "files/stream.h"
#include "files/vr_file_manager.h"
#include "graphics/font_pixel_manager.h"
#include "graphics/surface_lock.h"
#include "platform/executable_path.h"
#include "platform/key_table.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "script/run_state.h"
#include "script/script_messages.h"
#include "shell/file_sources.h"

namespace kavo {
namespace {

constexpr std::string_view kStretchValue = "Stretch";
// UTF-8 here, CP932 on screen.
constexpr const char* kModeLabel = "表示モード(M)：";
// The stored integer is the index into this list, so a new order would change the meaning of
// choices already saved.
constexpr const char* kModes[TScrnSaveSetupDlg::kModeCount] = {"標準", "拡大描画", "画面モード切替"};
constexpr const char* kCancelLabel = "キャンセル";
constexpr const char* kReadError = "読み込みエラー";
constexpr const char* kDefaultCaption = "設定";

// The dialog's colours (0x00BBGGRR).
constexpr int32_t kFace = 0xF0F0F0;
constexpr int32_t kShadow = 0xA0A0A0;
constexpr int32_t kText = 0x000000;
constexpr int32_t kListBack = 0xFFFFFF;
// Blue D7, green 78, red 00: a strong blue behind the selected row.
constexpr int32_t kSelection = 0xD77800;
constexpr int32_t kSelectedText = 0xFFFFFF;

constexpr int32_t kListLeft = 20, kListTop = 40, kListRight = 280, kRowHeight = 20;
constexpr int32_t kButtonTop = 122, kButtonBottom = 148;

// Right and bottom are excluded, so rows that touch share no pixel: y = 62 belongs to row 1, not
// to row 0.
bool Inside(const TRect& r, int32_t x, int32_t y) {
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

}  // namespace

TRect TScrnSaveSetupDlg::ItemRect(int index) {
    // Row 0 covers y 42 to 62 and row 1 62 to 82; the inset of 2 keeps the highlight off the
    // list's border.
    const int32_t top = kListTop + 2 + index * kRowHeight;
    return {kListLeft + 2, top, kListRight - 2, top + kRowHeight};
}

TRect TScrnSaveSetupDlg::OkRect() {
    return {118, kButtonTop, 198, kButtonBottom};
}

TRect TScrnSaveSetupDlg::CancelRect() {
    // Same size as OK, 80 by 26, with a gap of 8 between them; as the two never overlap, one
    // release cannot hit both.
    return {206, kButtonTop, 286, kButtonBottom};
}

void TScrnSaveSetupDlg::FormCreate() {
    TMemoryStream stream;
    TVrFileManager* files = VrFileManager();
    // Without a file manager or a project file the stream stays empty, and the test below reports
    // it just like an empty file.
    if (files != nullptr && files->HasFile(TProject::kProjectFile))
        files->LoadFile(stream, TProject::kProjectFile, kMaxScriptFileSize);
    if (stream.GetSize() == 0) throw EKavoError(platform::Utf8ToCp932(kReadError));
    TProjectSetting setting;
    setting.LoadHeader(stream);
    caption_ = setting.title;
    std::string key = setting.registryKey;
    // One leading separator is dropped: "\Foo\Bar" gives "Software\Foo\Bar". A key of only a
    // separator becomes empty and counts as no key.
    if (!key.empty() && (key.front() == '\\' || key.front() == '/')) key.erase(0, 1);
    key_ = key.empty() ? std::string() : "Software\\" + key;
    selected_ = -1;
    // Without a key the dialog still opens, with nothing selected, and FormDestroy saves nothing.
    if (key_.empty()) return;
    // A value never stored counts as 0, the first mode.
    const int32_t stored = registry_.ReadInteger(key_, kStretchValue).value_or(0);
    // A value no choice stands for selects none.
    if (stored >= 0 && stored < kModeCount) selected_ = stored;
}

bool TScrnSaveSetupDlg::FormDestroy() {
    // The write is the last operand, so it runs only for a confirmed choice with a key. True means
    // that nothing had to be saved or that the write worked.
    if (!confirmed_ || key_.empty() || registry_.WriteInteger(key_, kStretchValue, selected_)) return true;
    // A choice the user confirmed and that was not kept is never passed over in silence.
    platform::CurrentMessageBox().Show(
        ScriptMessage(ScriptText::CannotWriteFile, platform::Utf8ToCp932(registry_.File())),
        caption_.empty() ? platform::Utf8ToCp932(kDefaultCaption) : caption_, platform::MessageButtons::Ok,
        platform::MessageIcon::Error);
    return false;
}

void TScrnSaveSetupDlg::End(bool confirmed) {
    // Only records the result; the loop in ShowModal sees ended_ and stops.
    confirmed_ = confirmed;
    ended_ = true;
}

bool TScrnSaveSetupDlg::HandleEvent(const platform::TWindowEvent& event) {
    using platform::WindowEventKind;
    switch (event.kind) {
        case WindowEventKind::KeyDown:
            switch (event.key) {
                case platform::VK_UP:
                    // From no selection (-1) or the first row this gives row 0; the selection does
                    // not wrap round.
                    selected_ = selected_ <= 0 ? 0 : selected_ - 1;
                    break;
                case platform::VK_DOWN:
                    // From no selection this starts at row 0, and it stops at the last row.
                    selected_ = selected_ < 0 ? 0 : std::min(selected_ + 1, kModeCount - 1);
                    break;
                case platform::VK_HOME:
                    selected_ = 0;
                    break;
                case platform::VK_END:
                    selected_ = kModeCount - 1;
                    break;
                case platform::VK_RETURN:
                    End(true);
                    break;
                case platform::VK_ESCAPE:
                    End(false);
                    break;
                default:
                    break;
            }
            break;
        case WindowEventKind::ButtonDown:
            if (event.button != platform::MouseButton::Left) break;
            for (int i = 0; i < kModeCount; ++i)
                if (Inside(ItemRect(i), event.x, event.y)) selected_ = i;
            break;
        case WindowEventKind::ButtonUp:
            if (event.button != platform::MouseButton::Left) break;
            // The buttons act on release, judged by where the pointer is then, so a press can be
            // taken back by sliding off the button.
            if (Inside(OkRect(), event.x, event.y)) End(true);
            if (Inside(CancelRect(), event.x, event.y)) End(false);
            break;
        case WindowEventKind::CloseRequest:
            // Closing the window counts as Cancel: nothing is saved.
            End(false);
            break;
        default:
            break;
    }
    return !ended_;
}

void TScrnSaveSetupDlg::Paint() {
    if (picture_.GetWidth() != kWidth || picture_.GetHeight() != kHeight) picture_.SetSize(kWidth, kHeight, 32);
    TDIBX& p = picture_;
    p.Clear(static_cast<uint32_t>(p.ColorToPixel(kFace)));
    // The frame, the list and the buttons (OK, the default, with a heavier border).
    p.FrameRect({8, 8, kWidth - 8, 112}, 1, static_cast<uint32_t>(p.ColorToPixel(kShadow)));
    // With three modes the bottom is 40 + 4 + 60 = 104, inside the outer frame that ends at 112.
    const TRect list{kListLeft, kListTop, kListRight, kListTop + 4 + kModeCount * kRowHeight};
    p.FillRect(list, static_cast<uint32_t>(p.ColorToPixel(kListBack)));
    p.FrameRect(list, 1, static_cast<uint32_t>(p.ColorToPixel(kShadow)));
    // Drawn before the texts, so that the selected row's label lies on top of the highlight.
    if (selected_ >= 0) p.FillRect(ItemRect(selected_), static_cast<uint32_t>(p.ColorToPixel(kSelection)));
    p.FrameRect(OkRect(), 2, static_cast<uint32_t>(p.ColorToPixel(kText)));
    p.FrameRect(CancelRect(), 1, static_cast<uint32_t>(p.ColorToPixel(kShadow)));

    // Built once and kept. The order fixes the indexes used below: 0 the heading, then the modes,
    // then OK and Cancel.
    if (!labels_) {
        labels_ = std::make_unique<TQrLabelList>();
        labels_->Face = PGothicFace();
        labels_->SetFontSize(12);
        labels_->AddItem().SetText(platform::Utf8ToCp932(kModeLabel));
        for (const char* mode : kModes)
            labels_->AddItem().SetText(platform::Utf8ToCp932(mode));
        labels_->AddItem().SetText("OK");
        labels_->AddItem().SetText(platform::Utf8ToCp932(kCancelLabel));
    }
    // A face without metrics leaves the texts out; the dialog still works.
    try {
        labels_->Target = &p;
        auto draw = [&](int index, int32_t colour, int32_t x, int32_t y) {
            // The colour belongs to the whole list, not to one line, so it is set anew before each
            // line is rendered.
            labels_->Colour = colour;
            labels_->Invalidate();
            labels_->Measure();
            TQrLabelDIB& line = *labels_->GetItem(index);
            line.Render();
            line.DrawTo(x, y);
        };
        auto centred = [&](int index, const TRect& r) {
            // The line's size is needed before its place can be worked out, so it is measured here
            // as well as in draw.
            labels_->Measure();
            const TQrLabelDIB& line = *labels_->GetItem(index);
            // Half of the spare room goes on each side: a text 20 wide on OK starts at 118 + (80 -
            // 20) / 2 = 148.
            draw(index, kText, r.Left + (r.Right - r.Left - line.GetWidth()) / 2,
                 r.Top + (r.Bottom - r.Top - line.GetHeight()) / 2);
        };
        draw(0, kText, kListLeft, 20);
        for (int i = 0; i < kModeCount; ++i) {
            const TRect r = ItemRect(i);
            draw(1 + i, i == selected_ ? kSelectedText : kText, r.Left + 4, r.Top + 3);
        }
        centred(1 + kModeCount, OkRect());
        centred(2 + kModeCount, CancelRect());
    } catch (const std::exception&) {
    }
}

void TScrnSaveSetupDlg::Present(platform::IDisplay& display) {
    Paint();
    TSurfaceLock lock(picture_, 0, 0);
    // The lock is tested first, so a present is begun only when there are pixels to copy, and each
    // one begun reaches EndPresent.
    if (!lock || !display.BeginPresent()) return;
    const platform::TPixelView pixels{lock.Row(0), lock.Pitch(), kWidth, kHeight, picture_.GetBitCount()};
    // Source and target are the same rectangle, so the picture is copied without scaling.
    const platform::TDisplayRect all{0, 0, kWidth, kHeight};
    display.CopyPixels(pixels, all, all);
    display.EndPresent();
}

bool TScrnSaveSetupDlg::ShowModal(platform::IWindow& window, platform::IDisplay* display) {
    window.SetTitle(platform::Cp932ToUtf8(caption_.empty() ? platform::Utf8ToCp932(kDefaultCaption) : caption_));
    // Both results are reset, so an earlier showing cannot end this one or confirm it.
    ended_ = false;
    confirmed_ = false;
    if (display != nullptr) Present(*display);
    platform::TWindowEvent event;
    while (!ended_) {
        // A termination signal ends the dialog as Cancel does.
        if (TerminateFlag) End(false);
        // The wait is limited to 250 ms so that the loop comes back to look at TerminateFlag even
        // when no event arrives.
        if (ended_ || !window.WaitEvent(250, event)) continue;
        HandleEvent(event);
        // Repainted after each event, whatever its kind, which also covers a changed selection.
        if (display != nullptr && !ended_) Present(*display);
    }
    return confirmed_;
}

int RunSettingsDialog(const std::optional<std::string>& secondArgument, const std::string& executablePath) {
    // Must come before FormCreate, which looks for the project file through these sources. The
    // file manager must already exist, as it is used here without a test.
    RegisterSettingsFileSources(*VrFileManager(), secondArgument, executablePath);
    platform::TRegistry registry = platform::TRegistry::User();
    TScrnSaveSetupDlg dialog(registry);
    // Called before the window is made: the title comes from the project, and a read error leaves
    // here with no window opened.
    dialog.FormCreate();
    platform::TWindowOptions options;
    options.kind = platform::WindowKind::Dialog;
    options.width = TScrnSaveSetupDlg::kWidth;
    options.height = TScrnSaveSetupDlg::kHeight;
    options.title = platform::Cp932ToUtf8(dialog.Caption());
    std::string error;
    const std::unique_ptr<platform::IWindow> window = platform::CreateSdlWindow(options, error);
    if (!window) {
        std::fprintf(stderr, "KavoPlayerSS: the settings dialog cannot be shown: %s\n", error.c_str());
        return 1;
    }
    // Declared after the window, so it is destroyed before the window it draws on.
    const std::unique_ptr<platform::IDisplay> display = platform::CreateSdlDisplay(window->NativeWindow());
    dialog.ShowModal(*window, display.get());
    // Cancel also ends with 0; at this point 1 means that a confirmed choice could not be written.
    return dialog.FormDestroy() ? 0 : 1;
}

}  // namespace kavo
