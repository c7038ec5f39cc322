// Long texts keep their runs of plain characters compact (TWdCharRun, placed in rows as TWdCharSlice).
// The same tagged texts held once with a glyph for every character and once compact must be the same
// to everything that looks at them: text positions, the ranges they name (layout up to a position,
// copies of a range, a page's first and last position), the rows, the work surfaces, and at every reveal
// step the target's pixels, the dirty rectangles, each row's shown text, hit tests, the cursor and the
// events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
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

// Pieces of tagged text, parted by '|'; plain characters come first and most often, so that runs of
// them form. "pic.png" is a picture of 10 x 14 that changes its frame every third step.
constexpr std::string_view kPieces =
    "あ|い|a|b| |。|「|（|abc de|かきくけこさしすせそ|<BR>|<BR CLEAR>|"
    "<A HREF=\"x\\ny\">|</A>|<RUBY VALUE=かな>|</RUBY>|<EVENT VALUE=e>|<EVENT VALUE=f END>|"
    "<WAIT VALUE=-30>|<WAIT VALUE=400>|<WAIT VALUE=0>|</WAIT>|"
    "<FONT SIZE=20 BORDER=2 SHADOW=1 COLOR=#FF0000>|<FONT SIZE=8>|<FONT COLOR=#00FF00>|</FONT>|"
    "<DIV ALIGN=CENTER>|<DIV ALIGN=RIGHT>|</DIV>|<INDENT>|<UNDENT>|<I>|</I>|<U>|</U>|<S>|</S>|<NOBR>|</NOBR>|"
    "<VAR NAME=v>|<IMG SRC=none.png>|<IMG SRC=pic.png>|<IMG SRC=pic.png ALIGN=CENTER>|"
    "<IMG SRC=pic.png ALIGN=TOP>";

// The string is split while it is still UTF-8 and each piece is converted afterwards. In code page
// 932 the byte of '|', 7C, can also be the second byte of a character (ポ is 83 7C), so a split
// after the conversion could cut through one. For the last piece find gives npos, which min turns
// into the length; start then passes the end and the loop stops.
const std::vector<std::string>& Pieces() {
    static const std::vector<std::string> pieces = [] {
        std::vector<std::string> list;
        for (size_t start = 0; start <= kPieces.size();) {
            const size_t bar = std::min(kPieces.find('|', start), kPieces.size());
            list.push_back(Sj(kPieces.substr(start, bar - start)));
            start = bar + 1;
        }
        return list;
    }();
    return pieces;
}

// Two picks in three come from the first ten pieces, which hold no tags; the third comes from the
// whole list. The 10 below therefore depends on the order in kPieces: a tag placed among the first
// ten would break up the runs. Tags are drawn without regard to pairs, so a closing tag may come
// without its opening one.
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

// Tagged text of exactly the given bytes: sentences with tags between runs, filled up with 'z'.
std::string TextOfBytes(size_t bytes) {
    const std::string sentence =
        Sj("かきくけこ abc de。<FONT COLOR=#00FF00>さしすせそ</FONT>fgh<BR><A HREF=l>ij</A>klmn"
           "<RUBY VALUE=かな>op</RUBY>qrst<EVENT VALUE=e>uvw<WAIT VALUE=-30>xy</WAIT><IMG SRC=pic.png>ab");
    std::string text;
    // Sentences are added whole, so neither a tag nor a two-byte character is cut at the end. What
    // is left is shorter than one sentence and is filled with single bytes, which makes the length
    // exact. A size smaller than one sentence gives a text of 'z' alone.
    while (text.size() + sentence.size() <= bytes)
        text += sentence;
    text.append(bytes - text.size(), 'z');
    return text;
}

