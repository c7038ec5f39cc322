// The FreeType rasteriser over the installed IPA fonts (fonts-ipafont-gothic, fonts-ipafont-mincho).
#include "platform/font_rasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text_encoding.h"

namespace kavo::platform {
namespace {

// Codes are CP932 values held in 16 bits: a double-byte character keeps its lead byte in the high
// half, while half-width katakana and ASCII stay at or below 0xFF. The width check further down
// relies on that split.
constexpr uint16_t kHiraganaA = 0x82A0;  // あ
constexpr uint16_t kKanji = 0x8ABF;      // 漢
constexpr uint16_t kHalfKatakanaA = 0xB1;

// Takes the face in UTF-8 but stores it in CP932. The struct starts zeroed and at most sizeof
// FaceName - 1 bytes are copied, so the name stays terminated even when it is cut; the cut itself
// is by bytes and ignores character boundaries.
TLogFont LogFont(const char* utf8Face, int32_t height, int32_t weight = 400) {
    TLogFont font{};
    const std::string face = Utf8ToCp932(utf8Face);
    std::memcpy(font.FaceName, face.data(), std::min(face.size(), sizeof font.FaceName - 1));
    font.Height = height;
    font.Weight = weight;
    return font;
}

struct TBitmap {
    TGlyphMetrics metrics;
    std::vector<uint8_t> bits;
};

// Asks twice: a null buffer yields the byte count and the metrics, then a buffer of that size is
// filled and must report the same count. EXPECT doesn't stop the function, so a negative size is
// clamped to 0 before it can become a huge size_t in resize. The caller gets the metrics of the
// first call.
TBitmap Render(IFont& font, uint16_t code, TGlyphFormat format) {
    TBitmap out;
    const int64_t size = font.GetGlyphOutline(code, format, out.metrics, nullptr, 0);
    EXPECT_GE(size, 0);
    out.bits.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
    TGlyphMetrics again;
    EXPECT_EQ(font.GetGlyphOutline(code, format, again, out.bits.data(), out.bits.size()), size);
    return out;
}

class FontRasterizer : public ::testing::Test {
protected:
    IFontRasterizer& rasterizer = SystemFontRasterizer();
};

TEST_F(FontRasterizer, KanaAndKanjiRenderInEveryFormat) {
    // The height is positive and so means the cell, which is why no glyph box below may be taller
    // than 24.
    std::unique_ptr<IFont> font = rasterizer.CreateFont(LogFont("ＭＳ ゴシック", 24));
    ASSERT_NE(font, nullptr);
    TOutlineTextMetrics metrics;
    ASSERT_TRUE(font->GetOutlineTextMetrics(metrics));
    for (uint16_t code : {kHiraganaA, kKanji, kHalfKatakanaA, uint16_t{'A'}}) {
        for (TGlyphFormat format :
             {TGlyphFormat::Mono, TGlyphFormat::Gray2, TGlyphFormat::Gray4, TGlyphFormat::Gray8}) {
            const TBitmap glyph = Render(*font, code, format);
            const TGlyphMetrics& m = glyph.metrics;
            // Names the code and format in any failure of this round, since the same checks run
            // for 16 combinations.
            SCOPED_TRACE(testing::Message() << std::hex << code << " format " << static_cast<int>(format));
            ASSERT_GT(m.BlackBoxX, 2);
            ASSERT_GT(m.BlackBoxY, 2);
            EXPECT_LE(m.BlackBoxY, 24);
            // The size has to be whole rows with any padding counted in, so rows are stepped by
            // GlyphRowBytes and not by the box's width.
            EXPECT_EQ(glyph.bits.size(),
                      static_cast<size_t>(GlyphRowBytes(format, m.BlackBoxX) * m.BlackBoxY));
            EXPECT_GT(m.OriginY, 0);
            EXPECT_LE(m.OriginY, 22);
            EXPECT_GE(m.OriginX, 0);
            // A fixed face: full-width characters an em wide, half-width ones half of it.
            EXPECT_NEAR(m.CellIncX, code > 0xFF ? metrics.EmSquare : metrics.EmSquare / 2.0, 1.0);
            const int32_t maxLevel = GlyphMaxLevel(format);
            int set = 0;
            bool full = false;
            for (int32_t y = 0; y < m.BlackBoxY; ++y)
                for (int32_t x = 0; x < m.BlackBoxX; ++x) {
                    const uint8_t* row = glyph.bits.data() + y * GlyphRowBytes(format, m.BlackBoxX);
                    // Mono packs eight pixels to a byte with the leftmost in the top bit: x = 10
                    // reads byte 1 shifted right by 5. The other formats hold one level per byte.
                    const int level = format == TGlyphFormat::Mono ? (row[x / 8] >> (7 - x % 8)) & 1 : row[x];
                    EXPECT_LE(level, maxLevel);
                    set += level > 0;
                    full = full || level == maxLevel;
                }
            // More than ten inked pixels rule out an empty bitmap, and one pixel at the top level
            // shows that the format's whole range is reached rather than levels scaled too low.
            EXPECT_GT(set, 10);
            EXPECT_TRUE(full);
        }
    }
}

TEST_F(FontRasterizer, MetricsFollowTheHeightsMeaning) {
    // The same number is given with both signs, so the differences checked below come only from
    // how the sign is read.
    std::unique_ptr<IFont> cell = rasterizer.CreateFont(LogFont("ＭＳ 明朝", 20));
    std::unique_ptr<IFont> em = rasterizer.CreateFont(LogFont("ＭＳ 明朝", -20));
    ASSERT_TRUE(cell && em);
    TOutlineTextMetrics c, e;
    ASSERT_TRUE(cell->GetOutlineTextMetrics(c));
    ASSERT_TRUE(em->GetOutlineTextMetrics(e));
    EXPECT_EQ(c.Height, 20);  // a positive height is the cell
    EXPECT_EQ(c.Ascent + c.Descent, 20);
    EXPECT_GT(c.Ascent, c.Descent);
    EXPECT_EQ(e.EmSquare, 20);  // a negative one the em
    EXPECT_GT(e.Height, 20);
    EXPECT_GE(c.UnderscoreSize, 1);
    EXPECT_LT(c.UnderscorePosition, 0);
    EXPECT_GT(c.StrikeoutPosition, 0);
    EXPECT_LT(c.StrikeoutPosition, c.Ascent);

    // Extreme heights still give a usable font: 1 << 30 is held to kMaxFontHeight, and 0 selects
    // kDefaultCellHeight.
    std::unique_ptr<IFont> huge = rasterizer.CreateFont(LogFont("ＭＳ 明朝", 1 << 30));
    std::unique_ptr<IFont> zero = rasterizer.CreateFont(LogFont("ＭＳ 明朝", 0));
    TOutlineTextMetrics h, z;
    ASSERT_TRUE(huge->GetOutlineTextMetrics(h));
    ASSERT_TRUE(zero->GetOutlineTextMetrics(z));
    EXPECT_EQ(h.Height, kMaxFontHeight);
    EXPECT_EQ(z.Height, kDefaultCellHeight);
}

TEST_F(FontRasterizer, BlankCharactersHaveNoBitmap) {
    std::unique_ptr<IFont> font = rasterizer.CreateFont(LogFont("ＭＳ ゴシック", 16));
    int32_t advances = 0;
    for (uint16_t code : {uint16_t{' '}, uint16_t{0x8140}}) {  // half- and full-width space
        TGlyphMetrics m;
        // A blank reports 0 bytes, which is not a failure, and its metrics are still filled in: a
        // 1 by 1 box and a real advance. Code that lays out text can therefore use CellIncX
        // without looking at the size.
        EXPECT_EQ(font->GetGlyphOutline(code, TGlyphFormat::Gray8, m, nullptr, 0), 0);
        EXPECT_EQ(m.BlackBoxX, 1);
        EXPECT_EQ(m.BlackBoxY, 1);
        EXPECT_GT(m.CellIncX, code == ' ' ? 5 : 12);
        advances += m.CellIncX;
    }
    // The string mixes a one-byte and a two-byte character, so the sum matches only if the text is
    // split at CP932 boundaries and not byte by byte.
    EXPECT_EQ(font->GetTextWidth(" \x81\x40"), advances);
}

TEST_F(FontRasterizer, AliasesRenderTheirIpaFace) {
    // Uses EXPECT because ASSERT returns without a value and can't be used in a lambda that
    // returns one. A missing font yields an empty vector, but the failure has been recorded by
    // then, so two empty results can't pass unnoticed.
    auto bitmapOf = [&](const char* face, uint16_t code) {
        std::unique_ptr<IFont> font = rasterizer.CreateFont(LogFont(face, 18));
        EXPECT_NE(font, nullptr) << face;
        return font ? Render(*font, code, TGlyphFormat::Gray8).bits : std::vector<uint8_t>{};
    };
    EXPECT_EQ(bitmapOf("ＭＳ ゴシック", kKanji), bitmapOf("IPAGothic", kKanji));
    EXPECT_EQ(bitmapOf("ＭＳ Ｐゴシック", kKanji), bitmapOf("IPAPGothic", kKanji));
    EXPECT_EQ(bitmapOf("ＭＳ 明朝", kKanji), bitmapOf("IPAMincho", kKanji));
    EXPECT_NE(bitmapOf("ＭＳ 明朝", kKanji), bitmapOf("ＭＳ ゴシック", kKanji));
    // A face the system lacks, and no face at all, give the default face.
    EXPECT_EQ(bitmapOf("No Such Face", kKanji), bitmapOf("ＭＳ ゴシック", kKanji));
    EXPECT_EQ(bitmapOf("", kKanji), bitmapOf("ＭＳ ゴシック", kKanji));

    // The proportional face gives narrow letters narrow cells.
    std::unique_ptr<IFont> proportional = rasterizer.CreateFont(LogFont("ＭＳ Ｐゴシック", 18));
    // Only the order of the widths is checked, which holds whatever the face's exact advances are.
    EXPECT_LT(proportional->GetTextWidth("i"), proportional->GetTextWidth("W"));
}

TEST_F(FontRasterizer, AbcWidthsSumToTheAdvance) {
    std::unique_ptr<IFont> font = rasterizer.CreateFont(LogFont("ＭＳ Ｐゴシック", 20));
    for (uint16_t code : {uint16_t{'i'}, uint16_t{'W'}, kHiraganaA, uint16_t{' '}}) {
        TAbcWidths abc;
        ASSERT_TRUE(font->GetCharAbcWidths(code, abc));
        TGlyphMetrics m;
        font->GetGlyphOutline(code, TGlyphFormat::Gray8, m, nullptr, 0);
        EXPECT_EQ(abc.A + abc.B + abc.C, m.CellIncX) << code;
        // A blank has no ink to measure, so for the space only the sum is compared and A and B are
        // not matched to the box.
        if (code != ' ') {
            EXPECT_EQ(abc.A, m.OriginX);
            EXPECT_EQ(abc.B, m.BlackBoxX);
        }
    }
    std::string text = "iW";
    text += "\x82\xA0";
    // The width of a string is the plain sum of its characters' widths; kerning between a pair
    // would break this.
    EXPECT_EQ(font->GetTextWidth(text),
              font->GetTextWidth("i") + font->GetTextWidth("W") + font->GetTextWidth("\x82\xA0"));
}

TEST_F(FontRasterizer, SynthesisedBoldIsWider) {
    std::unique_ptr<IFont> normal = rasterizer.CreateFont(LogFont("ＭＳ ゴシック", 24));
    // Only the weight differs, 700 against the default 400, so the wider box and the wider advance
    // both come from the emboldening.
    std::unique_ptr<IFont> bold = rasterizer.CreateFont(LogFont("ＭＳ ゴシック", 24, 700));
    const TBitmap n = Render(*normal, kKanji, TGlyphFormat::Gray8),
                  b = Render(*bold, kKanji, TGlyphFormat::Gray8);
    EXPECT_GT(b.metrics.BlackBoxX, n.metrics.BlackBoxX);
    EXPECT_GT(b.metrics.CellIncX, n.metrics.CellIncX);
}

TEST_F(FontRasterizer, AShortBufferGetsOnlyWhatFits) {
    std::unique_ptr<IFont> font = rasterizer.CreateFont(LogFont("ＭＳ ゴシック", 24));
    TGlyphMetrics m;
    const int64_t size = font->GetGlyphOutline(kKanji, TGlyphFormat::Gray8, m, nullptr, 0);
    ASSERT_GT(size, 10);
    // Filled with 0xEE so that a write past the limit shows. With a limit of 10 the call returns
    // 10, not the full size, and buffer[10], the first byte beyond it, must be untouched.
    std::vector<uint8_t> buffer(static_cast<size_t>(size), 0xEE);
    EXPECT_EQ(font->GetGlyphOutline(kKanji, TGlyphFormat::Gray8, m, buffer.data(), 10), 10);
    EXPECT_EQ(buffer[10], 0xEE);
}

}  // namespace
}  // namespace kavo::platform
