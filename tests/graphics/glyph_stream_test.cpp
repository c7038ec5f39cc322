/*
 * Builds glyph streams in memory with GlyphStreamWriter, loads them into a TQrWord and checks the
 * glyphs and styles that come out. The number given to the writer is the stream's version, which
 * decides the fields a record carries. Glyph records name their style by index, so many checks
 * follow how an index finds its style and how use counts follow the glyphs. Streams cut short or
 * holding impossible counts, indexes or kinds must raise EStreamError.
 */
#include <gtest/gtest.h>

#include "files/error.h"
#include "script/param_store.h"
#include "script/parser.h"
#include "tests/graphics/rich_text_fixture.h"
#include "tests/support/expression_writer.h"
#include "tests/support/glyph_stream_writer.h"

namespace kavo {
namespace {

using test::GlyphStreamStyle;
using test::GlyphStreamWriter;

void Load(TQrWord& doc, const std::string& bytes) {
    // Loading adds to what the document already holds, so a test can parse tags first and then
    // load a stream behind them.
    TMemoryStream stream(bytes);
    doc.LoadFromStream(stream);
}

GlyphStreamStyle RichStyle() {
    GlyphStreamStyle s;
    // The border width of 3 and shadow of 2 differ from the 1 and 0 that streams below version 100
    // yield, so a field read at the wrong version shows up.
    s.refCount = 1;
    s.color = 0xFF;
    s.borderColor = 0x10;
    s.size = 20;
    s.style = 1;
    s.noBreak = 1;
    s.borderWidth = 3;
    s.face = "F";
    s.ruby = "R";
    s.shadow = 2;
    s.shadowColor = 0x123;
    return s;
}

// Points the global ParamMan at a store of the test's own. The old pointer must come back in
// TearDown, because store_ dies with the fixture and ParamMan would otherwise be left pointing at
// it.
class GlyphStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = ParamMan;
        ParamMan = &store_;
    }
    void TearDown() override { ParamMan = saved_; }

    TParamCollection store_;
    TParamCollection* saved_ = nullptr;
};

TEST_F(GlyphStreamTest, FieldsOfEveryVersion) {
    const std::string compiled = test::CompiledExpressionBytes({{ocTo, "____arg", {test::Int(42)}}});
    // The versions sit on both sides of each format step: 100 brings border width and shadow,
    // anything above 100 brings a variable's wait and link, and from 102 a variable carries its
    // name instead of a compiled expression.
    for (int version : {0, 99, 100, 101, 102, 112}) {
        SCOPED_TRACE(version);
        GlyphStreamWriter writer(version);
        writer.Style(RichStyle()).Char('a', 0, "L", 7).Var(0, "score", compiled, 5, "V");
        TQrWord doc;
        Load(doc, writer.Bytes());
        ASSERT_EQ(doc.GetGlyphCount(), 2);
        const TWdGlyph& ch = *doc.GetGlyph(0);
        EXPECT_EQ(ch.GetCode(), 'a');
        EXPECT_EQ(ch.GetLink(), "L");
        EXPECT_EQ(ch.GetWait(), 7);
        EXPECT_EQ(ch.GetColor(), 0xFF);
        EXPECT_EQ(ch.GetBorderColor(), 0x10);
        EXPECT_EQ(ch.GetFontSize(), 20);
        EXPECT_EQ(ch.GetFontStyle(), 1);
        EXPECT_EQ(ch.GetNoBreak(), 1);
        EXPECT_EQ(ch.GetFontName(), "F");
        EXPECT_EQ(ch.GetRuby(), "R");
        EXPECT_EQ(ch.GetBorderWidth(), version >= 100 ? 3 : 1);
        EXPECT_EQ(ch.GetShadow(), version >= 100 ? 2 : 0);
        EXPECT_EQ(ch.GetShadowColor(), version >= 100 ? 0x123 : 0);

        auto& var = static_cast<TWdOpeVar&>(*doc.GetGlyph(1));
        // Both records name style index 0, so they must share one style object and not merely have
        // equal values.
        EXPECT_EQ(var.Style(), static_cast<const TWdChar&>(ch).Style());
        EXPECT_EQ(var.GetWait(), version > 100 ? 5 : 0);
        EXPECT_EQ(var.GetLink(), version > 100 ? "V" : "");
        EXPECT_EQ(var.GetValue(), version >= 102 ? "score" : "");
        EXPECT_EQ(var.Parser() != nullptr, version < 102);
        if (version < 102) {
            // The expression yields the integer 42, whose digits are inserted as two glyphs behind
            // the variable: 2 glyphs become 4, and the new ones take over the variable's font size
            // and wait.
            doc.EvaluateVariables(0, -1);
            ASSERT_EQ(doc.GetGlyphCount(), 4);
            EXPECT_EQ(doc.GetGlyph(2)->GetText() + doc.GetGlyph(3)->GetText(), "42");
            EXPECT_EQ(doc.GetGlyph(2)->GetFontSize(), 20);
            EXPECT_EQ(doc.GetGlyph(2)->GetWait(), var.GetWait());
        }
    }
}