// One picture of 10 x 14 in one colour without a mask; its frame changes every third step.
class SizedImageList : public ITextImageList {
public:
    // Both arguments are ignored: the picture has its fixed size and colour whatever the file
    // holds, so a test needs no real image data.
    void LoadImage(const void*, const std::string&) override {
        frame_.SetSize(10, 14, 32);
        frame_.Clear(static_cast<uint32_t>(frame_.ColorToPixel(0x604020)));
    }
    int FrameCount() const override { return 1; }
    int FrameIndex() const override { return 0; }
    TCustomDIBX* FrameSurface(int index) override { return index == 0 ? &frame_ : nullptr; }
    TCustomDIBX* FrameMask(int) override { return nullptr; }
    // True on calls 3, 6, 9 and so on. The count belongs to this list, so two documents report a
    // new frame at the same step only if both call Animate equally often. The surface itself stays
    // the same; what is exercised is the redrawing.
    bool Animate() override { return ++ticks_ % 3 == 0; }
    void ReleaseSurfaces() override {}
    void RecreateSurfaces() override {}

private:
    TDIBX frame_;
    int ticks_ = 0;
};

// The settings Fill copies into a document. The defaults let a test name just the fields in which
// its box differs.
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

// A document of the box holding the text, its variables evaluated; compact or a glyph for every
// character.
void Fill(TQrWord& document, const TBox& box, const std::string& text, bool compact) {
    // This has to be set before ParseTags, which builds the glyphs. 0 lets a text of any length
    // form runs, -1 keeps a glyph for each character; the length of the text then plays no part.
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
    // A place away from the origin makes page and target coordinates differ, so mixing them up
    // shows in the hit tests and the painted pixels.
    document.x = 7;
    document.y = 3;
    document.ParseTags({text});
    // The value for the <VAR NAME=v> tag, with a control character between plain ones. It must be
    // in place before EvaluateVariables runs.
    document.VariableValues() = {"v=xy" + std::string(1, '\x01') + "z"};
    document.EvaluateVariables(0, -1);
}

// One side: a document with its pages, renderer, reveal and target.
struct TSide {
    TSide(const TBox& box, const std::string& text, bool compact) {
        Fill(document, box, text, compact);
        // The callback holds this, and document.target below points at a member, so a TSide must
        // stay where it was built. Joining the events with ';' lets one string comparison check
        // their number and order.
        document.eventCallback = [this](TQrWord&, const std::string& event) { events += event + ";"; };
        target.SetSize(260, 200, 32);
        target.Clear(0x102030);
        document.target = &target;
        document.clipRect = target.GetBoundsRect();
        document.Layout(pages, 0, -1);
    }
    // Draws the page into the renderer's work surfaces and starts a fresh reveal on it, dropping
    // that of the page shown before. at() throws on a bad page number before the unchecked access
    // in the next line.
    void Show(size_t page) {
        renderer.Draw(*pages.at(page), true);
        reveal = std::make_unique<TWdPageReveal>(*pages[page], renderer);
    }

    // The order of the members matters: the renderer is initialised with the document, and the
    // reveal is destroyed before the pages and the renderer it refers to.
    TQrWord document;
    TWdRenderer renderer{document};
    std::vector<std::unique_ptr<TWdPage>> pages;
    std::unique_ptr<TWdPageReveal> reveal;
    TDIBX target;
    std::string events;
};

// Guards the comparisons against proving nothing: if the compact side held no runs, two equal
// plain documents would be compared.
bool HasRuns(const TQrWord& document) {
    for (int i = 0; i < document.GetGlyphCount(); ++i)
        if (document.GetGlyph(i)->GetKind() == kGlyphKindRun) return true;
    return false;
}

// The document's glyphs with a run's characters one by one, as (kind, code, count of characters).
std::vector<std::tuple<int, int, int>> Spread(const TQrWord& document) {
    // Brings both forms to one list: a run of "ab" becomes two character entries, each with count
    // 1, just as two separate glyphs give. Equal lists mean that the same characters and tags were
    // parsed, however they are stored.
    std::vector<std::tuple<int, int, int>> glyphs;
    for (int i = 0; i < document.GetGlyphCount(); ++i) {
        const TWdGlyph& g = *document.GetGlyph(i);
        if (g.GetKind() == kGlyphKindRun) {
            for (const uint16_t code : static_cast<const TWdCharRun&>(g).Codes())
                glyphs.emplace_back(kGlyphKindChar, code, 1);
            continue;
        }
        glyphs.emplace_back(g.GetKind(), g.GetCode(), g.GetCharCount());
    }
    return glyphs;
}

