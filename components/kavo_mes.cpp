/*
 * Shows laid-out text page by page and reveals it gradually. SetText and BeginText replace the
 * pages and their reveals, SetIndex chooses the page, and the look setters write into the shared
 * document and mark it for rendering. Update then does the work in a fixed order: it waits for the
 * play-start event, renders if marked, advances the reveal and fires the playing and play-end
 * events, while Draw only paints the result. pages_ and reveals_ run in parallel, one reveal for
 * each page at the same index. Pages from a recording command are also noted as pending in the
 * history and read marks and committed later.
 */
#include "components/kavo_mes.h"

#include "components/history_formats.h"
#include "components/kavo_read_list.h"
#include "components/kavo_scene.h"
#include "components/kavo_screen.h"
#include "components/text_image_lists.h"
#include "files/array_string.h"
#include "files/text_lines.h"
#include "graphics/custom_dibx.h"
#include "graphics/row_memory.h"

namespace kavo {

namespace {

// Each line of the text becomes one event argument, so a two-line text gives the handler two
// arguments.
TArrayString LinesOf(std::string_view text) {
    TArrayString args;
    for (std::string& line : SplitLines(text))
        args.Add(std::move(line));
    return args;
}

}  // namespace

TKavoMes::TKavoMes(TKavoScene* owner) : TKavoControl(owner), MesData(std::make_unique<TKavoNewMesData>()) {
    InstallTextImageLists();
    // The same level that SetAntialias(true) sets.
    document_.quality = 3;
    document_.pageBreak = 1;
    // The callback captures this; the document is a member, so it does not outlive the box it
    // calls.
    document_.eventCallback = [this](TQrWord&, const std::string& text) { Notify(text); };
}

// The reveals point into the pages, the pages into the document's glyphs.
TKavoMes::~TKavoMes() {
    FreePages();
}

// Null when there are no pages or PageIndex is -1, the state BeginText leaves behind. Callers must
// check.
TWdPage* TKavoMes::ShownPage() const {
    return PageIndex >= 0 && PageIndex < GetCount() ? pages_[static_cast<size_t>(PageIndex)].get() : nullptr;
}

TWdPageReveal* TKavoMes::ShownReveal() const {
    return PageIndex >= 0 && PageIndex < GetCount() ? reveals_[static_cast<size_t>(PageIndex)].get()
                                                    : nullptr;
}

void TKavoMes::FreePages() {
    // Reveals go first because they refer to the pages. The row memory is returned last, after the
    // pages have let go of theirs.
    reveals_.clear();
    pages_.clear();
    TRowMemory::ReturnReleased();
}

void TKavoMes::AdoptPages() {
    // Starts at the first page without a reveal: with 2 reveals and 5 pages it makes those for 2,
    // 3 and 4. Each page is held by its own pointer, so growth of the vector does not move what a
    // reveal refers to.
    for (size_t i = reveals_.size(); i < pages_.size(); ++i)
        reveals_.push_back(std::make_unique<TWdPageReveal>(*pages_[i], renderer_));
}

// The field is a reference into document_. Render only sets a flag, so several changes between two
// updates cost one rendering.
bool TKavoMes::ChangeLook(int32_t& field, int32_t value) {
    if (field == value) return false;
    Invalidate();
    field = value;
    Render();
    Invalidate();
    return true;
}

void TKavoMes::SetWidth(int32_t value) {
    if (value == GetWidth()) return;
    TKavoControl::SetWidth(value);
    document_.width = value;
}

void TKavoMes::SetHeight(int32_t value) {
    if (value == GetHeight()) return;
    TKavoControl::SetHeight(value);
    document_.height = value;
}

void TKavoMes::SetFontName(std::string_view value) {
    document_.face = value;
    // Without a shown page the name is just stored for the next text.
    if (ShownPage() == nullptr) return;
    Render();
    Invalidate();
}

void TKavoMes::SetFontHeight(int32_t value) {
    ChangeLook(document_.fontSize, value);
}

void TKavoMes::SetLineSpace(int32_t value) {
    ChangeLook(document_.lineSpacing, value);
}

void TKavoMes::SetFontBorder(int32_t value) {
    ChangeLook(document_.borderWidth, value);
}

void TKavoMes::SetFontShadow(int32_t value) {
    ChangeLook(document_.shadowOffset, value);
}

// Like ChangeLook, but it invalidates only once, after the store.
#define KAVO_MES_COLOUR_SETTER(word, field)   \
    void TKavoMes::Set##word(int32_t value) { \
        if (document_.field == value) return; \
        document_.field = value;              \
        Render();                             \
        Invalidate();                         \
    }
