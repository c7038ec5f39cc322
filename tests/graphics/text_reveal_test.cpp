// Glyph rendering and page reveal: pages drawn into the work surfaces and painted onto a target at
// their reveal opacities, the reveal over ticks with waits, fades and events, hit tests and links.
// Characters come from the fake rasteriser, whose default glyph fills its whole cell.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/vr_file_manager.h"
#include "graphics/dibx.h"
#include "graphics/font_pixel_manager.h"
#include "graphics/text_image_list.h"
#include "graphics/wd_page_reveal.h"
#include "graphics/wd_render.h"
#include "script/run_state.h"
#include "tests/graphics/rich_text_fixture.h"
#include "tests/support/fake_font_rasterizer.h"
#include "tests/support/temp_dir.h"

namespace kavo {
namespace {

using platform::TFakeGlyph;
using test::Sj;

constexpr int32_t kBoxX = 10;
constexpr int32_t kBoxY = 5;

// Pixels of the rectangle that are not 0.
int Inked(TCustomDIBX& surface, const TRect& rect) {
    int count = 0;
    for (int32_t y = rect.Top; y < rect.Bottom; ++y)
        for (int32_t x = rect.Left; x < rect.Right; ++x)
            count += surface.GetPixel(x, y) != 0 ? 1 : 0;
    return count;
}

// What a fully covered pixel of DrawMaskColor becomes on black.
uint32_t FullInk(TCustomDIBX& like, int32_t colour) {
    TDIBX pixel, mask;
    pixel.SetSize(1, 1, like.GetBitCount());
    pixel.Clear(0);
    mask.SetSize(1, 1, 8);
    mask.Clear(255);
    pixel.DrawMaskColor(0, 0, mask, mask.GetBoundsRect(), false, false,
                        static_cast<uint32_t>(pixel.ColorToPixel(colour)), 255);
    return pixel.GetPixel(0, 0);
}

class RevealTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake.defaultGlyph = TFakeGlyph::Solid(12, 12, 0, 12, 12);
        FontPixelMan().SetRasterizer(&fake);
        target.SetSize(200, 100, 32);
        target.Clear(0);
        TickGap = 0;
    }
    void TearDown() override {
        reveal.reset();
        FontPixelMan().SetRasterizer(nullptr);
        TickGap = 0;
    }

    // Lays out tagged text (UTF-8) in a box at (kBoxX, kBoxY) of the target and draws its first page.
    void Show(std::string_view utf8, int32_t width = 120, int32_t height = 48) {
        doc.width = width;
        doc.height = height;
        doc.fontSize = 12;
        doc.x = kBoxX;
        doc.y = kBoxY;
        doc.target = &target;
        doc.clipRect = target.GetBoundsRect();
        doc.textDelay = 256;
        doc.ParseTags({Sj(utf8)});
        doc.Layout(pages, 0, -1);
        ASSERT_FALSE(pages.empty());
        renderer.Draw(*pages[0], true);
        reveal = std::make_unique<TWdPageReveal>(*pages[0], renderer);
    }
    // One reveal step after gap ms; the text it revealed.
    std::string Tick(int32_t gap, bool* finished = nullptr) {
        TickGap = gap;
        bool done = false;
        std::string text;
        reveal->RevealTick(done, text);
        if (finished != nullptr) *finished = done;
        return text;
    }
    std::vector<int32_t> Alphas() const {
        std::vector<int32_t> alphas;
        for (int i = 0; i < doc.GetGlyphCount(); ++i)
            if (doc.GetGlyph(i)->GetKind() == kGlyphKindChar) alphas.push_back(doc.GetGlyph(i)->GetAlpha());
        return alphas;
    }
    // The target cell of the n-th character of the first row.
    TRect Cell(int n) const { return Bounds(kBoxX + 12 * n, kBoxY, 12, 12); }
    TWdGlyph& Glyph(int index) { return *doc.GetGlyph(index); }

    platform::TFakeFontRasterizer fake;
    TDIBX target;
    TQrWord doc;
    TWdRenderer renderer{doc};
    std::vector<std::unique_ptr<TWdPage>> pages;
    std::unique_ptr<TWdPageReveal> reveal;
};

