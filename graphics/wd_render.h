#pragma once
// The two stages of showing a laid-out page. Draw renders the page's characters once into the
// document's work surfaces (a colour surface at the screen depth and an 8-bit coverage surface, both of
// the box's size), ruby, borders, shadows and lines included. Paint, run whenever the box is drawn,
// copies each revealed character from the work surfaces through its coverage at its reveal opacity,
// and draws images straight from their frames. Revealing changes opacities only, never the rendering.
// A page whose characters are all fully shown, plainly and in one colour, with no two overlapping, is
// painted in one masked draw instead: the same pixels at a fraction of the cost.
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/dibx.h"
#include "graphics/geometry.h"
#include "graphics/wd_text_glyphs.h"

namespace kavo {

class TQrWord;
class TWdChar;
class TWdCharSlice;
class TWdGlyph;
class TWdImg;
class TWdPage;

class TWdRenderer {
public:
    explicit TWdRenderer(TQrWord& document);
    TWdRenderer(const TWdRenderer&) = delete;
    TWdRenderer& operator=(const TWdRenderer&) = delete;

    TQrWord& Document() const { return document_; }
    TDIBX& ColorSurface() { return color_; }
    TDIBX& AlphaSurface() { return alpha_; }

    // A page sizes and clears the work surfaces, then draws its rows; a row its glyphs; a character is
    // rendered (hidden first with reset); any other revealed glyph is only hidden with reset.
    void Draw(TWdGlyph& glyph, bool reset);
    // Character k of a slice on its own, as Draw renders a character.
    void DrawCharacter(TWdCharSlice& slice, int32_t k, bool reset);
    // Clears a revealed glyph's cell on the colour work surface; k: the character of a slice.
    void Erase(TWdGlyph& glyph, int32_t k = -1);
    // Onto the document's target: a page its rows, a row its glyphs while it meets the document's clip
    // rectangle, a shown character from the work surfaces, an image from its current frame.
    void Paint(TWdGlyph& glyph);

private:
    // before and after: the character's neighbours in its row (nullptr at the row's ends).
    // What drawing a character takes from its style and the document: face, flags (with extra ones
    // added), size, the three colours as pixels, border and shadow.
    struct TCharLook {
        const std::string* face = nullptr;
        uint8_t flags = 0;
        int32_t size = 0;
        uint32_t text = 0, border = 0, shadow = 0;
        int32_t borderWidth = 0, shadowOffset = 0;
    };
    TCharLook LookOf(const TWdGlyph& glyph, const TDecorateValues& style, uint8_t flags);
    void DrawChar(TWdChar& glyph, bool reset, const TWdGlyph* before, const TWdGlyph* after);
    // Characters first .. last of a slice (reset hides them first); before and after: the slice's
    // neighbours in its row.
    void DrawSlice(TWdCharSlice& slice, bool reset, const TWdGlyph* before, const TWdGlyph* after,
                   int32_t first, int32_t last);
    void PaintChar(TWdChar& glyph);
    void PaintSlice(TWdCharSlice& slice);
    // One character's drawn rectangle at its opacity; what PaintChar and PaintSlice share.
    void PaintCell(const TWdGlyph& glyph, TRect source, int32_t alpha);
    void PaintImage(TWdImg& glyph);
    // False when the page needs the paint glyph by glyph.
    bool PaintWhole(TWdGlyph& page);
    // Gathers into shown_ the cells Paint would draw; false at anything one draw cannot stand for.
    bool CollectShown(TWdGlyph& glyph, int64_t& colour);
    bool EndIsNotShown(TWdGlyph& page) const;
    void PrepareWhole(const TWdGlyph& page);

    TQrWord& document_;
    TDIBX color_;
    TDIBX alpha_;
    // While a page paints glyph by glyph: how far every glyph of it stands on the target from its cell
    // on the work surfaces (the page's own distance), and the last text colour turned into a pixel.
    struct TPagePaint {
        bool on = false;
        int64_t dx = 0, dy = 0;
        int32_t colour = 0;
        uint32_t pixel = 0;
        bool hasPixel = false;
    } pagePaint_;
    // Changes whenever the work surfaces are drawn on.
    uint64_t drawCount_ = 0;
    std::vector<TRect> shown_;
    // What the glyphs a page shows depend on: while it stands, the last look at them holds.
    struct TShownKey {
        const TWdGlyph* page = nullptr;
        uint64_t drawCount = 0;
        uint64_t glyphChanges = 0;
        TRect clip{};
        int32_t x = 0, y = 0, scroll = 0;
        int32_t color = 0, linkColor = 0, hoverColor = 0, borderWidth = 0, shadowOffset = 0;
        friend bool operator==(const TShownKey&, const TShownKey&) = default;
    };
    TShownKey ShownKey(const TWdGlyph& page) const;

    // The last page painted whole: its cells, whether they stay apart, their union on the work surfaces
    // and a coverage holding theirs alone; and the last look at a page's glyphs: whether they could be
    // painted whole, and in which colour.
    struct TWholePage {
        const TWdGlyph* page = nullptr;
        uint64_t drawCount = 0;
        std::vector<TRect> cells;
        bool apart = false;
        TRect source{};
        TDIBX coverage;
        TShownKey looked;
        bool lookedValid = false;
        bool whole = false;
        int64_t colour = 0;
    } whole_;
};

// Moves an image glyph's frame clock on; the glyph is invalidated when its frame changed.
void AnimateGlyph(TWdGlyph& glyph);

// The text colour of a character or a slice of characters (0x00BBGGRR): hovered, its own, the link's
// or the document's.
int32_t TextColorOf(const TWdGlyph& glyph);

}  // namespace kavo