KAVO_MES_COLOUR_SETTER(FontColor, color)
KAVO_MES_COLOUR_SETTER(FontLinkColor, linkColor)
KAVO_MES_COLOUR_SETTER(FontHoverColor, hoverColor)
KAVO_MES_COLOUR_SETTER(FontBorderColor, borderColor)
KAVO_MES_COLOUR_SETTER(FontShadowColor, shadowColor)
#undef KAVO_MES_COLOUR_SETTER

void TKavoMes::SetAntialias(bool value) {
    // Two levels are written, 3 and 0; the getter counts any level above 0 as on.
    const int32_t level = value ? 3 : 0;
    if (document_.quality == level) return;
    document_.quality = level;
    Render();
    Invalidate();
}

void TKavoMes::SetAlpha(int32_t value) {
    document_.opacity = value;
    // Opacity needs a repaint but no new rendering of the page.
    Invalidate();
}

void TKavoMes::SetDelay(int32_t value) {
    // Negative delays become 0 before they reach the document.
    document_.SetFadeSpeed(value < 0 ? 0 : value);
}

void TKavoMes::SetTextDelay(int32_t value) {
    textDelay_ = value;
    document_.textDelay = value;
}

void TKavoMes::SetPaused(bool value) {
    ChangeHold(paused_, value);
}

void TKavoMes::SetTextPaused(bool value) {
    ChangeHold(textPaused_, value);
}

void TKavoMes::ChangeHold(bool& field, bool value) {
    if (field == value) return;
    field = value;
    // Both flags feed one hold: if Paused and TextPaused are set and one is cleared, the hold
    // stays 1 and the reveal keeps waiting. Only when both are off is the fade of the shown page
    // reset.
    document_.hold = paused_ || textPaused_ ? 1 : 0;
    if (document_.hold == 0)
        if (TWdPageReveal* reveal = ShownReveal()) reveal->ResetFade();
}

void TKavoMes::SetScrollY(int32_t value) {
    if (value == scrollY_) return;
    scrollY_ = value;
    // With no page shown the value is only remembered.
    if (TWdPageReveal* reveal = ShownReveal()) {
        reveal->Page().SetScroll(value);
        reveal->ResetFade();
    }
    Invalidate();
}

void TKavoMes::SetOnNotify(std::string_view value) {
    onNotify_ = value;
    document_.eventsOn = onNotify_.empty() ? 0 : 1;
}

std::string TKavoMes::GetText() const {
    const TWdPageReveal* reveal = ShownReveal();
    return reveal != nullptr ? reveal->GetRevealedText() : std::string();
}

bool TKavoMes::GetPlaying() const {
    const TWdPageReveal* reveal = ShownReveal();
    // Looks at the whole text, while GetPlayState looks at the shown page only. With 3 pages and
    // page 0 fully revealed, this is true and the play state is LP_STOP.
    return reveal != nullptr && (PageIndex < GetCount() - 1 || reveal->IsBusy());
}

uint8_t TKavoMes::GetPlayState() const {
    const TWdPageReveal* reveal = ShownReveal();
    return reveal != nullptr && reveal->IsBusy() ? LP_PLAY : LP_STOP;
}

bool TKavoMes::Recording() const {
    // Both are needed: history replays and script text never record, nor does a command without a
    // page name.
    return SourceKind == kFromRecordingCommand && !SourcePage.empty();
}

void TKavoMes::CommitHistory() {
    if (HistoryFormatMan != nullptr) HistoryFormatMan->CommitMessage(GetName());
}

void TKavoMes::RecordPending() {
    TWdPageReveal* reveal = ShownReveal();
    if (reveal == nullptr) return;
    // The variables are captured first because the history entry below takes them from the reveal.
    reveal->CaptureVariables();
    if (HistoryFormatMan != nullptr) {
        TWdPage& page = reveal->Page();
        HistoryFormatMan->SetPendingMessage(*this, SourcePage, SourceCommand, document_.FirstTextPos(page),
                                            document_.LastTextPos(page), PageIndex,
                                            reveal->CapturedVariables());
    }
    // The read mark stays pending until the reveal finishes in Update; the pending history message
    // waits for CommitHistory, when the page is turned or the text replaced.
    if (TextRead != nullptr) TextRead->SetPendingRead(GetName(), SourcePage, PageIndex, SourceCommand);
}

void TKavoMes::SetText(std::string_view value) {
    // Text set by the script is nobody's record.
    SourceKind = kFromScript;
    Invalidate();
    if (MesData) MesData->ClearLines();
    plainText_ = value;
    // Commits what the old text left pending before its pages are freed.
    CommitHistory();
    FirstLineOffset = 0;
    FreePages();
    // Cleared so that a later BeginText does not take these pages for those of a recording
    // command.
    builtFromPage_.clear();
    PageIndex = 0;
    scrollY_ = 0;
    // The order matters: the tags fill the document, the variables are evaluated in it, and the
    // layout then makes pages from the result.
    document_.ParseTags(SplitLines(plainText_));
    document_.EvaluateVariables(0, -1);
    document_.Layout(pages_, 0, -1);
    AdoptPages();
    // Text that gives no pages fires no play-start event and needs no rendering.
    if (pages_.empty()) return;
    needsRender_ = true;
    fullRender_ = true;
    FirePlayStart();
}

