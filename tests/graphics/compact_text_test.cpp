// Long texts keep their runs of plain characters compact (TWdCharRun, placed in rows as TWdCharSlice).
// The same tagged texts laid out, drawn, revealed, painted and hovered once with a glyph for every
// character and once compact must give the same rows, the same characters at the same places, the same
// work surfaces and target pixels after every step, and the same texts, cursor and events.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/run_state.h"
#include "graphics/dibx.h"
#include "graphics/font_pixel_manager.h"
#include "graphics/wd_page_reveal.h"
#include "graphics/wd_render.h"
#include "platform/fake_font_rasterizer.h"
#include "tests/graphics/rich_text_fixture.h"

namespace kavo {
namespace {

using platform::TFakeGlyph;
using test::Sj;

// Pieces of tagged text; plain characters are frequent so that runs of them form.
const std::vector<std::string>& Pieces() {
    static const std::vector<std::string> pieces = [] {
        std::vector<std::string> list;
        for (const char* utf8 :
             {"あ", "い", "a", "b", " ", "。", "「", "（", "abc de", "かきくけこさしすせそ", "<BR>", "<BR CLEAR>",
              "<A HREF=\"x\\ny\">", "</A>", "<RUBY VALUE=かな>", "</RUBY>", "<EVENT VALUE=e>",
              "<EVENT VALUE=f END>", "<WAIT VALUE=-30>", "<WAIT VALUE=400>", "<WAIT VALUE=0>", "</WAIT>",
              "<FONT SIZE=20 BORDER=2 SHADOW=1 COLOR=#FF0000>", "<FONT SIZE=8>", "<FONT COLOR=#00FF00>",
              "</FONT>", "<DIV ALIGN=CENTER>", "<DIV ALIGN=RIGHT>", "</DIV>", "<INDENT>", "<UNDENT>", "<I>",
              "</I>", "<U>", "</U>", "<S>", "</S>", "<NOBR>", "</NOBR>", "<VAR NAME=v>", "<IMG SRC=none.png>"})
            list.push_back(Sj(utf8));
        return list;
    }();
    return pieces;
}

std::string RandomText(std::mt19937& random, int pieces) {
    std::string text;
    const auto& list = Pieces();
    for (int i = 0; i < pieces; ++i) {
        // Plain text most of the time.
        const size_t pick = random() % 3 == 0 ? random() % list.size() : random() % 10;
        text += list[pick];
    }
    return text;
}

struct TBox {
    int32_t width = 120;
    int32_t height = 64;
    int32_t fontSize = 12;
    int32_t lineSpacing = 0;
    int32_t border = 0;
    int32_t shadow = 0;
    uint8_t pageBreak = 1;
    int32_t textDelay = 256;
    int32_t fadeDivisor = 64;
};

// One side: a document with its pages, renderer, reveal and target.
struct TSide {
    TSide(const TBox& box, const std::string& text, bool compact) {
        document.compactFrom = compact ? 0 : -1;
        document.width = box.width;
        document.height = box.height;
        document.fontSize = box.fontSize;
        document.lineSpacing = box.lineSpacing;
        document.borderWidth = box.border;
        document.shadowOffset = box.shadow;
        document.pageBreak = box.pageBreak;
        document.textDelay = box.textDelay;
        document.fadeDivisor = box.fadeDivisor;
        document.eventsOn = 1;
        document.x = 7;
        document.y = 3;
        document.eventCallback = [this](TQrWord&, const std::string& event) { events += event + ";"; };
        target.SetSize(260, 200, 32);
        target.Clear(0x102030);
        document.target = &target;
        document.clipRect = target.GetBoundsRect();
        document.ParseTags({text});
        document.VariableValues() = {"v=xy" + std::string(1, '\x01') + "z"};
        document.EvaluateVariables(0, -1);
        document.Layout(pages, 0, -1);
    }
    void Show(size_t page) {
        renderer.Draw(*pages.at(page), true);
        reveal = std::make_unique<TWdPageReveal>(*pages[page], renderer);
    }

