/*
 * Tests the way from tagged text to glyphs. Tokenize cuts lines into text and tag tokens, TTag
 * splits one tag into a name and attributes, and ParseTags uses the tags to build a document's
 * glyphs and their shared styles. The first tests take the two lower steps alone, and the later
 * ones run ParseTags and look at the glyphs by index. The text is handled as Shift-JIS bytes, so
 * the helpers convert from and to UTF-8 around the calls.
 */
#include <gtest/gtest.h>

#include "files/error.h"
#include "graphics/tag.h"
#include "script/param_store.h"
#include "tests/graphics/rich_text_fixture.h"

namespace kavo {
namespace {

using test::Sj;

// Tokenize works in place: the vector goes in as lines and comes out as tokens, often a different
// number of them.
std::vector<std::string> Tokens(std::vector<std::string> lines) {
    for (auto& line : lines)
        line = Sj(line);
    TQrWord::Tokenize(lines);
    for (auto& token : lines)
        token = platform::Cp932ToUtf8(token);
    return lines;
}

TEST(TagTokenizer, ExampleTable) {
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::string> tokens;
    };
    // Outside PRE, a run of blanks or a line end becomes one blank. Inside it a line end becomes
    // <BR>, except right after the opening tag or right before the closing one. A backslash makes
    // the next character plain text, but stays when nothing follows. Quotes hide a ">" inside a
    // tag and mean nothing in plain text. An unclosed comment takes the rest of the text, with the
    // lines joined by CR LF.
    const Case cases[] = {
        {{"a  b"}, {"a b"}},
        {{"a", "b"}, {"a b"}},
        {{"a ", "b"}, {"a b"}},
        {{"<PRE>a", "b</PRE>"}, {"<PRE>", "a", "<BR>", "b", "</PRE>"}},
        {{"<PRE>a", "</PRE>"}, {"<PRE>", "a", "</PRE>"}},
        {{"<pre>", "a\tb</pre>"}, {"<pre>", "a        b", "</pre>"}},
        {{"<TEXTAREA>a", "b</TEXTAREA>"}, {"<TEXTAREA>", "a", "b", "</TEXTAREA>"}},
        {{"\\<B\\>"}, {"<B>"}},
        {{"\\x"}, {"x"}},
        {{"a\\"}, {"a\\"}},
        {{"x<B>y</B>z"}, {"x", "<B>", "y", "</B>", "z"}},
        {{"a<!-- <B> -->b"}, {"a", "<!-- <B> -->", "b"}},
        {{"<script>x<y</script>z"}, {"<SCRIPT>x<y</SCRIPT>", "z"}},
        {{"a<!--b", "c"}, {"a", "<!--b\r\nc"}},
        {{"<A HREF=\"x>y\">t"}, {"<A HREF=\"x>y\">", "t"}},
        {{"say \"<B>"}, {"say \"<B>"}},
        {{"a<<B>>b"}, {"a", "<<B>", "b"}},
        {{"a>b"}, {"a>b"}},
        {{"\tab"}, {"ab"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.lines), c.tokens) << c.lines[0];
}

// A token longer than 64 KiB is given room for the rest of the text at once: the same token, kept at
// about its own size.
TEST(TagTokenizer, ALongTokenIsTheSameAndKeepsNoSpareRoom) {
    std::string text, expected;
    // Six characters shrink to five each time, as two blanks become one and the CR counts as a
    // blank. The token is therefore 150000 bytes long, well past 64 KiB.
    for (int i = 0; i < 30000; ++i) {
        text += "ab  c\r";
        expected += "ab c ";
    }
    // The long token is ended once by the end of the text and once by a tag.
    for (const std::string& tail : {std::string(), std::string("<B>x")}) {
        std::vector<std::string> lines{"<I>" + text + tail};
        TQrWord::Tokenize(lines);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], "<I>");
        EXPECT_EQ(lines[1], expected);
        EXPECT_LE(lines[1].capacity(), lines[1].size() + lines[1].size() / 4);
    }
}