TEST_F(RevealTest, DrawHidesThePageAndPaintShowsOnlyRevealedCharacters) {
    Show("ABC");
    EXPECT_EQ(renderer.ColorSurface().GetWidth(), 120);
    EXPECT_EQ(renderer.AlphaSurface().GetBitCount(), 8);
    EXPECT_EQ(Alphas(), (std::vector<int32_t>{0, 0, 0}));
    renderer.Paint(*pages[0]);
    EXPECT_EQ(Inked(target, target.GetBoundsRect()), 0);

    doc.color = 0x0000FF;  // red
    Glyph(1).SetAlpha(255);
    renderer.Paint(*pages[0]);
    EXPECT_EQ(Inked(target, target.GetBoundsRect()), 144);
    EXPECT_EQ(Inked(target, Cell(1)), 144);
    EXPECT_EQ(target.GetPixel(kBoxX + 12, kBoxY), FullInk(target, 0x0000FF));

    // Rows outside the clip rectangle are not painted.
    target.Clear(0);
    doc.clipRect = MakeRect(0, 50, 200, 100);
    renderer.Paint(*pages[0]);
    EXPECT_EQ(Inked(target, target.GetBoundsRect()), 0);
}

TEST_F(RevealTest, OneGlyphStartsPerWaitAndCompletionIsReportedOnce) {
    Show("ABCD");  // every glyph waits the default 50 ms at text delay 256
    bool finished = false;
    EXPECT_EQ(Tick(16), "");  // the first tick after creation does nothing
    EXPECT_EQ(Alphas(), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(Tick(16), "A");  // the very start counts no time
    EXPECT_EQ(reveal->GetRevealedText(), "");
    EXPECT_EQ(Alphas(), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_TRUE(reveal->IsBusy());
    EXPECT_EQ(Tick(50), "B");
    EXPECT_EQ(Alphas(), (std::vector<int32_t>{255, 255, 0, 0}));
    EXPECT_EQ(reveal->GetRevealedText(), "AB");
    EXPECT_EQ(Tick(25), "");
    EXPECT_EQ(Tick(25), "C");
    EXPECT_EQ(Tick(49), "");
    EXPECT_EQ(Tick(1, &finished), "D");
    EXPECT_FALSE(finished);
    EXPECT_EQ(doc.cursorX, 48);  // after the last glyph
    EXPECT_EQ(doc.cursorHeight, 12);
    EXPECT_FALSE(reveal->IsBusy());
    Tick(16, &finished);
    EXPECT_TRUE(finished);
    Tick(16, &finished);
    EXPECT_FALSE(finished);

    // Rewound and drawn again with reset, the page reveals and reports anew.
    reveal->Rewind();
    renderer.Draw(*pages[0], true);
    EXPECT_EQ(Alphas(), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(Tick(16), "");
    EXPECT_EQ(Tick(16), "A");
    EXPECT_EQ(doc.cursorX, 12);  // where B will appear
}

TEST_F(RevealTest, TextDelayScalesWaitsButNotAbsoluteOnes) {
    struct Case {
        const char* text;
        int32_t textDelay;
        std::vector<std::string> shown;  // per tick of 100 ms after the start
    };
    const Case cases[] = {
        {"ABCD", 0, {"ABCD"}},
        {"ABCD", 512, {"A", "B", "C"}},
        {"<WAIT VALUE=-250>AB</WAIT>C", 0, {"A", "", "", "B"}},
        {"<WAIT VALUE=-250>AB</WAIT>C", -1, {"ABC"}},
    };
    for (const Case& c : cases) {
        doc.Clear();
        pages.clear();
        Show(c.text);
        doc.textDelay = c.textDelay;
        Tick(16);
        std::vector<std::string> shown{Tick(16)};
        while (shown.size() < c.shown.size())
            shown.push_back(Tick(100));
        EXPECT_EQ(shown, c.shown) << c.text << " at " << c.textDelay;
    }
}

TEST_F(RevealTest, EventsAreHandedOnTogetherOnceTheTextBeforeThemHasFadedIn) {
    std::vector<std::string> events;
    doc.eventCallback = [&](TQrWord&, const std::string& text) { events.push_back(text); };
    Show("X<EVENT VALUE=a><EVENT VALUE=b>Y<EVENT VALUE=c END><EVENT VALUE=d>Z");
    doc.eventsOn = 1;
    doc.textDelay = 0;
    doc.SetFadeSpeed(64);  // 64 ms to fade in
    Tick(16);
    EXPECT_EQ(Tick(16), "X");
    // X fades in over 64 ms; the events wait for it and nothing else starts.
    EXPECT_EQ(Tick(32), "");
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(Tick(32), "");
    EXPECT_EQ(events, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Alphas()[0], 255);
    // The next step counts no time: Y starts but does not fade yet. An END event stops the step.
    EXPECT_EQ(Tick(500), "Y");
    EXPECT_EQ(Alphas()[1], 0);
    EXPECT_EQ(Tick(64), "");
    EXPECT_EQ(events, (std::vector<std::string>{"a", "b", "c"}));
    // d starts alone (Z is no event); it is handed on at the next fade step, and Z starts after it.
    EXPECT_EQ(Tick(64), "");
    EXPECT_EQ(Tick(64), "");
    EXPECT_EQ(events.back(), "d");
    EXPECT_EQ(Tick(64), "Z");
}

TEST_F(RevealTest, EventsOffPassEventGlyphsWithoutStopping) {
    std::vector<std::string> events;
    doc.eventCallback = [&](TQrWord&, const std::string& text) { events.push_back(text); };
    Show("X<EVENT VALUE=a END>Y");
    doc.textDelay = 0;
    Tick(16);
    EXPECT_EQ(Tick(16), "XY");
    Tick(16);
    EXPECT_TRUE(events.empty());
}

TEST_F(RevealTest, ACallbackMayFreeThePageAndClearTheText) {
    std::vector<std::string> events;
    doc.eventCallback = [&](TQrWord& document, const std::string& text) {
        events.push_back(text);
        reveal.reset();
        pages.clear();
        document.Clear();
    };
    Show("X<EVENT VALUE=a><EVENT VALUE=b>Y");
    doc.eventsOn = 1;
    doc.textDelay = 0;
    Tick(16);
    Tick(16);
    TickGap = 16;
    bool finished = false;
    std::string text;
    TWdPageReveal* step = reveal.get();
    step->RevealTick(finished, text);  // frees the reveal, the page and the glyphs from inside
    EXPECT_EQ(events, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(reveal, nullptr);
    EXPECT_EQ(doc.GetGlyphCount(), 0);
}

TEST_F(RevealTest, ARowBelowTheBoxWaitsForTheScroll) {
    doc.pageBreak = 0;
    Show("AB<BR>CD<BR>EF", 120, 20);
    ASSERT_EQ(pages.size(), 1u);
    doc.textDelay = 0;
    Tick(16);
    EXPECT_EQ(Tick(16), "ABCD");  // the third row starts at 24, below the box
    Tick(16);
    EXPECT_EQ(reveal->GetRevealedText(), "AB\r\nCD\r\n");
    EXPECT_FALSE(reveal->IsBusy());
    EXPECT_EQ(Tick(16), "");
    pages[0]->SetScroll(12);
    EXPECT_FALSE(reveal->IsBusy());  // its top is inside, its bottom not yet
    pages[0]->SetScroll(16);
    EXPECT_TRUE(reveal->IsBusy());
    EXPECT_EQ(Tick(16), "EF");
}

TEST_F(RevealTest, PaintNeverReadsPastTheWorkSurfaces) {
    doc.pageBreak = 0;
    Show("AB<BR>CD", 120, 12);
    doc.color = 0xFFFFFF;
    pages[0]->SetAlphaAll(255);
    // The second row lies below the work surfaces; scrolled into the box it has nothing to show.
    pages[0]->SetScroll(12);
    renderer.Paint(*pages[0]);
    EXPECT_EQ(Inked(target, target.GetBoundsRect()), 0);
    pages[0]->SetScroll(0);
    renderer.Paint(*pages[0]);
    EXPECT_EQ(Inked(target, target.GetBoundsRect()), 2 * 144);
}

// A page whose characters are all shown may be painted in one draw; whichever way it is painted, its
// pixels are those of its rows painted glyph by glyph, over any background.
TEST_F(RevealTest, AShownPageGivesThePixelsOfItsRowsPaintedOneByOne) {
    // Coverage that varies over the cell, so that every blend shows; W reaches into its neighbours.
    TFakeGlyph graded = TFakeGlyph::Solid(12, 12, 0, 12, 12);
    for (size_t i = 0; i < graded.levels.size(); ++i)
        graded.levels[i] = static_cast<uint8_t>(i * 7 % 65);
    fake.defaultGlyph = graded;
    fake.glyphs['W'] = TFakeGlyph::Solid(16, 12, -2, 12, 12, 40);
    const auto sameAsRows = [&](const char* what) {
        TDIBX rows;
        rows.SetSize(target.GetWidth(), target.GetHeight(), 32);
        for (int32_t y = 0; y < target.GetHeight(); ++y)
            for (int32_t x = 0; x < target.GetWidth(); ++x) {
                const auto noise = static_cast<uint32_t>((x * 2654435761u) ^ (y * 40503u));
                target.SetPixel(x, y, noise & 0xFFFFFF);
                rows.SetPixel(x, y, noise & 0xFFFFFF);
            }
        renderer.Paint(*pages[0]);
        doc.target = &rows;
        for (int i = 0; i < pages[0]->GetChildCount(); ++i)
            renderer.Paint(*pages[0]->GetChild(i));
        doc.target = &target;
        int differing = 0;
        for (int32_t y = 0; y < target.GetHeight(); ++y)
            for (int32_t x = 0; x < target.GetWidth(); ++x)
                differing += target.GetPixel(x, y) != rows.GetPixel(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0) << what;
        EXPECT_GT(Inked(target, target.GetBoundsRect()), 0) << what;
    };

    Show("ABCDEFGHIJ<BR>KLM<BR>NOP");
    pages[0]->SetAlphaAll(255);
    sameAsRows("all shown");
    sameAsRows("painted again");
    // Changes of the glyphs alone, each right after a paint of the whole page.
    Glyph(2).SetAlpha(200);
    sameAsRows("one character fading after the page was painted whole");
    Glyph(2).SetAlpha(255);
    sameAsRows("shown again");
    Glyph(3).SetColor(0x00FF00);
    sameAsRows("one character in a colour of its own");
    Glyph(3).SetColor(-1);
    sameAsRows("back in the page's colour");
    Glyph(4).SetLink("go");
    sameAsRows("one character given a link, in the link colour");
    Glyph(4).SetLink("");
    sameAsRows("its link taken away");
    doc.color = 0x3366CC;
    sameAsRows("another colour");
    doc.clipRect = Bounds(0, 0, 200, kBoxY + 13);
    sameAsRows("the rows below the clip left out");
    doc.clipRect = target.GetBoundsRect();
    doc.x = -7;
    doc.y = 60;
    sameAsRows("the box partly off the target");
    doc.x = kBoxX;
    doc.y = kBoxY;
    Glyph(1).SetAlpha(128);
    sameAsRows("one character fading");
    Glyph(1).SetAlpha(0);
    sameAsRows("one character hidden");
    Glyph(1).SetAlpha(255);
    renderer.Draw(Glyph(1), true);
    Glyph(1).SetAlpha(255);
    sameAsRows("one character drawn again");

    const auto another = [&](const char* text) {
        reveal.reset();
        pages.clear();
        doc.Clear();
        Show(text);
        pages[0]->SetAlphaAll(255);
    };
    another("<A HREF=go>AB</A>CD");
    sameAsRows("a link");
    reveal->HoverAt(kBoxX + 3, kBoxY + 3);
    sameAsRows("a hovered link");

    another("AWB");
    sameAsRows("overlapping characters");
}

TEST_F(RevealTest, HitTestsAndLinkHover) {
    Show("<A HREF=go>AB</A>C");
    doc.textDelay = 0;
    doc.SetFadeSpeed(64);
    Tick(16);
    Tick(16);
    Tick(32);
    // Glyphs still fading in do not answer.
    EXPECT_EQ(reveal->GlyphAt(kBoxX + 5, kBoxY + 5), nullptr);
    Tick(32);
    EXPECT_EQ(reveal->GlyphAt(kBoxX + 5, kBoxY + 5), &Glyph(0));
    EXPECT_EQ(reveal->GlyphAt(kBoxX + 29, kBoxY + 11), &Glyph(2));
    EXPECT_EQ(reveal->GlyphAt(kBoxX - 1, kBoxY + 5), nullptr);
    EXPECT_EQ(reveal->GlyphAt(kBoxX + 5, kBoxY + 48), nullptr);

    const auto pixel = [&](int n) { return target.GetPixel(Cell(n).Left + 3, Cell(n).Top + 3); };
    const auto colour = [&](int32_t c) { return FullInk(target, c); };
    renderer.Paint(*pages[0]);
    EXPECT_EQ(pixel(0), colour(doc.linkColor));
    EXPECT_EQ(pixel(2), colour(doc.color));

    doc.ClearDirtyRects();
    reveal->HoverAt(kBoxX + 15, kBoxY + 3);  // over B
    EXPECT_EQ(reveal->Hovered(), &Glyph(0));
    EXPECT_EQ(reveal->GetHoverText(), "AB");
    EXPECT_EQ(doc.DirtyRects(), (std::vector<TRect>{Cell(0), Cell(1)}));
    renderer.Paint(*pages[0]);
    EXPECT_EQ(pixel(0), colour(doc.hoverColor));
    EXPECT_EQ(pixel(1), colour(doc.hoverColor));
    EXPECT_EQ(pixel(2), colour(doc.color));

    doc.ClearDirtyRects();
    reveal->HoverAt(kBoxX + 3, kBoxY + 3);  // another glyph of the same link
    EXPECT_TRUE(doc.DirtyRects().empty());

    reveal->HoverAt(-1, -1);
    EXPECT_EQ(reveal->Hovered(), nullptr);
    EXPECT_EQ(reveal->GetHoverText(), "");
    renderer.Paint(*pages[0]);
    EXPECT_EQ(pixel(1), colour(doc.linkColor));
    // Linked characters are rendered underlined.
    bool underlined = false;
    for (const platform::TLogFont& font : fake.created)
        underlined = underlined || font.Underline != 0;
    EXPECT_TRUE(underlined);
}

TEST_F(RevealTest, ALinkRunningOntoTheNextPageLeavesThisPageAlone) {
    fake.glyphs[0x82A0] = TFakeGlyph::Solid(4, 4, 0, 12, 12);  // あ
    doc.color = 0xFFFFFF;
    Show("<A HREF=x>あいうえ</A>", 24, 12);  // one row of two cells per page
    ASSERT_EQ(pages.size(), 2u);
    pages[0]->SetAlphaAll(255);
    doc.ClearDirtyRects();
    reveal->HoverAt(kBoxX + 1, kBoxY + 1);
    EXPECT_EQ(reveal->GetHoverText(), Sj("あいうえ"));
    EXPECT_EQ(doc.DirtyRects(), (std::vector<TRect>{Cell(0), Cell(1)})) << "う and え are not on this page";
    renderer.Paint(*pages[0]);
    // The 4 x 4 glyph and the link's underline across its cell.
    EXPECT_EQ(Inked(target, Cell(0)), 16 + 12) << "あ keeps its own shape; う was not drawn over it";
}

TEST_F(RevealTest, RubyIsCentredOverItsGroupAndEveryCharacterKeepsTheBand) {
    fake.glyphs[0x82A0] = TFakeGlyph::Solid(12, 1, 0, 12, 12);  // あ: a bar as wide as the ruby cell
    fake.glyphs[0x82A2] = TFakeGlyph::Solid(12, 1, 0, 12, 12);  // い
    Show("<FONT SIZE=24><RUBY VALUE=あい>漢字漢字</RUBY></FONT>", 200, 48);
    for (int i = 0; i < 4; ++i) {
        const TRect drawn = static_cast<TWdChar&>(Glyph(i)).DrawnRect();
        EXPECT_EQ(drawn.Top, 0) << i;
        EXPECT_EQ(drawn.Left, 24 * i) << i;
    }
    TDIBX& alpha = renderer.AlphaSurface();
    std::vector<int32_t> inkedColumns;
    for (int32_t x = 0; x < 96; ++x)
        if (alpha.GetPixel(x, 0) != 0) inkedColumns.push_back(x);
    std::vector<int32_t> expected;
    for (int32_t x = 18; x < 30; ++x)
        expected.push_back(x);
    for (int32_t x = 66; x < 78; ++x)
        expected.push_back(x);
    EXPECT_EQ(inkedColumns, expected);
}

TEST_F(RevealTest, CapturedVariablesListThePageValues) {
    doc.ParseTags({Sj("<VAR NAME=score> pts")});
    doc.VariableValues() = {"score=12"};
    doc.EvaluateVariables(0, -1);
    doc.Layout(pages, 0, -1);
    TWdPageReveal page(*pages[0], renderer);
    page.CaptureVariables();
    EXPECT_EQ(page.CapturedVariables(), "score=12\r\n");
}

// One picture of one colour without a mask.
class ColourImageList : public ITextImageList {
public:
    void LoadImage(const void*, const std::string&) override {
        frame_.SetSize(4, 4, 32);
        frame_.Clear(static_cast<uint32_t>(frame_.ColorToPixel(0x604020)));
    }
    int FrameCount() const override { return 1; }
    int FrameIndex() const override { return 0; }
    TCustomDIBX* FrameSurface(int index) override { return index == 0 ? &frame_ : nullptr; }
    TCustomDIBX* FrameMask(int) override { return nullptr; }
    bool Animate() override { return ++ticks % 2 == 0; }
    void ReleaseSurfaces() override {}
    void RecreateSurfaces() override {}
    int ticks = 0;

private:
    TDIBX frame_;
};

TEST_F(RevealTest, ImagesTakeTheDocumentOpacityAndAnimate) {
    test::TempDir dir;
    dir.Write("pic.png", "picture");
    CreateFileSystem();
    VrFileManager()->SetBaseDir(dir.Path().string());
    TextImageListFactory() = [] { return std::make_unique<ColourImageList>(); };
    Show("<IMG SRC=pic.png>");
    TWdGlyph& image = Glyph(0);
    ASSERT_EQ(image.GetWidth(), 4);

    struct Case {
        int32_t opacity;
        int32_t alpha;
        std::function<void(TDIBX&, TCustomDIBX&)> reference;
    };
    const TRect whole{0, 0, 4, 4};
    const Case cases[] = {
        {300, 255, [&](TDIBX& t, TCustomDIBX& f) { t.DrawAdd(0, 0, f, whole, false, false, false, 43); }},
        {255, 200, [&](TDIBX& t, TCustomDIBX& f) { t.DrawAlpha(0, 0, f, whole, false, false, false, 200); }},
        {128, 255, [&](TDIBX& t, TCustomDIBX& f) { t.DrawAlpha(0, 0, f, whole, false, false, false, 127); }},
        {255, 255, [&](TDIBX& t, TCustomDIBX& f) { t.Draw(0, 0, f, whole, false, false, false); }},
    };
    auto* list = static_cast<TWdImg&>(image).ImageList();
    for (const Case& c : cases) {
        doc.opacity = c.opacity;
        image.SetAlpha(c.alpha);
        target.Clear(0x101010);
        renderer.Paint(*pages[0]);
        TDIBX expected;
        expected.SetSize(4, 4, 32);
        expected.Clear(0x101010);
        c.reference(expected, *list->FrameSurface(0));
        EXPECT_EQ(target.GetPixel(image.GetScreenX() + 1, image.GetScreenY() + 1), expected.GetPixel(1, 1))
            << c.opacity << " " << c.alpha;
    }

    // Started images animate each step; a frame change invalidates the image.
    doc.textDelay = 0;
    Tick(16);
    EXPECT_EQ(Tick(16), "*");
    EXPECT_EQ(Tick(16), "");
    EXPECT_EQ(doc.DirtyRects().size(), 2u);  // faded in, and its frame changed
    Tick(16);
    EXPECT_TRUE(doc.DirtyRects().empty());
    Tick(16);
    EXPECT_EQ(doc.DirtyRects().size(), 1u);
    TextImageListFactory() = nullptr;
    reveal.reset();
    pages.clear();
    doc.Clear();
    FreeFileSystem();
}

}  // namespace
}  // namespace kavo