void TKavoMes::BeginText(bool playStart) {
    Invalidate();
    plainText_.clear();
    CommitHistory();
    // The shown page is the old text's: under a new message command it would be recorded as the new one.
    if (Recording() && SourcePage == builtFromPage_ && SourceCommand == builtFromCommand_) RecordPending();
    FreePages();
    // No page is shown until SetIndex is called. The -1 also lets SetIndex(0) through, which
    // returns early when the index is already the current one.
    PageIndex = -1;
    // Remembered for the next BeginText, which records the old page again only if the same
    // recording command built it.
    builtFromPage_ = Recording() ? SourcePage : std::string();
    builtFromCommand_ = SourceCommand;
    if (MesData) {
        MesData->BuildPages(document_, pages_, PackEntries, FirstLineOffset);
        AdoptPages();
    }
    if (pages_.empty()) return;
    if (playStart) FirePlayStart();
    needsRender_ = true;
    fullRender_ = true;
}

void TKavoMes::SetIndex(int32_t value) {
    if (value < 0 || value >= GetCount() || value == PageIndex) return;
    // Turning a page commits the message of the page being left. After BeginText no page is shown,
    // and that commit has already been made.
    if (ShownPage() != nullptr) CommitHistory();
    // Set before the calls below, since FirePlayStart, ShownReveal and RecordPending all work from
    // PageIndex.
    PageIndex = value;
    scrollY_ = 0;
    FirePlayStart();
    // Not null: the index was checked against the page count, and each page has its reveal.
    TWdPageReveal* reveal = ShownReveal();
    if (Recording()) RecordPending();
    // The page keeps no scroll of an earlier showing that ScrollY no longer tells.
    reveal->Page().SetScroll(0);
    // A page shown a second time is revealed from its start again.
    reveal->Rewind();
    needsRender_ = true;
    fullRender_ = true;
    Invalidate();
}

void TKavoMes::FirePlayStart() {
    // Without a handler there is neither an event nor a wait, so the reveal can begin with the
    // next update.
    if (onPlayStart_.empty()) return;
    const bool read =
        Recording() && TextRead != nullptr && TextRead->IsPageRead(SourcePage, SourceCommand, PageIndex);
    TArrayString args;
    // The handler's only argument is "1" for a page already read and "0" otherwise, including for
    // text that does not record.
    args.Add(read ? "1" : "0");
    FireEvent(onPlayStart_, PR_ONPLAYSTART, &args);
    // Makes Update skip one whole pass before it starts looking for the event in the queue.
    playStartWait_ = 1;
}

void TKavoMes::Notify(const std::string& text) {
    if (onNotify_.empty()) return;
    const TArrayString args = LinesOf(text);
    FireEvent(onNotify_, PR_ONNOTIFY, &args);
}

// Must run before anything that works in screen positions, as the control may have moved since;
// rendering, painting, hit tests and hovering all call it first.
void TKavoMes::PlaceDocument() {
    document_.x = GetScreenLeft();
    document_.y = GetScreenTop();
}

void TKavoMes::PassDirtyRects() {
    TKavoScreen* screen = GetOwnerBase();
    if (screen == nullptr || !GetVisible()) return;
    for (const TRect& rect : document_.DirtyRects())
        screen->AddDirtyRect(rect);
}

bool TKavoMes::Update() {
    // A motion on the box plays as on any control.
    TKavoControl::Update();
    if (playStartWait_ >= 1) {
        --playStartWait_;
        return false;
    }
    // The play-start handler runs before anything is revealed.
    if (TKavoScene* owner = GetOwner(); owner != nullptr && owner->IndexOfEvent(*this, PR_ONPLAYSTART) >= 0)
        return false;
    TWdPageReveal* reveal = ShownReveal();
    PlaceDocument();
    // The flags are cleared even if no page is shown. Nothing is lost, because SetIndex sets both
    // again when it brings a page up.
    if (needsRender_) {
        if (reveal != nullptr) renderer_.Draw(reveal->Page(), fullRender_);
        needsRender_ = false;
        fullRender_ = false;
    }
    if (reveal == nullptr) return false;
    bool finished = false;
    std::string shown;
    reveal->RevealTick(finished, shown);
    // Fires only for a tick that revealed something, with just the newly revealed text as
    // argument.
    if (!shown.empty() && !onPlaying_.empty()) {
        TArrayString args;
        args.Add(shown);
        FireEvent(onPlaying_, PR_ONPLAYING, &args);
    }
    if (finished) {
        // A mark left pending by an earlier recording text is not this text's to commit.
        if (TextRead != nullptr && Recording()) TextRead->CommitPendingRead(GetName());
        FireEvent(onPlayEnd_, PR_ONPLAYEND);
    }
    PassDirtyRects();
    return false;
}