TEST(TagTokenizer, TrailBytesAreNeverTakenForMarkup) {
    // 表 and ソ end in "\", ー in "[": none of them escapes the "<" after it or starts a keyword.
    EXPECT_EQ(Tokens({"表<B>ソ</B>"}), (std::vector<std::string>{"表", "<B>", "ソ", "</B>"}));
    // Here a real backslash follows the two bytes of ソ, so this "<" is escaped and everything
    // stays one token.
    EXPECT_EQ(Tokens({"ソ\\<表"}), (std::vector<std::string>{"ソ<表"}));
    EXPECT_EQ(Tokens({"ー<I>表\\>"}), (std::vector<std::string>{"ー", "<I>", "表>"}));
    EXPECT_EQ(Tokens({"<PRE>表", "ソ</PRE>"}),
              (std::vector<std::string>{"<PRE>", "表", "<BR>", "ソ", "</PRE>"}));
}

TEST(TagParse, AttributeCutting) {
    struct Case {
        const char* token;
        const char* name;
        std::vector<std::string> attributes;
    };
    // An attribute is stored as name, CR, value, and without the CR when it has no "=". Blanks
    // separate attributes, so "SIZE =5" gives "SIZE" and then a nameless "\r5". Quotes are removed
    // and protect blanks and ">", and an unclosed quote runs up to the end of the tag. Tokens that
    // are comments, empty tags or plain text come back whole as the name.
    const Case cases[] = {
        {"<B>", "<B>", {}},
        {"< font  size=20 >", "<font>", {"size\r20"}},
        {"<A HREF=\"a b\" X>", "<A>", {"HREF\ra b", "X"}},
        {"<A HREF='x>y'>", "<A>", {"HREF\rx>y"}},
        {"<IMG SRC=\"open>", "<IMG>", {"SRC\ropen"}},
        {"<FONT SIZE=>", "<FONT>", {"SIZE\r"}},
        {"<FONT SIZE= COLOR=#FF0000>", "<FONT>", {"SIZE\r", "COLOR\r#FF0000"}},
        {"<FONT SIZE =5>", "<FONT>", {"SIZE", "\r5"}},
        {"<FONT ==>", "<FONT>", {"\r="}},
        {"<FONT NAME=ソフト表 SIZE=20>", "<FONT>", {"NAME\rソフト表", "SIZE\r20"}},
        {"<RUBY VALUE=\"ーソ\">", "<RUBY>", {"VALUE\rーソ"}},
        {"<!-- x -->", "<!-- x -->", {}},
        {"<>", "<>", {}},
        {"ab", "ab", {}},
    };
    for (const Case& c : cases) {
        TTag tag;
        tag.Parse(Sj(c.token));
        EXPECT_EQ(platform::Cp932ToUtf8(tag.NameText()), c.name) << c.token;
        std::vector<std::string> attributes;
        for (const auto& a : tag.Attributes())
            attributes.push_back(platform::Cp932ToUtf8(a));
        EXPECT_EQ(attributes, c.attributes) << c.token;
    }
}