    TQrWord document;
    TWdRenderer renderer{document};
    std::vector<std::unique_ptr<TWdPage>> pages;
    std::unique_ptr<TWdPageReveal> reveal;
    TDIBX target;
    std::string events;
};

bool HasRuns(const TQrWord& document) {
    for (int i = 0; i < document.GetGlyphCount(); ++i)
        if (document.GetGlyph(i)->GetKind() == kGlyphKindRun) return true;
    return false;
}

// Every glyph of a row as (kind, code, x, y, width, height, alpha), a slice's characters one by one as
// the characters they stand for.
std::vector<std::vector<int32_t>> RowGlyphs(const TWdGlyph& row) {
    std::vector<std::vector<int32_t>> glyphs;
    for (int i = 0; i < row.GetChildCount(); ++i) {
        const TWdGlyph& g = *row.GetChild(i);
        if (g.GetKind() == kGlyphKindSlice) {
            const auto& slice = static_cast<const TWdCharSlice&>(g);
            for (int32_t k = 0; k < slice.Count(); ++k) {
                const TRect cell = slice.CharBounds(k);
                glyphs.push_back({kGlyphKindChar, slice.CodeAt(k), cell.Left, cell.Top, cell.Width(),
                                  cell.Height(), slice.CharAlpha(k)});
            }
            continue;
        }
        glyphs.push_back({g.GetKind(), g.GetCode(), g.X(), g.Y(), g.GetWidth(), g.GetHeight(), g.GetAlpha()});
    }
    return glyphs;
}

void ExpectSameLayout(const TSide& plain, const TSide& compact) {
    ASSERT_EQ(plain.pages.size(), compact.pages.size());
    EXPECT_EQ(plain.document.width, compact.document.width);
    for (size_t p = 0; p < plain.pages.size(); ++p) {
        const TWdPage& a = *plain.pages[p];
        const TWdPage& b = *compact.pages[p];
        EXPECT_EQ(a.GetHeight(), b.GetHeight());
        EXPECT_EQ(a.GetText(), b.GetText());
        EXPECT_EQ(a.GetShownText(), b.GetShownText());
        ASSERT_EQ(a.GetChildCount(), b.GetChildCount()) << "page " << p;
        for (int r = 0; r < a.GetChildCount(); ++r) {
            const TWdGlyph& ra = *a.GetChild(r);
            const TWdGlyph& rb = *b.GetChild(r);
            EXPECT_EQ(ra.GetBoundsRect(), rb.GetBoundsRect()) << "page " << p << " row " << r;
            EXPECT_EQ(ra.GetAlign(), rb.GetAlign());
            EXPECT_EQ(RowGlyphs(ra), RowGlyphs(rb)) << "page " << p << " row " << r;
        }
    }
}

bool SamePixels(TCustomDIBX& a, TCustomDIBX& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetBitCount() != b.GetBitCount())
        return false;
    const size_t bytes = static_cast<size_t>(a.GetWidth()) * static_cast<size_t>(a.GetBitCount() / 8);
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        if (std::memcmp(a.Lock(0, y), b.Lock(0, y), bytes) != 0) return false;
    return true;
}

class CompactTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Glyphs that leave part of their cell empty and one that reaches past it.
        fake.defaultGlyph = TFakeGlyph::Solid(9, 10, 1, 11, 12, 40);
        fake.glyphs[static_cast<uint16_t>('b')] = TFakeGlyph::Solid(16, 12, 2, 12, 12);
        FontPixelMan().SetRasterizer(&fake);
        TickGap = 0;
    }
    void TearDown() override {
        FontPixelMan().SetRasterizer(nullptr);
        TickGap = 0;
    }

    // Shows each page of both sides, then reveals, paints and hovers step by step.
    void Compare(const TBox& box, const std::string& text, std::mt19937& random) {
        SCOPED_TRACE(text);
        TSide plain(box, text, false), compact(box, text, true);
        EXPECT_FALSE(HasRuns(plain.document));
        EXPECT_TRUE(HasRuns(compact.document));
        ExpectSameLayout(plain, compact);
        if (::testing::Test::HasFailure()) return;
        for (size_t page = 0; page < plain.pages.size() && page < 3; ++page) {
            plain.Show(page);
            compact.Show(page);
            EXPECT_TRUE(SamePixels(plain.renderer.ColorSurface(), compact.renderer.ColorSurface()));
            EXPECT_TRUE(SamePixels(plain.renderer.AlphaSurface(), compact.renderer.AlphaSurface()));
            for (int step = 0; step < 300; ++step) {
                TickGap = static_cast<int32_t>(random() % 60);
                bool doneA = false, doneB = false;
                std::string shownA, shownB;
                plain.reveal->RevealTick(doneA, shownA);
                compact.reveal->RevealTick(doneB, shownB);
                ASSERT_EQ(doneA, doneB) << "step " << step;
                ASSERT_EQ(shownA, shownB) << "step " << step;
                ASSERT_EQ(plain.reveal->IsBusy(), compact.reveal->IsBusy());
                ASSERT_EQ(plain.reveal->GetRevealedText(), compact.reveal->GetRevealedText());
                ASSERT_EQ(plain.document.cursorX, compact.document.cursorX);
                ASSERT_EQ(plain.document.cursorY, compact.document.cursorY);
                ASSERT_EQ(plain.document.cursorHeight, compact.document.cursorHeight);
                ASSERT_EQ(plain.events, compact.events);
                if (step % 7 == 3) {
                    const int32_t x = static_cast<int32_t>(random() % 140), y = static_cast<int32_t>(random() % 80);
                    plain.reveal->HoverAt(x, y);
                    compact.reveal->HoverAt(x, y);
                    ASSERT_EQ(plain.reveal->GetHoverText(), compact.reveal->GetHoverText());
                    const TWdGlyph* a = plain.reveal->GlyphAt(x, y);
                    const TWdGlyph* b = compact.reveal->GlyphAt(x, y);
                    ASSERT_EQ(a != nullptr && !a->GetLink().empty(), b != nullptr && !b->GetLink().empty());
                }
                plain.renderer.Paint(*plain.pages[page]);
                compact.renderer.Paint(*compact.pages[page]);
                ASSERT_TRUE(SamePixels(plain.target, compact.target)) << "step " << step;
                ASSERT_TRUE(SamePixels(plain.renderer.ColorSurface(), compact.renderer.ColorSurface()));
                if (doneA) break;
            }
            EXPECT_EQ(plain.pages[page]->GetShownText(), compact.pages[page]->GetShownText());
        }
    }

    platform::TFakeFontRasterizer fake;
};