// What a text position names: the glyph's kind, the character's code, the position it stands at (found
// back from the glyph) and whether it was found.
std::vector<int> AtTextPos(const TQrWord& document, int position) {
    // -7 marks an offset that was not filled in: for a run it makes at() throw, for another glyph
    // it shifts the position returned.
    int32_t offset = -7;
    const int index = document.GlyphAtTextPos(position, &offset);
    const TWdGlyph* g = document.GetGlyph(index);
    // The bare index is returned only where there is no glyph, so both documents must answer a
    // position outside the text with the same index. For a position that is found the index is
    // left out, as it differs once a run stands for many glyphs. A run starting at position 4 and
    // found with offset 2 gives its third code and position 6.
    if (g == nullptr) return {index};
    if (g->GetKind() == kGlyphKindRun)
        return {kGlyphKindChar, static_cast<const TWdCharRun*>(g)->Codes().at(static_cast<size_t>(offset)),
                document.GetTextPos(g) + offset};
    return {g->GetKind(), g->GetCode(), document.GetTextPos(g) + offset};
}

// Every glyph of a row as (kind, code, x, y, width, height, alpha), a slice's characters one by one as
// the characters they stand for.
std::vector<std::vector<int32_t>> RowGlyphs(const TWdGlyph& row) {
    // A slice's CharBounds are set against X() and Y() of single glyphs, so they must be in the
    // row's coordinates and not relative to the slice. Each character's own alpha is taken because
    // characters of one slice can be at different stages of fading in.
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

using TPages = std::vector<std::unique_ptr<TWdPage>>;

// An ASSERT here leaves only this function, so a caller that must not go on has to ask
// HasFailure() itself. The counts of pages and rows are asserted because the loops index the
// compact side by the plain side's counts.
void ExpectSameLayout(TQrWord& plain, const TPages& plainPages, TQrWord& compact,
                      const TPages& compactPages) {
    ASSERT_EQ(plainPages.size(), compactPages.size());
    EXPECT_EQ(plain.width, compact.width);
    for (size_t p = 0; p < plainPages.size(); ++p) {
        TWdPage& a = *plainPages[p];
        TWdPage& b = *compactPages[p];
        EXPECT_EQ(a.GetHeight(), b.GetHeight());
        EXPECT_EQ(a.GetText(), b.GetText());
        EXPECT_EQ(a.GetShownText(), b.GetShownText());
        EXPECT_EQ(plain.FirstTextPos(a), compact.FirstTextPos(b)) << "page " << p;
        EXPECT_EQ(plain.LastTextPos(a), compact.LastTextPos(b)) << "page " << p;
        ASSERT_EQ(a.GetChildCount(), b.GetChildCount()) << "page " << p;
        for (int r = 0; r < a.GetChildCount(); ++r) {
            TWdGlyph& ra = *a.GetChild(r);
            TWdGlyph& rb = *b.GetChild(r);
            EXPECT_EQ(ra.GetBoundsRect(), rb.GetBoundsRect()) << "page " << p << " row " << r;
            EXPECT_EQ(ra.GetAlign(), rb.GetAlign());
            EXPECT_EQ(RowGlyphs(ra), RowGlyphs(rb)) << "page " << p << " row " << r;
            EXPECT_EQ(plain.FirstTextPos(ra), compact.FirstTextPos(rb)) << "page " << p << " row " << r;
            EXPECT_EQ(plain.LastTextPos(ra), compact.LastTextPos(rb)) << "page " << p << " row " << r;
        }
    }
}

// Size and depth are compared first, so that each row locked in one surface exists in the other.
// Rows are compared one at a time over their pixels alone, which leaves out any padding at the row
// ends: 10 pixels of 32 bits are 40 bytes. The depth must be a whole number of bytes.
bool SamePixels(TCustomDIBX& a, TCustomDIBX& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetBitCount() != b.GetBitCount())
        return false;
    const size_t bytes = static_cast<size_t>(a.GetWidth()) * static_cast<size_t>(a.GetBitCount() / 8);
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        if (std::memcmp(a.Lock(0, y), b.Lock(0, y), bytes) != 0) return false;
    return true;
}

