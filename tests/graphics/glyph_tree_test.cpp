/*
 * Tests the glyphs of a TQrWord document from their shared styles up to laid-out pages and
 * variables. ParseTags fills a flat glyph list, and Layout arranges those same glyphs in rows on
 * pages, which gives each a parent, a size and a position. EvaluateVariables inserts the
 * characters of a value behind its variable glyph and ResetVariables takes them out again, so
 * glyph indexes shift between the two calls while text positions do not. The variable tests
 * replace the global ParamMan and the compile hook and restore them afterwards.
 */
#include <gtest/gtest.h>

#include "files/error.h"
#include "script/expression_text_hook.h"
#include "script/param_store.h"
#include "script/parser.h"
#include "tests/graphics/rich_text_fixture.h"
#include "tests/support/expression_writer.h"

namespace kavo {
namespace {

using test::Sj;

TEST(DecorateList, SharedStylesAreCopiedOnWrite) {
    TQrWord doc;
    auto a = std::make_unique<TWdChar>(doc);
    auto b = std::make_unique<TWdChar>(doc);
    // Two characters with equal default values share one style, which therefore has two users.
    ASSERT_EQ(doc.Styles().Count(), 1);
    EXPECT_EQ(a->Style(), b->Style());
    EXPECT_EQ(a->Style()->RefCount(), 2);

    // The style has another user, so the change must go to a copy; b still reads colour -1.
    a->SetColor(0x0000FF);
    EXPECT_NE(a->Style(), b->Style());
    EXPECT_EQ(b->GetColor(), -1);
    EXPECT_EQ(doc.Styles().Count(), 2);
    EXPECT_EQ(b->Style()->RefCount(), 1);

    // b's style is its own: changed in place, then equal to a's, so they share again.
    TDecorate* own = b->Style();
    b->SetFontSize(20);
    EXPECT_EQ(b->Style(), own);
    b->SetFontSize(0);
    // Size 0 undoes the 20, so the new colour makes b's values equal to a's. b then moves to a's
    // style and its old one is freed, which invalidates the pointer own.
    b->SetColor(0x0000FF);
    EXPECT_EQ(b->Style(), a->Style());
    EXPECT_EQ(a->Style()->RefCount(), 2);
    EXPECT_EQ(doc.Styles().Count(), 1);

    a.reset();
    b.reset();
    EXPECT_EQ(doc.Styles().Count(), 0);
}

TEST(DecorateList, ChangeReusesAnEqualStyle) {
    TDecorateList list;
    TDecorateValues red;
    red.color = 0xFF;
    TDecorate* shared = list.Acquire({});
    list.Acquire({});
    TDecorate* other = list.Acquire(red);
    TDecorate* style = shared;
    // Change moves one reference: shared drops from 2 users to 1 and other rises from 1 to 2. The
    // style argument is passed by reference and ends up pointing at the equal style already in the
    // list.
    list.Change(style, red);
    EXPECT_EQ(style, other);
    EXPECT_EQ(other->RefCount(), 2);
    EXPECT_EQ(shared->RefCount(), 1);
    // This is the last user of shared, so the style leaves the list and only the red one remains.
    list.Release(shared);
    EXPECT_EQ(list.Count(), 1);
}

TEST(CharMeasure, CellSizes) {
    struct Case {
        int32_t size;
        uint8_t style;
        const char* ruby;
        int32_t border, shadow;
        int32_t width, height;
    };
    // Ruby adds half the size to the height, 24 + 12 = 36, but at least 1, so size 1 gives 2. Size
    // 0 counts as 12. A border adds to both sides and a shadow once: 24 + 2 × 2 + 3 = 31. With -1
    // the document's own 2 and 1 apply: 24 + 2 × 2 + 1 = 29.
    const Case cases[] = {
        {24, 0, "", 0, 0, 24, 24},  {24, 0, "yomi", 0, 0, 24, 36}, {24, 2, "", 0, 0, 28, 24},
        {24, 2, "r", 0, 0, 28, 36}, {0, 0, "", 0, 0, 12, 12},      {24, 0, "", 2, 3, 31, 31},
        {1, 0, "r", 0, 0, 1, 2},    {24, 0, "", -1, -1, 29, 29},
    };
    TQrWord doc;
    doc.borderWidth = 2;
    doc.shadowOffset = 1;
    for (const Case& c : cases) {
        TWdChar ch(doc);
        ch.SetFontSize(c.size);
        ch.SetFontStyle(c.style);
        ch.SetRuby(c.ruby);
        ch.SetBorderWidth(c.border);
        ch.SetShadow(c.shadow);
        ch.Measure();
        EXPECT_EQ(ch.GetWidth(), c.width) << c.size << " " << c.ruby << " " << c.border;
        EXPECT_EQ(ch.GetHeight(), c.height) << c.size << " " << c.ruby << " " << c.border;
    }
}

TEST(GlyphTree, LineBreakHeightAndShownText) {
    test::TaggedText text(0, 0, "ab<BR><BR>c");
    ASSERT_EQ(text.pages.size(), 1u);
    const TWdGlyph& first = text.Row(0, 0);
    const TWdGlyph& empty = text.Row(0, 1);
    // A break behind text adds no height to its row, while a break alone in a row gets the default
    // 12, so that a blank line keeps its height.
    EXPECT_EQ(first.GetChild(2)->GetHeight(), 0);
    EXPECT_EQ(empty.GetChild(0)->GetHeight(), 12);
    EXPECT_EQ(empty.GetHeight(), 12);

    text.pages[0]->SetAlphaAll(255);
    EXPECT_EQ(text.pages[0]->GetShownText(), "ab\r\n\r\nc");
    // Only glyphs with a non-zero alpha count as shown. The row's break is still at 255, yet it
    // adds nothing behind the hidden b.
    first.GetChild(1)->SetAlpha(0);
    EXPECT_EQ(first.GetShownText(), "a");
    first.GetChild(0)->Hide();
    EXPECT_EQ(first.GetShownText(), "");
    EXPECT_EQ(first.GetChild(0)->GetAlpha(), 0);
    // Alpha is limited to 255.
    first.GetChild(0)->SetAlpha(300);
    EXPECT_EQ(first.GetChild(0)->GetAlpha(), 255);
}

TEST(GlyphTree, NeighboursStopAtLineBreaks) {
    TQrWord doc;
    doc.ParseTags({"ab<BR>c"});
    TWdGlyph* a = doc.GetGlyph(0);
    TWdGlyph* b = doc.GetGlyph(1);
    TWdGlyph* ret = doc.GetGlyph(2);
    TWdGlyph* c = doc.GetGlyph(3);
    // The break ends the chain on its own side: a, b and the break are linked, while c starts a
    // new chain without a previous glyph.
    EXPECT_EQ(a->PrevGlyph(), nullptr);
    EXPECT_EQ(a->NextGlyph(), b);
    EXPECT_EQ(b->NextGlyph(), ret);
    EXPECT_EQ(ret->NextGlyph(), nullptr);
    EXPECT_EQ(c->PrevGlyph(), nullptr);
    EXPECT_EQ(ret->PrevGlyph(), b);
    EXPECT_EQ(c->NextGlyph(), nullptr);
}

TEST(GlyphTree, ScreenAndSurfacePositions) {
    test::TaggedText text(100, 100, "ab<BR>c");
    text.document.x = 10;
    text.document.y = 20;
    const TWdGlyph& c = *text.Row(0, 1).GetChild(0);
    EXPECT_EQ(c.GetScreenX(), 10);
    // The second row starts 12 below the first, so y is 20 + 12 = 32. Surface positions leave out
    // the document's origin.
    EXPECT_EQ(c.GetScreenY(), 32);
    EXPECT_EQ(c.GetSurfaceX(), 0);
    EXPECT_EQ(c.GetSurfaceY(), 12);
    text.pages[0]->SetScroll(5);
    EXPECT_EQ(c.GetScreenY(), 32);
    // Scrolling moves glyphs on the screen only once pageBreak is 0: 32 - 5 = 27.
    text.document.pageBreak = 0;
    EXPECT_EQ(c.GetScreenY(), 27);

    text.document.GetGlyph(1)->Invalidate();
    ASSERT_EQ(text.document.DirtyRects().size(), 1u);
    // This is b on the screen: x = 10 + 12 = 22, and y = 20 - 5 = 15 because the scroll still
    // applies.
    EXPECT_EQ(text.document.DirtyRects()[0], Bounds(22, 15, 12, 12));
}

TEST(GlyphTree, FreedPagesAndGlyphsLeaveNoDanglingLinks) {
    auto text = std::make_unique<test::TaggedText>(100, 100, "ab");
    TWdGlyph* a = text->document.GetGlyph(0);
    EXPECT_NE(a->Parent(), nullptr);
    // The document owns the glyphs and outlives the page, so freeing the page must clear their
    // parent pointers.
    text->pages.clear();
    EXPECT_EQ(a->Parent(), nullptr);

    text->document.Layout(text->pages, 0, -1);
    // In the other direction, a glyph that is deleted must take itself out of its row, which
    // leaves only b there.
    text->document.DeleteGlyph(0);
    EXPECT_EQ(text->Row(0, 0).GetChildCount(), 1);
    text->document.Clear();
    EXPECT_EQ(text->Row(0, 0).GetChildCount(), 0);
}

// Compiles "name" into an expression that yields the variable's value; "!" fails to compile.
void FakeCompile(std::string_view text, TStream& stream) {
    if (text == "!") throw EKavoError("syntax");
    test::WriteCompiledExpression(stream, {{ocTo, "____arg", {test::Var(std::string(text))}}});
}

// Gives each test its own variable store and the fake compiler. TearDown also puts the real hook
// back after a test that has set it to null.
class VariableGlyphTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = ParamMan;
        ParamMan = &store_;
        CompileExpressionTextHook = FakeCompile;
        Set("score", "42");
        // The value yields four glyphs: A, a break for the carriage return, B and the two-byte
        // character; the byte 2 yields none. The second byte of "表" in Shift-JIS is 0x5C, an ASCII
        // backslash, so it must not be taken as a character by itself.
        Set("msg", "A\rB\x02" + Sj("表"));
    }
    void TearDown() override {
        ParamMan = saved_;
        CompileExpressionTextHook = CompileExpressionText;
    }
    void Set(std::string_view name, std::string_view value) {
        TParamCollectionItem& item = store_.AddVariable(PT_STR);
        item.SetName(name);
        item.SetAsStr(value);
    }

