#pragma once
// TKavoMes, the message box: rich text shown page by page and revealed character by character. The box
// owns one document of the text engine and its laid-out pages, feeds the document its settings, drives
// the reveal of the shown page once per frame, turns what the reveal reports into script events, records
// the pages shown into the already-read marks and the message history, and routes the mouse to the links
// of the text.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "components/kavo_control.h"
#include "components/kavo_new_mes_data.h"
#include "graphics/qr_word.h"
#include "graphics/wd_page_reveal.h"
#include "graphics/wd_render.h"

namespace kavo {

class TKavoMes : public TKavoControl {
public:
    // Where the text came from (SourceKind).
    static constexpr uint8_t kFromScript = 0;
    static constexpr uint8_t kFromRecordingCommand = 1;
    static constexpr uint8_t kFromHistory = 2;

    explicit TKavoMes(TKavoScene* owner);
    ~TKavoMes() override;

    uint8_t GetCompoType() const override { return LT_MES; }

    // Size: the control's and the document's; the text is not laid out again.
    void SetWidth(int32_t value) override;
    void SetHeight(int32_t value) override;
    std::string GetFontName() const override { return document_.face; }
    void SetFontName(std::string_view value) override;
    int32_t GetFontHeight() const override { return document_.fontSize; }
    void SetFontHeight(int32_t value) override;
    int32_t GetLineSpace() const override { return document_.lineSpacing; }
    void SetLineSpace(int32_t value) override;
    int32_t GetFontBorder() const override { return document_.borderWidth; }
    void SetFontBorder(int32_t value) override;
    int32_t GetFontShadow() const override { return document_.shadowOffset; }
    void SetFontShadow(int32_t value) override;
    int32_t GetFontColor() const override { return document_.color; }
    void SetFontColor(int32_t value) override;
    int32_t GetFontLinkColor() const override { return document_.linkColor; }
    void SetFontLinkColor(int32_t value) override;
    int32_t GetFontHoverColor() const override { return document_.hoverColor; }
    void SetFontHoverColor(int32_t value) override;
    int32_t GetFontBorderColor() const override { return document_.borderColor; }
    void SetFontBorderColor(int32_t value) override;
    int32_t GetFontShadowColor() const override { return document_.shadowColor; }
    void SetFontShadowColor(int32_t value) override;
    bool GetAntialias() const override { return document_.quality > 0; }
    void SetAntialias(bool value) override;
    int32_t GetAlpha() const override { return document_.opacity; }
    void SetAlpha(int32_t value) override;
    // The fade divisor.
    int32_t GetDelay() const override { return document_.fadeDivisor; }
    void SetDelay(int32_t value) override;
    int32_t GetTextDelay() const override { return textDelay_; }
    void SetTextDelay(int32_t value) override;
    bool GetPaused() const override { return paused_; }
    void SetPaused(bool value) override;
    bool GetTextPaused() const override { return textPaused_; }
    void SetTextPaused(bool value) override;
    int32_t GetIndex() const override { return PageIndex; }
    // Shows another page; nothing for the page shown or an index outside the pages.
    void SetIndex(int32_t value) override;
    int32_t GetCount() const override { return static_cast<int32_t>(pages_.size()); }
    int32_t GetScrollY() const override { return scrollY_; }
    void SetScrollY(int32_t value) override;
    // The shown page's text revealed so far.
    std::string GetText() const override;
    // New tagged text, shown from its first page.
    void SetText(std::string_view value) override;
    TPoint GetCaretPos() const override { return {document_.cursorX, document_.cursorY}; }
    int32_t GetCaretHeight() const override { return document_.cursorHeight; }
    bool GetCaptureLink() const override { return captureLink_; }
    void SetCaptureLink(bool value) override { captureLink_ = value; }
    bool GetPlaying() const override;
    uint8_t GetPlayState() const override;

    std::string GetOnIdle() const override { return onIdle_; }
    void SetOnIdle(std::string_view value) override { onIdle_ = value; }
    std::string GetOnPlaying() const override { return onPlaying_; }
    void SetOnPlaying(std::string_view value) override { onPlaying_ = value; }
    std::string GetOnPlayStart() const override { return onPlayStart_; }
    void SetOnPlayStart(std::string_view value) override { onPlayStart_ = value; }
    std::string GetOnPlayEnd() const override { return onPlayEnd_; }
    void SetOnPlayEnd(std::string_view value) override { onPlayEnd_ = value; }
    std::string GetOnLink() const override { return onLink_; }
    void SetOnLink(std::string_view value) override { onLink_ = value; }
    std::string GetOnNotify() const override { return onNotify_; }
    // The document collects EVENT tags only while a handler is set.
    void SetOnNotify(std::string_view value) override;

    void Draw() override;
    TKavoObject* HitTest(TPoint point, uint32_t mask) override;
    // The frame step: waits for the play-start handler, renders, reveals, raises the events.
    bool Update() override;
    void DoLBtnDown() override;
    void DoMouseMove() override;
    void DoMouseOut(TKavoObject* hit) override;
    void ReleaseSurfaces() override;
    void RecreateSurfaces() override;

    // Builds the pages from MesData (the message command and the history replay call it).
    void BeginText(bool playStart);
    void FirePlayStart();

    TQrWord& Document() { return document_; }
    void SetPageBreak(bool value) { document_.pageBreak = value ? 1 : 0; }
    TWdPage* ShownPage() const;
    TWdPageReveal* ShownReveal() const;

    // Set by the message command and the history replay.
    uint8_t SourceKind = kFromScript;
    int32_t SourceCommand = 0;
    std::string SourcePage;
    bool PackEntries = false;
    int32_t FirstLineOffset = 0;
    // The page shown, -1 for none; SetIndex is the way to show another.
    int32_t PageIndex = 0;
    // Where the text comes from when the script does not set it.
    std::unique_ptr<TKavoNewMesData> MesData;

private:
    // Invalidate, store, render, invalidate; false when the value was there already.
    bool ChangeLook(int32_t& field, int32_t value);
    void Render() { needsRender_ = true; }
    // Paused or TextPaused; the document holds the reveal while either is set.
    void ChangeHold(bool& field, bool value);
    void FreePages();
    // Makes the reveal of every new page.
    void AdoptPages();
    bool Recording() const;
    // The shown page goes to the history and the read marks as pending.
    void RecordPending();
    void CommitHistory();
    // Places the document's box where the control stands.
    void PlaceDocument();
    // The reveal's changed rectangles go to the screen.
    void PassDirtyRects();
    void Notify(const std::string& text);

    TQrWord document_;
    TWdRenderer renderer_{document_};
    std::vector<std::unique_ptr<TWdPage>> pages_;
    std::vector<std::unique_ptr<TWdPageReveal>> reveals_;
    int32_t scrollY_ = 0;
    std::string onPlaying_;
    std::string onPlayStart_;
    std::string onPlayEnd_;
    std::string onLink_;
    std::string onNotify_;
    std::string onIdle_;
    bool paused_ = false;
    bool textPaused_ = false;
    int32_t textDelay_ = 0;
    std::string plainText_;
    int32_t playStartWait_ = 0;
    // The message command the pages were built from; empty page name: none that records.
    std::string builtFromPage_;
    int32_t builtFromCommand_ = 0;
    bool needsRender_ = false;
    bool fullRender_ = false;
    bool captureLink_ = false;
};

}  // namespace kavo