void TKavoMes::Draw() {
    TWdPageReveal* reveal = ShownReveal();
    TCustomDIBX* target = GetTargetSurface();
    if (reveal != nullptr && target != nullptr && GetVisible() && GetOwnerBase() != nullptr) {
        document_.target = target;
        PlaceDocument();
        // Target, position and clip are passed on for every draw, as none of them is kept up to
        // date in between.
        document_.clipRect = target->GetClipRect();
        renderer_.Paint(reveal->Page());
    }
    TKavoControl::Draw();
}

TKavoObject* TKavoMes::HitTest(TPoint point, uint32_t mask) {
    if (!GetVisible() || !PointInRect(point, GetDrawRect())) return nullptr;
    // Children are tried from the last to the first, so of two that overlap the later one gets the
    // hit. A point outside the box never reaches them.
    for (int i = GetChildCount(); i-- > 0;)
        if (TKavoObject* hit = GetChild(i)->HitTest(point, mask)) return hit;
    const uint8_t ignore = GetIgnoreMouse();
    // The ignore mode is used as a bit number: mode 2 needs the bit of value 4 in the mask. Modes
    // from 32 up are refused first, because shifting a 32-bit value that far is undefined.
    if (ignore >= 32 || ((mask >> ignore) & 1u) == 0) return nullptr;
    if (!captureLink_) return this;
    // Only the links take the mouse; the rest of the box lets it through.
    const TWdPageReveal* reveal = ShownReveal();
    if (reveal == nullptr) return nullptr;
    PlaceDocument();
    const TWdGlyph* glyph = reveal->GlyphAt(point.x, point.y);
    return glyph != nullptr && !glyph->GetLink().empty() ? this : nullptr;
}

void TKavoMes::DoLBtnDown() {
    TWdPageReveal* reveal = ShownReveal();
    TKavoScene* owner = GetOwner();
    const TWdGlyph* hovered = reveal != nullptr ? reveal->Hovered() : nullptr;
    // An OnLink event still in the queue sends the click to the base class, so quick clicks do not
    // pile up link events.
    if (onLink_.empty() || hovered == nullptr || owner == nullptr ||
        owner->IndexOfEvent(*this, PR_ONLINK) >= 0) {
        TKavoControl::DoLBtnDown();
        return;
    }
    TArrayString args;
    // The hovered text comes first, then the link line by line: a link of two lines gives three
    // arguments.
    args.Add(reveal->GetHoverText());
    for (std::string& line : SplitLines(hovered->GetLink()))
        args.Add(std::move(line));
    FireEvent(onLink_, PR_ONLINK, &args);
    if (TKavoScreen* screen = GetOwnerBase()) screen->TakeClick(TMouseButton::Left);
}

void TKavoMes::DoMouseMove() {
    TWdPageReveal* reveal = ShownReveal();
    TKavoScreen* screen = GetOwnerBase();
    if (reveal == nullptr || screen == nullptr || !GetVisible()) {
        TKavoControl::DoMouseMove();
        return;
    }
    PlaceDocument();
    // Drops older rectangles so that only those changed by the hover are passed to the screen.
    document_.ClearDirtyRects();
    // While the box is paused or still revealing, the pointer is reported as outside the text.
    // DoLBtnDown needs a hovered glyph, so links do not respond until then.
    if (paused_ || reveal->IsBusy()) {
        reveal->HoverAt(-1, -1);
    } else {
        const TPoint mouse = screen->GetMousePos();
        reveal->HoverAt(mouse.x, mouse.y);
    }
    PassDirtyRects();
}

void TKavoMes::DoMouseOut(TKavoObject* hit) {
    TWdPageReveal* reveal = ShownReveal();
    if (reveal == nullptr || GetOwnerBase() == nullptr || !GetVisible()) {
        TKavoControl::DoMouseOut(hit);
        return;
    }
    document_.ClearDirtyRects();
    // The same outside position takes the hover off when the mouse leaves.
    reveal->HoverAt(-1, -1);
    PassDirtyRects();
}

void TKavoMes::ReleaseSurfaces() {
    TKavoControl::ReleaseSurfaces();
    document_.ReleaseSurfaces();
}

void TKavoMes::RecreateSurfaces() {
    TKavoControl::RecreateSurfaces();
    document_.RestoreSurfaces();
    // Only the shown page is drawn again here; another page is rendered in full when SetIndex
    // brings it up.
    if (TWdPageReveal* reveal = ShownReveal()) renderer_.Draw(reveal->Page(), false);
}

}  // namespace kavo