    TParamCollection store_;
    TParamCollection* saved_ = nullptr;
};

TEST_F(VariableGlyphTest, ValueCharactersAreInsertedAfterTheVariable) {
    TQrWord doc;
    doc.ParseTags({"<FONT COLOR=#0000FF><A HREF=l>[<VAR NAME=\" msg \">]</A><BR CLEAR>x"});
    ASSERT_EQ(doc.GetGlyphCount(), 5);
    doc.EvaluateVariables(0, -1);
    const uint8_t kinds[] = {kGlyphKindChar,   kGlyphKindVar,    kGlyphKindChar,
                             kGlyphKindReturn, kGlyphKindChar,   kGlyphKindChar,
                             kGlyphKindChar,   kGlyphKindReturn, kGlyphKindChar};
    // The five source glyphs plus the four from the value.
    ASSERT_EQ(doc.GetGlyphCount(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(doc.GetGlyph(i)->GetKind(), kinds[i]) << i;
    const TWdGlyph& a = *doc.GetGlyph(2);
    EXPECT_TRUE(dynamic_cast<const TWdVarChar*>(&a) != nullptr);
    EXPECT_EQ(a.GetCode(), 'A');
    // The tag gives red first, but the stored colour has blue in the high byte, so #0000FF becomes
    // 0xFF0000.
    EXPECT_EQ(a.GetColor(), 0xFF0000);
    EXPECT_EQ(a.GetLink(), "l");
    EXPECT_EQ(doc.GetGlyph(5)->GetCode(), 0x955C);
    // A break that comes from a value does not end the page, unlike the one from the BR CLEAR tag.
    EXPECT_EQ(doc.GetGlyph(3)->GetPageBreak(), 0);
    EXPECT_EQ(doc.GetGlyph(7)->GetPageBreak(), 1);

    // Text positions count the source glyphs only.
    EXPECT_EQ(doc.GetTextPos(doc.GetGlyph(6)), 2);
    // The bracket, variable, bracket and break before x take positions 0 to 3, so x is 4. Position
    // 5 names no glyph, and a null glyph gives 5, the end of the text.
    EXPECT_EQ(doc.GetTextPos(doc.GetGlyph(8)), 4);
    EXPECT_EQ(doc.GlyphAtTextPos(2), 2);
    EXPECT_EQ(doc.GlyphAtTextPos(3), 7);
    EXPECT_EQ(doc.GlyphAtTextPos(5), -1);
    EXPECT_EQ(doc.GetTextPos(nullptr), 5);

    std::vector<std::string> lines{"other=1"};
    doc.GetGlyph(1)->CollectVariables(lines);
    // Collecting the same variable twice must leave a single entry.
    doc.GetGlyph(1)->CollectVariables(lines);
    // The name keeps its spaces and the break is stored as byte 1. The literal is split because B
    // is a hex digit and would otherwise be read as part of the escape.
    EXPECT_EQ(lines, (std::vector<std::string>{"other=1",
                                               " msg =A\x01"
                                               "B" +
                                                   Sj("表")}));

    doc.ResetVariables(0, -1);
    EXPECT_EQ(doc.GetGlyphCount(), 5);
    EXPECT_TRUE(static_cast<TWdOpeVar*>(doc.GetGlyph(1))->Inserted().empty());
}

// A value's characters count no text position, so past the text's characters a position can name no
// glyph while the glyph list goes on: a layout up to it lays the whole text out, as one up to a position
// past the glyph list does, rather than nothing.
TEST_F(VariableGlyphTest, ALayoutPastTheCharactersLaysOutTheWholeText) {
    TQrWord doc;
    doc.ParseTags({"ab<VAR NAME=score>"});
    doc.EvaluateVariables(0, -1);
    ASSERT_EQ(doc.GetGlyphCount(), 5);
    ASSERT_EQ(doc.GlyphAtTextPos(4), -1);
    // 4 is a valid index into the five glyphs but not a text position, 5 is past the list, and -1
    // stands for the end.
    for (const int last : {4, 5, -1}) {
        std::vector<std::unique_ptr<TWdPage>> pages;
        doc.Layout(pages, 0, last);
        EXPECT_EQ(test::Texts(pages), (test::PageTexts{{"ab42"}})) << last;
    }
}

TEST_F(VariableGlyphTest, StoredValuesStandInForEvaluation) {
    TQrWord doc;
    doc.ParseTags({"<VAR NAME=score><VAR NAME=SCORE2><VAR NAME=!><VAR NAME=nothing>"});
    // score has no stored entry and is evaluated to 42. SCORE2 finds its entry regardless of case,
    // and byte 1 in it becomes a break. The name that fails to compile, the unknown variable and
    // the entry without an equals sign add nothing and raise no error.
    doc.VariableValues() = {"score2=x\x01y", "noequals"};
    doc.EvaluateVariables(0, -1);
    std::string text;
    for (int i = 0; i < doc.GetGlyphCount(); ++i)
        text += doc.GetGlyph(i)->GetShownText();
    EXPECT_EQ(text, "42x\r\ny");
}

TEST_F(VariableGlyphTest, WithoutCompilerNothingIsInserted) {
    CompileExpressionTextHook = nullptr;
    TQrWord doc;
    doc.ParseTags({"<VAR NAME=score>"});
    doc.EvaluateVariables(0, -1);
    EXPECT_EQ(doc.GetGlyphCount(), 1);
}

TEST_F(VariableGlyphTest, CopiesForTheHistoryUseTheCapturedValues) {
    TQrWord doc;
    doc.ParseTags(
        {"a<VAR NAME=score><EVENT VALUE=e END><IMG SRC=p.png ALIGN=TOP><DIV ALIGN=RIGHT><BR CLEAR>"});
    doc.EvaluateVariables(0, -1);
    std::vector<std::string> captured;
    for (int i = 0; i < doc.GetGlyphCount(); ++i)
        doc.GetGlyph(i)->CollectVariables(captured);
    // The values are captured while still inserted; the reset then brings the document back to its
    // source glyphs, which are what gets copied.
    doc.ResetVariables(0, -1);

    TQrWord history;
    history.VariableValues() = captured;
    // The store now says 99, so the 42 at the end can only come from the captured values.
    store_.FindVariable("score")->SetAsStr("99");
    history.CopyGlyphs(doc, 0, -1);
    ASSERT_EQ(history.GetGlyphCount(), doc.GetGlyphCount());
    for (int i = 0; i < doc.GetGlyphCount(); ++i) {
        EXPECT_EQ(history.GetGlyph(i)->GetKind(), doc.GetGlyph(i)->GetKind());
        EXPECT_EQ(history.GetGlyph(i)->GetValue(), doc.GetGlyph(i)->GetValue());
    }
    EXPECT_EQ(history.GetGlyph(2)->GetWait(), 1);
    EXPECT_EQ(history.GetGlyph(3)->GetAlign(), kAlignTop);
    EXPECT_EQ(history.GetGlyph(5)->GetPageBreak(), 1);
    history.EvaluateVariables(0, -1);
    EXPECT_EQ(history.GetGlyph(2)->GetText() + history.GetGlyph(3)->GetText(), "42");

    TQrWord part;
    // Both ends of the range are included, so 1 to 2 copies two glyphs.
    part.CopyGlyphs(doc, 1, 2);
    EXPECT_EQ(part.GetGlyphCount(), 2);
}

}  // namespace
}  // namespace kavo