TEST(TagParse, ClassifyAndAttributeValues) {
    TTag tag;
    tag.Parse("<font Color=#FF0000 bcolor=red SCOLOR=#12 align=center flag>");
    EXPECT_EQ(tag.Classify(), kTagFont);
    // The result has red in the low byte, so #FF0000 becomes 0x0000FF, and the short #12 counts as
    // blue 0x12 and becomes 0x120000. A value without "#" gives the default. Names match whatever
    // their case.
    EXPECT_EQ(tag.GetColorAttribute("COLOR", 7), 0x0000FF);
    EXPECT_EQ(tag.GetColorAttribute("BCOLOR", 7), 7);
    EXPECT_EQ(tag.GetColorAttribute("SCOLOR", 7), 0x120000);
    EXPECT_EQ(tag.GetColorAttribute("NONE", 7), 7);
    // The list holds the alignments the caller accepts; a valid word outside it gives the default,
    // as the next check shows.
    EXPECT_EQ(tag.GetAlignAttribute({kAlignLeft, kAlignCenter}, kAlignLeft), kAlignCenter);
    EXPECT_EQ(tag.GetAlignAttribute({kAlignTop}, kAlignBottom), kAlignBottom);
    // An attribute without a value is present and returns empty text, so the default is kept for
    // missing ones.
    EXPECT_EQ(tag.GetAttribute("FLAG", "d"), "");
    EXPECT_EQ(tag.GetAttribute("MISSING", "d"), "d");

    const std::pair<const char*, TTagCode> codes[] = {
        {"</a>", kTagEndA}, {"<IMG SRC=x>", kTagImg}, {"<CLEAR>", kTagClear}, {"<P>", kTagUnknown},
        {"<>", kTagText},   {"text", kTagText},       {"<B", kTagText},       {"<!-- c -->", kTagUnknown},
    };
    for (const auto& [token, code] : codes) {
        // One TTag is used for the whole table, so Parse must replace what the last token left.
        tag.Parse(token);
        EXPECT_EQ(tag.Classify(), code) << token;
    }
}

TEST(TagParse, LoneEqualsSignEndsParsing) {
    // The attribute cutter must use the "=" up even when nothing follows it.
    TTag tag;
    tag.Parse("<FONT SIZE=>");
    EXPECT_EQ(tag.Classify(), kTagFont);
    std::string rest = "=";
    // CutAttribute removes what it returns from its argument. A caller that repeats until the text
    // is empty would never finish if a lone "=" stayed behind.
    EXPECT_EQ(CutAttribute(rest), "\r");
    EXPECT_TRUE(rest.empty());
    test::TaggedText text(0, 0, "<FONT SIZE=20>a<FONT SIZE=>b");
    EXPECT_EQ(text.document.GetGlyph(1)->GetFontSize(), 20);
}

// The pointer is used unchecked, so tests check the glyph count first where the number of glyphs
// is in question.
const TWdGlyph& Glyph(const TQrWord& document, int index) {
    return *document.GetGlyph(index);
}

TEST(ParseTags, FontValues) {
    TQrWord doc;
    // BORDER without a value means 1, and the negative shadow is raised to 0. The inner FONT
    // starts from the outer values, so its unusable COLOR and BORDER leave those in force.
    doc.ParseTags(
        {"<FONT COLOR=#FF0000 BORDER SHADOW=-3 SIZE=20 NAME=X>a<FONT COLOR=red BORDER=x>b</FONT>c"});
    ASSERT_EQ(doc.GetGlyphCount(), 3);
    EXPECT_EQ(Glyph(doc, 0).GetColor(), 0x0000FF);
    EXPECT_EQ(Glyph(doc, 0).GetBorderWidth(), 1);
    EXPECT_EQ(Glyph(doc, 0).GetShadow(), 0);
    EXPECT_EQ(Glyph(doc, 0).GetFontSize(), 20);
    EXPECT_EQ(Glyph(doc, 0).GetFontName(), "X");
    EXPECT_EQ(Glyph(doc, 1).GetColor(), 0x0000FF);  // "red" keeps the colour
    EXPECT_EQ(Glyph(doc, 1).GetBorderWidth(), 1);   // not a number
    EXPECT_EQ(Glyph(doc, 1).GetFontSize(), 20);
    EXPECT_EQ(Glyph(doc, 2).GetColor(), 0x0000FF);  // one pop
    // Two end tags too many must do no harm: b falls back to -1, the value of text outside a FONT,
    // which differs from the border limited to 0.
    doc.ParseTags({"<FONT BORDER=-3>a</FONT></FONT></FONT>b"});
    EXPECT_EQ(Glyph(doc, 0).GetBorderWidth(), 0);
    EXPECT_EQ(Glyph(doc, 1).GetColor(), -1);
    EXPECT_EQ(doc.Styles().Item(0)->Values().borderWidth, 0);
    EXPECT_EQ(doc.Styles().Item(1)->Values().borderWidth, -1);
}