TEST_F(CompactTextTest, RandomTextsLayOutDrawRevealAndPaintAsGlyphByGlyph) {
    std::mt19937 random(20240611);
    const TBox boxes[] = {
        {},
        {.width = 200, .height = 120, .lineSpacing = 3, .border = 1, .shadow = 2},
        {.width = 0, .height = 0, .pageBreak = 0},
        {.width = 90, .height = 40, .pageBreak = 0, .textDelay = 0, .fadeDivisor = 0},
        {.width = 60, .height = 200, .fontSize = 16, .textDelay = 20, .fadeDivisor = 1},
    };
    for (int round = 0; round < 30; ++round)
        Compare(boxes[round % std::size(boxes)], RandomText(random, 10 + round % 30), random);
}

TEST_F(CompactTextTest, AWordFarLongerThanItsRowPaintsAsGlyphByGlyph) {
    std::mt19937 random(7);
    std::string word;
    for (int i = 0; i < 3000; ++i)
        word += static_cast<char>('a' + i % 3);
    Compare({.width = 150, .height = 60, .textDelay = 0}, word, random);
    Compare({.width = 150, .height = 60, .textDelay = 2}, Sj("<DIV ALIGN=RIGHT>") + word, random);
    Compare({.width = 150, .height = 60}, Sj("<DIV ALIGN=CENTER><A HREF=l>ab</A>") + word, random);
}

// A bordered link's hover draws the character after it again: there a character of a run.
TEST_F(CompactTextTest, HoveringALinkDrawsTheRunAfterItAgain) {
    const std::string text = Sj("<FONT BORDER=3 SHADOW=2><A HREF=l>ab</A>cdefghij</FONT>");
    TSide plain({.textDelay = 0}, text, false), compact({.textDelay = 0}, text, true);
    ASSERT_TRUE(HasRuns(compact.document));
    plain.Show(0);
    compact.Show(0);
    for (int step = 0; step < 40; ++step) {
        TickGap = 16;
        bool done = false;
        std::string shown;
        plain.reveal->RevealTick(done, shown);
        compact.reveal->RevealTick(done, shown);
    }
    for (const int32_t x : {10, 20, 80, 10}) {
        plain.reveal->HoverAt(x, 8);
        compact.reveal->HoverAt(x, 8);
        EXPECT_EQ(plain.reveal->GetHoverText(), compact.reveal->GetHoverText());
        EXPECT_TRUE(SamePixels(plain.renderer.ColorSurface(), compact.renderer.ColorSurface())) << x;
        plain.renderer.Paint(*plain.pages[0]);
        compact.renderer.Paint(*compact.pages[0]);
        EXPECT_TRUE(SamePixels(plain.target, compact.target)) << x;
    }
    EXPECT_EQ(plain.reveal->GetHoverText(), "ab");
}

TEST_F(CompactTextTest, OnlyLongTextsAreKeptCompact) {
    TQrWord document;
    document.ParseTags({Sj("あいうえお")});
    EXPECT_FALSE(HasRuns(document));
    document.ParseTags({std::string(TQrWord::kCompactTextBytes, 'a')});
    ASSERT_EQ(document.GetGlyphCount(), 1);
    EXPECT_EQ(document.GetGlyph(0)->GetKind(), kGlyphKindRun);
    EXPECT_EQ(document.GetGlyph(0)->GetCharCount(), TQrWord::kCompactTextBytes);
    EXPECT_EQ(document.GetTextPos(nullptr), TQrWord::kCompactTextBytes);
    // Links and ruby keep a glyph for each character.
    document.compactFrom = 0;
    document.ParseTags({Sj("ab<A HREF=x>cd</A><RUBY VALUE=か>ef</RUBY>gh")});
    std::string kinds;
    for (int i = 0; i < document.GetGlyphCount(); ++i)
        kinds += document.GetGlyph(i)->GetKind() == kGlyphKindRun ? 'R' : 'c';
    EXPECT_EQ(kinds, "RccccR");
}

}  // namespace
}  // namespace kavo