TEST_F(GlyphStreamTest, OperatorAndImageRecords) {
    GlyphStreamWriter writer(102);
    writer.Align(kAlignCenter).Return(true).Return(false).Indent().Undent().Event("go", true).Event("\x02x");
    // The length 14 is spelled out because the payload starts with zero bytes, and a string built
    // from the bare literal would end at the first of them. The record must load as a character
    // with code 'A', the ninth glyph.
    writer.Image("pic.png", kAlignRight, "link", -500)
        .Raw(0x81, std::string("\0\0\0\0\0\0\0\0A\0\0\0\0\0", 14));
    writer.Style({});
    TQrWord doc;
    Load(doc, writer.Bytes());
    const uint8_t kinds[] = {kGlyphKindAlign,  kGlyphKindReturn, kGlyphKindReturn,
                             kGlyphKindIndent, kGlyphKindUndent, kGlyphKindEvent,
                             kGlyphKindEvent,  kGlyphKindImage,  kGlyphKindChar};
    ASSERT_EQ(doc.GetGlyphCount(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(doc.GetGlyph(i)->GetKind(), kinds[i]) << i;
    EXPECT_EQ(doc.GetGlyph(0)->GetAlign(), kAlignCenter);
    EXPECT_EQ(doc.GetGlyph(1)->GetPageBreak(), 1);
    EXPECT_EQ(doc.GetGlyph(2)->GetPageBreak(), 0);
    EXPECT_EQ(doc.GetGlyph(5)->GetValue(), "go");
    EXPECT_EQ(doc.GetGlyph(5)->GetWait(), 1);
    EXPECT_EQ(doc.GetGlyph(6)->GetValue(), "\x02x");
    EXPECT_EQ(doc.GetGlyph(6)->GetWait(), 0);
    EXPECT_EQ(doc.GetGlyph(7)->GetValue(), "pic.png");
    EXPECT_EQ(doc.GetGlyph(7)->GetAlign(), kAlignRight);
    EXPECT_EQ(doc.GetGlyph(7)->GetLink(), "link");
    EXPECT_EQ(doc.GetGlyph(7)->GetWait(), -500);
    EXPECT_EQ(doc.GetGlyph(8)->GetCode(), 'A');
}

TEST_F(GlyphStreamTest, StyleIndexesCountFromTheStyleBase) {
    TQrWord doc;
    // Bold, italic and plain text give three distinct styles, so the loaded one becomes item 3.
    doc.ParseTags({"<B>a</B><I>b</I>c"});
    ASSERT_EQ(doc.Styles().Count(), 3);
    GlyphStreamStyle red;
    red.color = 0x42;
    // An index in the stream is added to the base: 3 + 0 = 3 finds the loaded red style, 3 - 3 = 0
    // finds the bold one. The base has to be set before the load that uses it.
    doc.SetStyleBase(doc.Styles().Count());
    Load(doc, GlyphStreamWriter(112).Style(red).Char('x', 0).Char('y', -3).Bytes());
    ASSERT_EQ(doc.GetGlyphCount(), 5);
    EXPECT_EQ(static_cast<TWdChar*>(doc.GetGlyph(3))->Style(), doc.Styles().Item(3));
    EXPECT_EQ(doc.GetGlyph(3)->GetColor(), 0x42);
    EXPECT_EQ(doc.GetGlyph(4)->GetFontStyle(), 1);  // -3 reaches back to the first style
    // The two users are the parsed 'a' and the loaded 'y'.
    EXPECT_EQ(doc.Styles().Item(0)->RefCount(), 2);
    doc.Clear();
    EXPECT_EQ(doc.StyleBase(), 0);
}

TEST_F(GlyphStreamTest, UseCountsAreRecountedFromTheGlyphs) {
    GlyphStreamStyle lying = RichStyle();
    // The stored counts 99, 5 and 0 are all wrong on purpose. After the load the counts are 3 for
    // "abc", 0 for the style without users, and 2 for 'd' and the variable.
    lying.refCount = 99;
    GlyphStreamStyle unused;
    unused.refCount = 5;
    GlyphStreamStyle plain;
    plain.refCount = 0;
    TQrWord doc;
    Load(doc, GlyphStreamWriter(112)
                  .Style(lying)
                  .Style(unused)
                  .Style(plain)
                  .Text("abc", 0)
                  .Char('d', 2)
                  .Var(2, "v")
                  .Bytes());
    ASSERT_EQ(doc.Styles().Count(), 3);
    EXPECT_EQ(doc.Styles().Item(0)->RefCount(), 3);
    EXPECT_EQ(doc.Styles().Item(1)->RefCount(), 0);
    EXPECT_EQ(doc.Styles().Item(2)->RefCount(), 2);

    // Changing a shared style copies it; freeing every user frees it.
    doc.GetGlyph(0)->SetColor(1);
    // Glyph 0 moves to a style of its own, so the shared one drops from 3 users to 2.
    EXPECT_EQ(doc.Styles().Item(0)->RefCount(), 2);
    while (doc.GetGlyphCount() > 0)
        doc.DeleteGlyph(0);
    // A style goes when its last user lets go. The unused one never had a user to release it, so
    // it alone remains.
    EXPECT_EQ(doc.Styles().Count(), 1);
    EXPECT_EQ(doc.Styles().Item(0)->RefCount(), 0);
}

TEST_F(GlyphStreamTest, DamagedStreamsFailClearly) {
    const std::string compiled = test::CompiledExpressionBytes({{ocTo, "____arg", {test::Int(1)}}});
    // Version 101 is used so that the variable record carries a compiled expression, which puts
    // cuts inside that nested data as well.
    const std::string good = GlyphStreamWriter(101)
                                 .Style(RichStyle())
                                 .Text("ab", 0)
                                 .Var(0, "", compiled, 1, "k")
                                 .Event("e")
                                 .Image("p", 1)
                                 .Return()
                                 .Bytes();
    {
        TQrWord doc;
        Load(doc, good);
        ASSERT_EQ(doc.GetGlyphCount(), 6);
    }
    // Each proper prefix must fail, the empty one included, so no cut may pass for a shorter but
    // complete stream.
    for (size_t n = 0; n < good.size(); ++n) {
        TQrWord doc;
        EXPECT_THROW(Load(doc, good.substr(0, n)), EStreamError) << n;
    }

    // Each entry breaks one thing: the header, a style or glyph count beyond the data, a style
    // index outside the list, an unknown record kind, a length or the compiled expression. With
    // one style and a fresh document, indexes 1 and -1 lie just past either end.
    const std::string bad[] = {
        "QrWordabc" + std::string(8, '\0'),
        GlyphStreamWriter(112).StyleCount(0x7FFFFFFF).Bytes(),
        GlyphStreamWriter(112).GlyphCount(0x7FFFFFFF).Bytes(),
        GlyphStreamWriter(0).Style({}).GlyphCount(1000).Char('a', 0).Bytes(),
        GlyphStreamWriter(112).Style({}).Char('a', 1).Bytes(),
        GlyphStreamWriter(112).Style({}).Char('a', -1).Bytes(),
        GlyphStreamWriter(112).Style({}).Var(5, "x").Bytes(),
        GlyphStreamWriter(112).Raw(8).Char('a', 0).Bytes(),
        GlyphStreamWriter(112).Raw(0).Bytes(),
        GlyphStreamWriter(112).Raw(0x7F).Bytes(),
        GlyphStreamWriter(112).Raw(6, "\xFF\xFF\xFF\x7F").Bytes(),
        GlyphStreamWriter(100).Style({}).Var(0, "", std::string("\x05\0\0\0\x01", 5)).Bytes(),
    };
    for (const std::string& bytes : bad) {
        TQrWord doc;
        EXPECT_THROW(Load(doc, bytes), EStreamError) << testing::PrintToString(bytes);
    }

    // What was read before the damage stays, whole.
    TQrWord doc;
    // The use count of 2 matches the two glyphs kept, so the styles stay consistent with the
    // glyphs even when the load ends in an exception.
    EXPECT_THROW(Load(doc, GlyphStreamWriter(112).Style({}).Text("ab", 0).Raw(12).Bytes()), EStreamError);
    ASSERT_EQ(doc.GetGlyphCount(), 2);
    EXPECT_EQ(doc.Styles().Item(0)->RefCount(), 2);
}

TEST_F(GlyphStreamTest, LoadedTextLaysOut) {
    TQrWord doc;
    // A default cell is 12 wide, so 36 holds three characters. The closing mark "。" would then
    // begin the second line, which is not allowed, so "う" moves down with it.
    doc.width = 36;
    doc.height = 100;
    Load(doc, GlyphStreamWriter(112).Style({}).Text(test::Sj("あいう。"), 0).Bytes());
    std::vector<std::unique_ptr<TWdPage>> pages;
    doc.Layout(pages, 0, -1);
    EXPECT_EQ(test::Texts(pages), (test::PageTexts{{"あい", "う。"}}));
}

}  // namespace
}  // namespace kavo