TEST(ParseTags, FontSizeIsBounded) {
    TQrWord doc;
    doc.ParseTags({"<FONT SIZE=2000000000>a</FONT><FONT SIZE=-40>b"});
    EXPECT_EQ(Glyph(doc, 0).GetFontSize(), kMaxTextFontSize);
    EXPECT_EQ(Glyph(doc, 1).GetFontSize(), 0);
    std::vector<std::unique_ptr<TWdPage>> pages;
    doc.Layout(pages, 0, -1);
    EXPECT_EQ(Glyph(doc, 0).GetWidth(), kMaxTextFontSize);
}

TEST(ParseTags, StyleFlagsLinksRubyAndWaits) {
    TParamCollection store;
    store.SetTextDelay(70);
    TParamCollection* saved = ParamMan;
    ParamMan = &store;
    TQrWord doc;
    doc.ParseTags(
        {"<B><I>a</B><U><S>b</I></U></S><NOBR><RUBY VALUE=yomi><A HREF=\"x\\\\y\\n\">c</A></RUBY>"
         "</NOBR><WAIT VALUE=-500>d<WAIT>e</WAIT></WAIT>f"});
    // The global is put back before the first ASSERT, which would leave the test early and leave
    // ParamMan pointing at a dead local.
    ParamMan = saved;
    ASSERT_EQ(doc.GetGlyphCount(), 6);
    EXPECT_EQ(Glyph(doc, 0).GetFontStyle(), 3);
    // Bold is 1, italic 2, underline 4 and strikeout 8. The tags overlap instead of nesting, so
    // </B> must clear its own bit and leave italic on.
    EXPECT_EQ(Glyph(doc, 1).GetFontStyle(), 2 | 4 | 8);
    EXPECT_EQ(Glyph(doc, 2).GetFontStyle(), 0);
    EXPECT_EQ(Glyph(doc, 2).GetNoBreak(), 1);
    EXPECT_EQ(Glyph(doc, 2).GetRuby(), "yomi");
    // In the link an escaped backslash becomes one, and a backslash with n becomes CR LF.
    EXPECT_EQ(Glyph(doc, 2).GetLink(), "x\\y\r\n");
    EXPECT_EQ(Glyph(doc, 3).GetLink(), "");
    EXPECT_EQ(Glyph(doc, 3).GetRuby(), "");
    EXPECT_EQ(Glyph(doc, 3).GetWait(), -500);
    EXPECT_EQ(Glyph(doc, 4).GetWait(), -500);  // no value: the top again
    EXPECT_EQ(Glyph(doc, 5).GetWait(), 70);    // the text delay when the text was read
}

