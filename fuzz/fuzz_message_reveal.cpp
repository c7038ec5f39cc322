// A message box's text from arbitrary bytes, drawn, revealed and painted: the first bytes choose the box
// and the reveal settings, the next ones pick tagged-text pieces (characters, breaks, links, ruby, fonts,
// waits, events, alignment, indents), the rest drive reveal steps, pointer moves and scrolling. An event
// callback may free the page and clear the text from inside the reveal step. Glyphs come from the fake
// rasteriser, so that no font file is read.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/error.h"
#include "graphics/dibx.h"
#include "graphics/font_pixel_manager.h"
#include "graphics/qr_word.h"
#include "graphics/wd_page_reveal.h"
#include "graphics/wd_render.h"
#include "platform/text_encoding.h"
#include "tests/support/fake_font_rasterizer.h"
#include "script/run_state.h"

namespace {

// Converted once, on the first call. Text bytes pick an entry modulo the list size, now 32, so
// adding or moving a piece changes the text that a saved input builds.
const std::vector<std::string>& Pieces() {
    static const std::vector<std::string> pieces = [] {
        std::vector<std::string> list;
        for (const char* utf8 : {"あ",
                                 "a",
                                 " ",
                                 "。",
                                 "「",
                                 "<BR>",
                                 "<BR CLEAR>",
                                 "<A HREF=\"x\\ny\">",
                                 "</A>",
                                 "<RUBY VALUE=かな>",
                                 "</RUBY>",
                                 "<EVENT VALUE=e>",
                                 "<EVENT VALUE=f END>",
                                 "<WAIT VALUE=-30>",
                                 "<WAIT VALUE=400>",
                                 "</WAIT>",
                                 "<FONT SIZE=30 BORDER=2 SHADOW=1 COLOR=#FF0000>",
                                 "</FONT>",
                                 "<FONT SIZE=4>",
                                 "<DIV ALIGN=CENTER>",
                                 "<DIV ALIGN=RIGHT>",
                                 "</DIV>",
                                 "<INDENT>",
                                 "<UNDENT>",
                                 "<I>",
                                 "</I>",
                                 "<U>",
                                 "<S>",
                                 "<NOBR>",
                                 "</NOBR>",
                                 "<VAR NAME=v>",
                                 "<IMG SRC=none.png>"})
            list.push_back(kavo::platform::Utf8ToCp932(utf8));
        return list;
    }();
    return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    static kavo::platform::TFakeFontRasterizer fake;
    static const bool installed = (kavo::FontPixelMan().SetRasterizer(&fake), true);
    (void)installed;

    auto document = std::make_unique<kavo::TQrWord>();
    document->width = data[0];
    document->height = data[1];
    document->pageBreak = data[2] & 1;
    // Read as signed, so the delay runs from -512 to 508; the same byte's low bit sets the page
    // break, so 0xFF gives -4 with breaks on.
    document->textDelay = static_cast<int8_t>(data[2]) * 4;
    document->SetFadeSpeed(data[3] % 80);
    document->eventsOn = data[3] >> 7;
    document->x = data[4] % 16;
    document->y = data[4] / 16;
    const bool freeInCallback = (data[5] & 1) != 0;
    // One to four fifths of the bytes after the header become text and the rest actions: with size
    // 106 and data[5] = 2, 100 * 3 / 5 = 60 are text. Bit 0 of that byte also turns on freeing,
    // which therefore goes with two or four fifths.
    const size_t textLength = (size - 6) * (data[5] % 4 + 1) / 5;

    std::string text;
    size_t at = 6;
    for (; at < size && at < 6 + textLength; ++at)
        text += Pieces()[data[at] % Pieces().size()];
    // Parsing may refuse a mix of tags; the run goes on with what the document then holds.
    try {
        document->ParseTags({text});
    } catch (const kavo::EKavoError&) {
    }
    // The literal is split because \x01 followed directly by a 2 would be read as one longer hex
    // escape. Its name v is the one the VAR piece uses.
    document->VariableValues() = {
        "v=1\x01"
        "2"};
    document->EvaluateVariables(0, -1);
    auto pages = std::make_unique<std::vector<std::unique_ptr<kavo::TWdPage>>>();
    document->Layout(*pages, 0, -1);
    if (pages->empty()) return 0;

    static kavo::TDIBX target;
    if (target.GetWidth() == 0) target.SetSize(320, 160, 32);
    document->target = &target;
    document->clipRect = target.GetBoundsRect();
    kavo::TWdRenderer renderer(*document);
    renderer.Draw(*(*pages)[0], true);
    // Built on the first page and the renderer, so it has to go before the pages do.
    auto reveal = std::make_unique<kavo::TWdPageReveal>(*(*pages)[0], renderer);
    // Called during a reveal step, this destroys the very object whose method is running, then its
    // page, then the document's text. The null pointer left behind is what ends the action loop.
    if (freeInCallback)
        document->eventCallback = [&](kavo::TQrWord& doc, const std::string&) {
            reveal.reset();
            pages->clear();
            doc.Clear();
        };

    for (; at < size && reveal != nullptr; ++at) {
        const uint8_t action = data[at];
        switch (action % 4) {
            case 0:
            case 1: {
                kavo::TickGap = action / 4;
                // These live outside the reveal, so they stay valid when the callback frees it
                // during the call.
                bool finished = false;
                std::string shown;
                reveal->RevealTick(finished, shown);
                break;
            }
            case 2:
                // x runs from -20 to 295 and y from -10 to 179, past the left, top and bottom
                // edges of the 320 by 160 target.
                reveal->HoverAt(action / 4 * 5 - 20, action / 4 * 3 - 10);
                if (reveal->Hovered() != nullptr) (void)reveal->GetHoverText();
                break;
            default:
                reveal->Page().SetScroll(action / 4 - 16);
                break;
        }
        if (reveal != nullptr) {
            renderer.Paint(reveal->Page());
            (void)reveal->IsBusy();
            (void)reveal->GetRevealedText();
        }
    }
    if (reveal != nullptr) reveal->Rewind();
    reveal.reset();
    pages.reset();
    // TickGap is global, so the last step's gap would otherwise still be set when the next input
    // lays out and draws. The early returns come before it is changed.
    kavo::TickGap = 0;
    return 0;
}