// The area the rectangles cover, however they cut it: bands of rows, each with its spans of columns,
// alike neighbouring bands joined.
using TArea = std::vector<std::tuple<int32_t, int32_t, std::vector<std::pair<int32_t, int32_t>>>>;
TArea AreaOf(const std::vector<TRect>& rects) {
    std::vector<int32_t> ys;
    for (const TRect& r : rects) {
        ys.push_back(r.Top);
        ys.push_back(r.Bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    TArea area;
    // The bands lie between neighbouring edges, so a rectangle covers a band fully or not at all.
    // Writing k + 1 < size() keeps an empty list from wrapping round below zero.
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        std::vector<std::pair<int32_t, int32_t>> spans;
        for (const TRect& r : rects)
            if (!RectIsEmpty(r) && r.Top <= ys[k] && ys[k + 1] <= r.Bottom)
                spans.emplace_back(r.Left, r.Right);
        // Sorted by left edge, the spans can be joined in one pass, each looking only at the last
        // joined one. The max is needed because a span may lie wholly inside the one before it.
        std::sort(spans.begin(), spans.end());
        std::vector<std::pair<int32_t, int32_t>> joined;
        for (const auto& span : spans) {
            if (!joined.empty() && span.first <= joined.back().second)
                joined.back().second = std::max(joined.back().second, span.second);
            else
                joined.push_back(span);
        }
        if (joined.empty()) continue;
        // Bands are joined only if they touch: after an uncovered band, which is skipped above,
        // the last bottom no longer equals ys[k]. Edges of empty rectangles cut bands as well, and
        // this join removes those cuts again.
        if (!area.empty() && std::get<1>(area.back()) == ys[k] && std::get<2>(area.back()) == joined)
            std::get<1>(area.back()) = ys[k + 1];
        else
            area.emplace_back(ys[k], ys[k + 1], joined);
    }
    return area;
}

// What a hit test finds at a point of the target: the character (a slice's, under the point) or glyph
// as (kind, code, screen rectangle, alpha, text position); {-1} for nothing.
std::vector<int32_t> HitAt(const TSide& side, int32_t x, int32_t y) {
    const TWdGlyph* g = side.reveal->GlyphAt(x, y);
    if (g == nullptr) return {-1};
    int32_t kind = g->GetKind();
    int32_t code = g->GetCode();
    TRect cell = Bounds(g->GetScreenX(), g->GetScreenY(), g->GetWidth(), g->GetHeight());
    int32_t alpha = g->GetAlpha();
    int32_t position = side.document.GetTextPos(g);
    if (kind == kGlyphKindSlice) {
        const auto& slice = static_cast<const TWdCharSlice&>(*g);
        const int32_t w = slice.CellWidth();
        // Finds the character from the distance to the slice's left edge. With cells 6 wide and
        // the slice at 20, x = 33 gives 13 / 6 = 2, the third character, whose cell is 32..38. The
        // max avoids a division by zero. The {-2} cannot come from the plain side, so an index
        // outside the slice fails the comparison.
        const int32_t k = (x - g->GetScreenX()) / std::max(w, 1);
        if (k < 0 || k >= slice.Count()) return {-2};
        kind = kGlyphKindChar;
        code = slice.CodeAt(k);
        cell = Bounds(cell.Left + w * k, cell.Top, w, cell.Height());
        alpha = slice.CharAlpha(k);
        position += k;
    }
    return {kind, code, cell.Left, cell.Top, cell.Right, cell.Bottom, alpha, position};
}

class CompactTextTest : public ::testing::Test {
protected:
    // Sets up global state that the documents use: the rasterizer, the tick gap, the file system
    // and the image factory. The file system must exist before its base directory is set. The
    // content of pic.png is no image, which is enough because the factory's lists ignore it;
    // none.png is not written at all.
    void SetUp() override {
        // Glyphs that leave part of their cell empty and one that reaches past it.
        fake.defaultGlyph = TFakeGlyph::Solid(9, 10, 1, 11, 12, 40);
        fake.glyphs[static_cast<uint16_t>('b')] = TFakeGlyph::Solid(16, 12, 2, 12, 12);
        FontPixelMan().SetRasterizer(&fake);
        TickGap = 0;
        dir.Write("pic.png", "picture");
        CreateFileSystem();
        VrFileManager()->SetBaseDir(dir.Path().string());
        TextImageListFactory() = [] { return std::make_unique<SizedImageList>(); };
    }
    // Runs after the test body, when its documents are gone, and before the fixture's members are
    // destroyed. The rasterizer pointer must be taken back here, since it points at the member
    // fake.
    void TearDown() override {
        TextImageListFactory() = nullptr;
        FreeFileSystem();
        FontPixelMan().SetRasterizer(nullptr);
        TickGap = 0;
    }

    // Text positions and the ranges they name: every position names the same character, a layout up to
    // a position and a copy of a range hold the same characters.
    void ComparePositions(const TBox& box, const std::string& text, std::mt19937& random) {
        TQrWord plain, compact;
        Fill(plain, box, text, false);
        Fill(compact, box, text, true);
        ASSERT_EQ(Spread(plain), Spread(compact));
        const int total = plain.GetTextPos(nullptr);
        ASSERT_EQ(compact.GetTextPos(nullptr), total);
        // Places count each character of a run on its own, so the same place numbers name the same
        // content in both documents. The ranges copied below rely on this.
        ASSERT_EQ(compact.GetPlaceCount(), plain.GetGlyphCount());
        // Keeps long texts affordable. Below 400 positions the stride is 1 and each is tried; with
        // 1000 it is 5, and the walk goes -1, 0, 1, 2, 7, 12. Position -1 lies outside the text
        // and must be answered alike too.
        const int stride = std::max(1, total / 200);
        for (int p = -1; p <= total + 1; p += p < 2 || p > total - 3 ? 1 : stride)
            ASSERT_EQ(AtTextPos(plain, p), AtTextPos(compact, p)) << "position " << p;

        const int places = plain.GetGlyphCount();
        // Gives a number from -1 to n inclusive, so both the value before the start and the one at
        // the end can come up: for n = 10, random() % 12 is 0..11, less 1.
        const auto somewhere = [&](int n) {
            return static_cast<int>(random() % static_cast<unsigned>(n + 2)) - 1;
        };
        std::vector<int> lasts = {-1, 0, 1, total - 1, total, places};
        for (int i = 0; i < 4; ++i)
            lasts.push_back(somewhere(total));
        for (const int last : lasts) {
            TPages a, b;
            // Set again for each layout, so that both start from the box's width whatever the
            // previous layout left there.
            plain.width = compact.width = box.width;
            plain.Layout(a, 0, last);
            compact.Layout(b, 0, last);
            SCOPED_TRACE("laid out up to " + std::to_string(last));
            ExpectSameLayout(plain, a, compact, b);
        }

        // In places, ends included: the whole document, a single place, an inner part, and a range
        // running past the end. The random ones add starts of -1 and starts or ends in the middle
        // of a run, which the copy has to cut.
        std::vector<std::pair<int, int>> ranges = {
            {0, -1}, {1, 1}, {2, places - 2}, {places - 1, places + 5}};
        for (int i = 0; i < 4; ++i) {
            const int first = somewhere(places);
            ranges.emplace_back(first, first + static_cast<int>(random() % 40));
        }
        for (const auto& [first, last] : ranges) {
            SCOPED_TRACE("copied " + std::to_string(first) + " .. " + std::to_string(last));
            TQrWord copyA, copyB;
            copyA.width = copyB.width = box.width;
            copyA.height = copyB.height = box.height;
            copyA.CopyGlyphs(plain, first, last);
            copyB.CopyGlyphs(compact, first, last);
            ASSERT_EQ(Spread(copyA), Spread(copyB));
            TPages a, b;
            copyA.Layout(a, 0, -1);
            copyB.Layout(b, 0, -1);
            ExpectSameLayout(copyA, a, copyB, b);
        }
    }

    // Shows each page of both sides, then reveals, paints, hit-tests and hovers step by step.
    void Compare(const TBox& box, const std::string& text, std::mt19937& random) {
        SCOPED_TRACE(text.size() > 300 ? text.substr(0, 300) + "..." : text);
        ComparePositions(box, text, random);
        // A failed ASSERT in ComparePositions returns only from there; without this check the
        // reveal would go on with documents already known to differ.
        if (::testing::Test::HasFailure()) return;
        TSide plain(box, text, false), compact(box, text, true);
        // Both must hold for the comparison to mean something, so a text given to Compare needs
        // plain characters outside links and ruby.
        EXPECT_FALSE(HasRuns(plain.document));
        EXPECT_TRUE(HasRuns(compact.document));
        ExpectSameLayout(plain.document, plain.pages, compact.document, compact.pages);
        if (::testing::Test::HasFailure()) return;
        // Indexing the compact side by the plain side's row count relies on ExpectSameLayout
        // having passed.
        const auto sameRows = [&](size_t page) {
            TWdPage& a = *plain.pages[page];
            TWdPage& b = *compact.pages[page];
            if (a.GetShownText() != b.GetShownText()) return false;
            for (int r = 0; r < a.GetChildCount(); ++r)
                if (a.GetChild(r)->GetShownText() != b.GetChild(r)->GetShownText()) return false;
            return true;
        };
        for (size_t page = 0; page < plain.pages.size() && page < 3; ++page) {
            plain.Show(page);
            compact.Show(page);
            EXPECT_TRUE(SamePixels(plain.renderer.ColorSurface(), compact.renderer.ColorSurface()));
            EXPECT_TRUE(SamePixels(plain.renderer.AlphaSurface(), compact.renderer.AlphaSurface()));
            for (int step = 0; step < 300; ++step) {
                SCOPED_TRACE("page " + std::to_string(page) + " step " + std::to_string(step));
                // Drawn once for each step and read by both sides, so they see the same time pass.
                // Gaps of 0 to 59 mix steps without progress with ones that reveal several
                // characters at once.
                TickGap = static_cast<int32_t>(random() % 60);
                bool doneA = false, doneB = false;
                std::string shownA, shownB;
                plain.reveal->RevealTick(doneA, shownA);
                compact.reveal->RevealTick(doneB, shownB);
                ASSERT_EQ(doneA, doneB);
                ASSERT_EQ(shownA, shownB);
                ASSERT_EQ(AreaOf(plain.document.DirtyRects()), AreaOf(compact.document.DirtyRects()));
                ASSERT_TRUE(sameRows(page));
                ASSERT_EQ(plain.reveal->IsBusy(), compact.reveal->IsBusy());
                ASSERT_EQ(plain.reveal->GetRevealedText(), compact.reveal->GetRevealedText());
                ASSERT_EQ(plain.document.cursorX, compact.document.cursorX);
                ASSERT_EQ(plain.document.cursorY, compact.document.cursorY);
                ASSERT_EQ(plain.document.cursorHeight, compact.document.cursorHeight);
                ASSERT_EQ(plain.events, compact.events);
                // Where characters are fading in (behind the cursor), not yet shown (ahead of it), and
                // anywhere.
                const int32_t cx = plain.document.x + plain.document.cursorX;
                const int32_t cy = plain.document.y + plain.document.cursorY + 1;
                const std::pair<int32_t, int32_t> probes[] = {
                    {cx - 1, cy},
                    {cx + 1, cy},
                    {static_cast<int32_t>(random() % 140), static_cast<int32_t>(random() % 80)},
                    {static_cast<int32_t>(random() % 140), static_cast<int32_t>(random() % 80)}};
                for (const auto& [x, y] : probes)
                    ASSERT_EQ(HitAt(plain, x, y), HitAt(compact, x, y)) << x << ", " << y;
                // Steps 3, 10, 17 and so on. The hover comes before Paint, so what it redraws is
                // part of the pixels compared in the same step.
                if (step % 7 == 3) {
                    const auto [x, y] = probes[2];
                    plain.reveal->HoverAt(x, y);
                    compact.reveal->HoverAt(x, y);
                    ASSERT_EQ(plain.reveal->GetHoverText(), compact.reveal->GetHoverText());
                    ASSERT_EQ(AreaOf(plain.document.DirtyRects()), AreaOf(compact.document.DirtyRects()));
                }
                plain.renderer.Paint(*plain.pages[page]);
                compact.renderer.Paint(*compact.pages[page]);
                ASSERT_TRUE(SamePixels(plain.target, compact.target));
                ASSERT_TRUE(SamePixels(plain.renderer.ColorSurface(), compact.renderer.ColorSurface()));
                // Leaves only after the last step has been painted and compared. A page still
                // unfinished after 300 steps is simply left there.
                if (doneA) break;
            }
            EXPECT_TRUE(sameRows(page));
        }
    }

    platform::TFakeFontRasterizer fake;
    test::TempDir dir;
};

TEST_F(CompactTextTest, RandomTextsBehaveAsGlyphByGlyph) {
    std::mt19937 random(20240611);
    const TBox boxes[] = {
        {},
        {.width = 200, .height = 120, .lineSpacing = 3, .border = 1, .shadow = 2},
        {.width = 0, .height = 0, .pageBreak = 0},
        {.width = 90, .height = 40, .pageBreak = 0, .textDelay = 0, .fadeDivisor = 0},
        {.width = 60, .height = 200, .fontSize = 16, .textDelay = 20, .fadeDivisor = 1},
    };
    // Each of the five boxes gets six rounds, and the texts grow from 10 to 39 pieces. The fixed
    // seed makes a failing round repeatable.
    for (int round = 0; round < 30; ++round)
        Compare(boxes[round % std::size(boxes)], RandomText(random, 10 + round % 30), random);
}

TEST_F(CompactTextTest, DocumentsBehaveAsGlyphByGlyph) {
    std::mt19937 random(11);
    // Just below the size from which a text is kept compact, and above it.
    const std::string below = TextOfBytes(TQrWord::kCompactTextBytes - 1);
    const std::string above = TextOfBytes(TQrWord::kCompactTextBytes + 900);
    // compactFrom is left at its default here, so the length alone decides. Compare, further down,
    // sets it itself, and there even the shorter text is held in runs.
    for (const auto& [text, compact] : {std::pair{below, false}, std::pair{above, true}}) {
        TQrWord document;
        document.ParseTags({text});
        EXPECT_EQ(HasRuns(document), compact) << text.size();
    }
    const struct {
        const char* what;
        std::string text;
        TBox box;
    } cases[] = {
        {"tags around runs",
         Sj("<FONT COLOR=#00FF00>abc</FONT>def<BR><A HREF=x>gh</A>ijk<EVENT VALUE=e>lmn<RUBY VALUE=かな>op"
            "</RUBY>qr<WAIT VALUE=-30>st</WAIT><VAR NAME=v>uv<BR CLEAR>wx<INDENT>yzabcdefghij<UNDENT>kl<BR>"),
         {}},
        {"sized images among runs",
         Sj("abcdefgh<IMG SRC=pic.png>ijklmnop<IMG SRC=pic.png ALIGN=CENTER>qrstuvwx yz<IMG SRC=pic.png "
            "ALIGN=TOP>ab"),
         {.width = 100, .height = 50, .border = 1}},
        {"a text just below the size kept compact", below, {.width = 130, .height = 70}},
        {"a text above it", above, {.width = 90, .height = 60, .pageBreak = 0, .textDelay = 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Compare(c.box, c.text, random);
    }
}

TEST_F(CompactTextTest, AWordFarLongerThanItsRowPaintsAsGlyphByGlyph) {
    std::mt19937 random(7);
    // Without a space there is nowhere to break the word between words. Every third character is
    // 'b', whose glyph reaches past its cell, so neighbouring characters overlap all along the
    // run.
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
    // Returns to 10 at the end, so the link is entered again after the pointer has been elsewhere;
    // the last check expects its text then.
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
    document.ParseTags({std::string(TQrWord::kCompactTextBytes - 1, 'a')});
    EXPECT_FALSE(HasRuns(document));
    // The limit is inclusive: one byte less gives single glyphs, exactly this many gives one run.
    // Each 'a' is one byte and one character, so the byte limit is also the expected character
    // count.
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
    // "ab" and "gh" are one run each; c, d of the link and e, f under the ruby are a glyph each.
    EXPECT_EQ(kinds, "RccccR");
}

}  // namespace
}  // namespace kavo