TEST(ParseTags, OperatorGlyphs) {
    TQrWord doc;
    // Both DIV end tags make a glyph too, with the alignment that applies again: right, then left.
    // VAR without a NAME and IMG without a SRC make none, which leaves 15 glyphs.
    doc.ParseTags(
        {"<DIV ALIGN=RIGHT>a<DIV ALIGN=TOP></DIV></DIV><INDENT><UNDENT><BR><BR CLEAR><CLEAR>"
         "<EVENT VALUE=go END><EVENT VALUE=\"a\\\\b\"><VAR NAME=score><VAR><IMG SRC=a.png ALIGN=LEFT>"
         "<IMG SRC=b.png ALIGN=center><IMG>"});
    const uint8_t kinds[] = {kGlyphKindAlign,  kGlyphKindChar,   kGlyphKindAlign,  kGlyphKindAlign,
                             kGlyphKindAlign,  kGlyphKindIndent, kGlyphKindUndent, kGlyphKindReturn,
                             kGlyphKindReturn, kGlyphKindReturn, kGlyphKindEvent,  kGlyphKindEvent,
                             kGlyphKindVar,    kGlyphKindImage,  kGlyphKindImage};
    ASSERT_EQ(doc.GetGlyphCount(), static_cast<int>(std::size(kinds)));
    for (int i = 0; i < doc.GetGlyphCount(); ++i)
        EXPECT_EQ(Glyph(doc, i).GetKind(), kinds[i]) << i;
    EXPECT_EQ(Glyph(doc, 0).GetAlign(), kAlignRight);
    EXPECT_EQ(Glyph(doc, 2).GetAlign(), kAlignLeft);  // TOP is not a DIV alignment
    EXPECT_EQ(Glyph(doc, 3).GetAlign(), kAlignRight);
    EXPECT_EQ(Glyph(doc, 4).GetAlign(), kAlignLeft);
    EXPECT_EQ(Glyph(doc, 7).GetPageBreak(), 0);
    EXPECT_EQ(Glyph(doc, 8).GetPageBreak(), 1);
    EXPECT_EQ(Glyph(doc, 9).GetPageBreak(), 1);
    EXPECT_EQ(Glyph(doc, 10).GetValue(), "go");
    EXPECT_EQ(Glyph(doc, 10).GetWait(), 1);
    EXPECT_EQ(Glyph(doc, 11).GetValue(), "a\\b");
    EXPECT_EQ(Glyph(doc, 11).GetWait(), 0);
    EXPECT_EQ(Glyph(doc, 12).GetValue(), "score");
    EXPECT_EQ(Glyph(doc, 13).GetValue(), "a.png");
    // LEFT is not accepted for an image and falls back to bottom.
    EXPECT_EQ(Glyph(doc, 13).GetAlign(), kAlignBottom);
    EXPECT_EQ(Glyph(doc, 14).GetAlign(), kAlignCenter);
}

TEST(ParseTags, QuotedHrefKeepsItsGreaterThan) {
    TQrWord doc;
    // Tokenize and Parse must agree on the quotes, or the link would be cut at "a".
    doc.ParseTags({"<A HREF=\"a>b\">x</A>"});
    ASSERT_EQ(doc.GetGlyphCount(), 1);
    EXPECT_EQ(Glyph(doc, 0).GetLink(), "a>b");
}

TEST(ParseTags, LinkWithoutHrefFailsAfterTheGlyphsBeforeIt) {
    TQrWord doc;
    // No HREF, an HREF without a value and an empty quoted one are the same error. The document is
    // reused, so a count of 2 also shows that a new parse drops the old glyphs, while a failed one
    // keeps those it had made.
    for (const char* text : {"ab<A>c", "ab<A HREF=>c", "ab<A HREF=\"\">c"}) {
        try {
            doc.ParseTags({text});
            ADD_FAILURE() << text;
        } catch (const EKavoError& e) {
            EXPECT_EQ(e.what(), Sj("<A>タグにHREF値がありません"));
        }
        EXPECT_EQ(doc.GetGlyphCount(), 2) << text;
    }
}

TEST(ParseTags, ShiftJisCharactersAreOneGlyphEach) {
    TQrWord doc;
    doc.ParseTags({Sj("表ソーaｱ")});
    // A two-byte character has its lead byte in the high half, so 表 is 0x955C. The half-width ｱ is
    // a single byte and stays 0xB1.
    const uint16_t codes[] = {0x955C, 0x835C, 0x815B, 'a', 0xB1};
    ASSERT_EQ(doc.GetGlyphCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Glyph(doc, i).GetCode(), codes[i]);
    EXPECT_EQ(Glyph(doc, 0).GetText(), Sj("表"));
}

TEST(ParseTags, EqualStylesAreShared) {
    TQrWord doc;
    doc.ParseTags({"ab<B>c</B>d"});
    // After </B> the d finds the style of "ab" again, which makes three users of it. The next
    // parse must also let go of styles that no glyph uses now.
    ASSERT_EQ(doc.Styles().Count(), 2);
    EXPECT_EQ(doc.Styles().Item(0)->RefCount(), 3);
    EXPECT_EQ(doc.Styles().Item(1)->RefCount(), 1);
    doc.ParseTags({"x"});
    EXPECT_EQ(doc.Styles().Count(), 1);
}

}  // namespace
}  // namespace kavo
