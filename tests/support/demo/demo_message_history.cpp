// Three messages come one after the other into a box over the middle of the screen, each recorded into
// a history laid out like the box; then the history shows all three again, one row each.
#include "platform/text_encoding.h"
#include "script/vocabulary.h"
#include "tests/support/demo/demo_scenes.h"
#include "tests/support/glyph_stream_writer.h"

namespace kavo::test {

namespace {

// A message command's text: one line in the default style.
std::string Line(std::string_view utf8) {
    // Callers pass UTF-8; the text is turned into CP932 here, after the style has been written
    // ahead of it.
    GlyphStreamWriter writer(112);
    writer.Style(GlyphStreamStyle{}).Text(platform::Utf8ToCp932(utf8), 0);
    return writer.Bytes();
}

}  // namespace

void DemoMessageHistory(DemoBuilder& demo) {
    PageWriter& page = demo.page;
    // The heading goes to a box named message, which this scene does not create, so it must exist
    // already. The first flag is False here and True for the three messages below, which are the
    // ones recorded.
    page.TextIns(Line("メッセージの履歴：三つの文を表示し、履歴からもう一度。 History"),
                 Value(Text("message")), False(), False(), None(), Step());
    // The panel leaves a margin of 10 pixels on every side of the 560 × 100 message box, and its
    // priority of 1000 keeps it beneath the text at 1001.
    page.Component(CommandCode::BoxNew,
                   {{PR_NAME, Value(Text("historypanel"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_LEFT, Value(Int(30))},
                    {PR_TOP, Value(Int(300))},
                    {PR_WIDTH, Value(Int(580))},
                    {PR_HEIGHT, Value(Int(120))},
                    {PR_COLOR, Value(Int(0x402010))},
                    {PR_PRIORITY, Value(Int(1000))},
                    {PR_VISIBLE, True()}},
                   Step());
    // Three rows of 22 with two gaps of 8 take 82 of the 100 pixels in height. The longest
    // message, 24 full-width characters of 22 pixels, takes 528 of the 560 in width, so each fits
    // on one row.
    page.Component(CommandCode::MesNew,
                   {{PR_NAME, Value(Text("history"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_LEFT, Value(Int(40))},
                    {PR_TOP, Value(Int(310))},
                    {PR_WIDTH, Value(Int(560))},
                    {PR_HEIGHT, Value(Int(100))},
                    {PR_FONTHEIGHT, Value(Int(22))},
                    {PR_LINESPACE, Value(Int(8))},
                    {PR_FONTCOLOR, Value(Int(0xFFFFFF))},
                    {PR_FONTBORDER, Value(Int(1))},
                    {PR_FONTBORDERCOLOR, Value(Int(0x000000))},
                    {PR_TEXTDELAY, Value(Int(48))},
                    {PR_PRIORITY, Value(Int(1001))},
                    {PR_VISIBLE, True()}},
                   Step());
    // Here "history" is the message box and "demo" the history itself. This comes before the first
    // recorded message, so the layout is set by then.
    page.FormatHist(Value(Text("history")), Value(Text("demo")), Step());
    for (const char* text : {"吾輩は猫である。名前はまだ無い。", "どこで生れたかとんと見当がつかぬ。",
                             "何でも薄暗い所で泣いていた事だけは記憶している。"}) {
        page.TextIns(Line(text), Value(Text("history")), True(), False(), None(), Step());
        page.Wait(None(), Value(Int(650)));
    }
    // Empties the box first, so that what appears next comes from the history and not from the
    // messages just typed.
    page.TextClr(Value(Text("history")), Step());
    page.CallHist(Value(Text("history")), Value(Int(0)), Value(Int(1000)), False(), Value(Text("demo")),
                  Step());
    page.Wait(None(), Value(Int(700)));
    // Clears the text only; the panel and the box are not deleted by this scene.
    page.TextClr(Value(Text("history")), Step());
}

}  // namespace kavo::test
