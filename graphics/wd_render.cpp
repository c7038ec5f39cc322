/*
 * Renders a page's glyphs into a colour and a coverage work surface, and later puts what has been
 * revealed onto the document's target. Drawing sends each glyph by its kind to the character or
 * slice routine, which stores the rectangle its pixels covered. Painting reads those rectangles
 * together with the current alphas, so a page has to be drawn before it can show any text. A page
 * is first tried as one masked draw and otherwise painted glyph by glyph. The draw counter links
 * the two stages: drawing or erasing moves it on, which voids what painting remembered about the
 * page.
 */
#include "graphics/wd_render.h"

#include <algorithm>
#include <cmath>

#include "graphics/font_pixel_manager.h"
#include "graphics/qr_word.h"
#include "graphics/screen_manager.h"
#include "graphics/sjis_codes.h"
#include "graphics/text_image_list.h"
#include "graphics/wd_text_glyphs.h"

namespace kavo {

namespace {

// Border and shadow widths as the glyph painter takes them.
int32_t BoundExtra(int32_t value) {
    // A negative width counts as none, and kMaxTextFontSize is the upper end.
    return std::clamp(value, 0, kMaxTextFontSize);
}

// Face, size and text colour are left out: characters that differ in those alone still belong to
// one run.
bool SameDecoration(const TWdGlyph& a, const TWdGlyph& b) {
    return a.GetBorderWidth() == b.GetBorderWidth() && a.GetShadow() == b.GetShadow() &&
           a.GetBorderColor() == b.GetBorderColor() && a.GetShadowColor() == b.GetShadowColor();
}

bool IsCharacters(const TWdGlyph& glyph) {
    const uint8_t kind = glyph.GetKind();
    return kind == kGlyphKindChar || kind == kGlyphKindSlice;
}

// Whether the glyph starts or ends a run of like-decorated characters of its row, its neighbour on that
// side given: shadow strips start and main strips end there. A slice's characters are characters too.
bool EndsRun(const TWdGlyph& glyph, const TWdGlyph* neighbour) {
    // Take A, B and C in a row, A and B with border 1 and C with border 2: B ends its run on the
    // right and C starts one on the left, while A and B join without a break.
    return neighbour == nullptr || !IsCharacters(*neighbour) || !SameDecoration(*neighbour, glyph);
}

// Below every colour a glyph can have.
constexpr int64_t kNoColour = INT64_MIN;

// An empty rectangle adds nothing, so a union can start from {} without being stretched to the
// origin.
TRect JoinRects(const TRect& a, const TRect& b) {
    if (RectIsEmpty(a)) return b;
    if (RectIsEmpty(b)) return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

// Cuts dest to clip and source by the same amounts on each side; false when nothing is left.
bool CutTogether(TRect& dest, TRect& source, const TRect& clip) {
    // Both rectangles must have the same size on entry. With dest 10..30, source 100..120 and clip
    // 15..25, dest becomes 15..25 and source 105..115. On false neither has been changed.
    const TRect cut = ClipRectToRect(dest, clip);
    if (RectIsEmpty(cut)) return false;
    source.Left += cut.Left - dest.Left;
    source.Top += cut.Top - dest.Top;
    source.Right -= dest.Right - cut.Right;
    source.Bottom -= dest.Bottom - cut.Bottom;
    dest = cut;
    return true;
}

}  // namespace

// Characters without border or shadow get this colour when painted, so a change of hover shows
// without drawing them again. Bordered or shadowed ones have it rendered into the colour surface
// and need a new draw.
int32_t TextColorOf(const TWdGlyph& glyph) {
    const TQrWord& document = glyph.Document();
    if (glyph.GetHover() != 0) return document.hoverColor;
    const int32_t own = glyph.GetColor();
    if (own != -1) return own;
    return glyph.GetLink().empty() ? document.color : document.linkColor;
}

TWdRenderer::TWdRenderer(TQrWord& document) : document_(document) {
    // The coverage surface is 8 bits deep from the start; the colour surface gets its depth when a
    // page is first drawn.
    alpha_.SetSize(0, 0, 8);
}

void TWdRenderer::Draw(TWdGlyph& glyph, bool reset) {
    // Nested calls count again, which does no harm: the count is only compared for equality with a
    // remembered one.
    ++drawCount_;
    switch (glyph.GetKind()) {
        case kGlyphKindChar: {
            // A character on its own: its neighbours are looked up once.
            const TWdGlyph* row = glyph.Parent();
            // A character without a row gets index -1 and no neighbours, so it ends its run on
            // both sides. At index 0 the code asks for child -1 and counts on nullptr, as it does
            // past the last child.
            const int index = row == nullptr ? -1 : row->IndexOfChild(&glyph);
            const TWdGlyph* before = index < 0 ? nullptr : row->GetChild(index - 1);
            const TWdGlyph* after = index < 0 ? nullptr : row->GetChild(index + 1);
            DrawChar(static_cast<TWdChar&>(glyph), reset, before, after);
            return;
        }
        case kGlyphKindSlice: {
            auto& slice = static_cast<TWdCharSlice&>(glyph);
            const TWdGlyph* row = glyph.Parent();
            const int index = row == nullptr ? -1 : row->IndexOfChild(&glyph);
            DrawSlice(slice, reset, index < 0 ? nullptr : row->GetChild(index - 1),
                      index < 0 ? nullptr : row->GetChild(index + 1), 0, slice.Count() - 1);
            return;
        }
        case kGlyphKindImage:
            if (reset) glyph.SetAlpha(0);
            return;
        case kGlyphKindNone:
            break;
        default:
            return;
    }
    if (dynamic_cast<TWdPage*>(&glyph) != nullptr) {
        const int32_t depth = ScreenDepth();
        // Testing the colour surface is enough, because the coverage surface is resized along with
        // it. A new screen depth forces new surfaces even when the box keeps its size.
        if (color_.GetWidth() != document_.width || color_.GetHeight() != document_.height ||
            color_.GetBitCount() != depth) {
            color_.SetSize(document_.width, document_.height, depth);
            alpha_.SetSize(document_.width, document_.height, 8);
        }
        color_.Clear(0);
        alpha_.Clear(0);
        if (color_.IsEmpty()) return;
    }
    // A page's rows, a row's glyphs in order, each character with its neighbours: linear in the row.
    const int count = glyph.GetChildCount();
    for (int i = 0; i < count; ++i) {
        TWdGlyph& child = *glyph.GetChild(i);
        const uint8_t kind = child.GetKind();
        // Characters and slices skip the nested Draw, which would have to look up the index
        // already known here.
        if (kind == kGlyphKindChar) {
            DrawChar(static_cast<TWdChar&>(child), reset, glyph.GetChild(i - 1), glyph.GetChild(i + 1));
        } else if (kind == kGlyphKindSlice) {
            auto& slice = static_cast<TWdCharSlice&>(child);
            DrawSlice(slice, reset, glyph.GetChild(i - 1), glyph.GetChild(i + 1), 0, slice.Count() - 1);
        } else {
            Draw(child, reset);
        }
    }
}

void TWdRenderer::DrawCharacter(TWdCharSlice& slice, int32_t k, bool reset) {
    ++drawCount_;
    const TWdGlyph* row = slice.Parent();
    const int index = row == nullptr ? -1 : row->IndexOfChild(&slice);
    // The neighbours passed are those of the whole slice; DrawSlice applies them just to its first
    // and last character.
    DrawSlice(slice, reset, index < 0 ? nullptr : row->GetChild(index - 1),
              index < 0 ? nullptr : row->GetChild(index + 1), k, k);
}

// As DrawChar for each character: a slice holds no ruby and no link, and its characters share one style
// and one cell size. A character whose cell begins right of or below the work surfaces leaves nothing
// on them (what a glyph covers never begins before its cell), so the walk stops there; the rectangles
// of the characters that reach the surfaces are kept.
void TWdRenderer::DrawSlice(TWdCharSlice& slice, bool reset, const TWdGlyph* before, const TWdGlyph* after,
                            int32_t first, int32_t last) {
    // An empty slice arrives as 0 .. -1 and stops here.
    if (first < 0 || last < first) return;
    if (reset) slice.SetCharAlphas(first, last - first + 1, 0);
    // A draw of the whole slice builds its list of rectangles anew, so the old list must be
    // emptied first or characters would be painted twice. A single character replaces its own
    // entry instead. In a slice of one character, drawing character 0 counts as whole.
    const bool whole = first == 0 && last == slice.Count() - 1;
    if (whole) slice.ClearDrawn();
    const TCharLook look = LookOf(slice, slice.Run().StyleValues(), 0);
    TFontPixelManager& cache = FontPixelMan();
    const bool firstEnds = EndsRun(slice, before);
    const bool lastEnds = EndsRun(slice, after);
    const TRect bounds = alpha_.GetBoundsRect();
    // 64 bits keep the product of cell width and index from overflowing in a long slice. With left
    // 10 and width 20, character 3 begins at 70.
    const int64_t left = slice.GetSurfaceX();
    const int32_t top = slice.GetSurfaceY();
    const int32_t w = slice.CellWidth();
    const int32_t h = slice.GetHeight();
    if (top < bounds.Bottom) {
        for (int32_t k = first; k <= last; ++k) {
            const int64_t x = left + int64_t{w} * k;
            if (x >= bounds.Right) break;
            const TRect cell = Bounds(AddClamped(x, 0), top, w, h);
            TRect covered;
            // Inside a slice the style is shared, so a run can end just before its first or after
            // its last character.
            cache.GetGlyph(slice.CodeAt(k), *look.face, look.size, look.flags)
                .Draw(color_, alpha_, cell, look.borderWidth, look.shadowOffset, k == 0 && firstEnds,
                      k == slice.Count() - 1 && lastEnds, look.text, look.border, look.shadow, covered);
            // A character wholly off the surfaces, such as one left of them, gets an empty
            // rectangle and is passed over in painting.
            const TRect kept = RectsOverlap(covered, bounds) ? covered : TRect{};
            if (whole) {
                if (!RectIsEmpty(kept)) slice.AddDrawn(k, kept);
            } else {
                // The empty rectangle is stored here as well, so that one from an earlier draw
                // does not stay behind.
                slice.SetDrawn(k, kept);
            }
        }
    }
}

TWdRenderer::TCharLook TWdRenderer::LookOf(const TWdGlyph& glyph, const TDecorateValues& style,
                                           uint8_t flags) {
    TCharLook look;
    // The style's own face comes first, then the document's, then the default. In the same way a
    // size of 0 and a border or shadow colour of -1 fall back to the document's values.
    look.face = !style.face.empty()       ? &style.face
                : !document_.face.empty() ? &document_.face
                                          : &DefaultTextFace();
    look.flags = static_cast<uint8_t>(style.style | flags);
    look.size = style.size != 0 ? style.size : document_.fontSize;
    // The quality is set on the glyph cache and is not part of the look, so this must come before
    // the GetGlyph calls that use the look.
    FontPixelMan().SetQuality(document_.quality);
    // These pixels are in the format of the colour work surface. The target may have another
    // depth, so painting converts the text colour again for itself.
    look.text = static_cast<uint32_t>(color_.ColorToPixel(TextColorOf(glyph)));
    look.border = static_cast<uint32_t>(
        color_.ColorToPixel(style.borderColor == -1 ? document_.borderColor : style.borderColor));
    look.shadow = static_cast<uint32_t>(
        color_.ColorToPixel(style.shadowColor == -1 ? document_.shadowColor : style.shadowColor));
    look.borderWidth = BoundExtra(glyph.GetBorderWidth());
    look.shadowOffset = BoundExtra(glyph.GetShadow());
    return look;
}

void TWdRenderer::DrawChar(TWdChar& glyph, bool reset, const TWdGlyph* before, const TWdGlyph* after) {
    if (reset) glyph.SetAlpha(0);
    const TDecorateValues& style = glyph.StyleValues();
    const TCharLook look = LookOf(glyph, style, glyph.GetLink().empty() ? 0 : kGlyphUnderline);
    TFontPixelManager& cache = FontPixelMan();
    // The old rectangle has to go first, because the end of this method joins the new area to
    // whatever is stored.
    glyph.SetDrawnRect({});

    const int32_t x = glyph.GetSurfaceX();
    int32_t top = glyph.GetSurfaceY();

    int32_t r = 0;
    if (!style.ruby.empty()) {
        // The ruby band takes half the font size and at least one pixel: size 24 gives 12, size 1
        // gives 1.
        r = std::max(1, look.size / 2);
        // Groups carry no mark of their own; they are neighbouring glyphs with equal readings. Two
        // adjacent groups with the same reading therefore count as one.
        const TWdGlyph* previous = glyph.PrevGlyph();
        // The first character of a ruby group draws the whole reading over the group.
        if (previous == nullptr || previous->GetRuby() != style.ruby) {
            int64_t groupWidth = glyph.GetWidth();
            for (const TWdGlyph* next = glyph.NextGlyph(); next != nullptr && next->GetRuby() == style.ruby;
                 next = next->NextGlyph())
                groupWidth += next->GetWidth();
            const std::vector<uint16_t> codes = SjisCodes(style.ruby);
            // Half of the width each reading character gets, so the centres lie at odd multiples
            // of it. A group 48 wide with three codes gives a step of 8 and centres at 8, 24 and
            // 40.
            const double step = static_cast<double>(groupWidth) / static_cast<double>(codes.size()) / 2;
            for (size_t k = 1; k <= codes.size(); ++k) {
                const uint16_t c = codes[k - 1];
                // In the default rounding mode halves go to the even number: a step of 2.5 gives
                // centres 2, 8 and 12.
                const double centre = std::nearbyint(static_cast<double>(2 * k - 1) * step);
                // Codes above 255 are double-byte characters of full width, the others are half as
                // wide. With r 12 the left edge lies 6 or 3 pixels before the centre.
                const int64_t left = static_cast<int64_t>(centre) + x - (c > 255 ? r / 2 : r / 4);
                const TRect cell = Bounds(AddClamped(left, 0), top, r, r);
                TRect covered;
                // The reading keeps just the two lowest style bits, and its border and shadow are
                // at most one pixel however wide those of the base text are.
                cache.GetGlyph(c, *look.face, r, static_cast<uint8_t>(look.flags & 3))
                    .Draw(color_, alpha_, cell, std::min(1, look.borderWidth), std::min(1, look.shadowOffset),
                          false, false, look.text, look.border, look.shadow, covered);
            }
        }
        // Every character of the group shows the ruby band above itself.
        top = AddClamped(top, r);
        // The reading is drawn by the first character but spreads over the cells of the others.
        // Since each character claims its full cell, ruby band included, the part of the reading
        // above it appears together with it.
        glyph.SetDrawnRect(Bounds(x, glyph.GetSurfaceY(), glyph.GetWidth(), glyph.GetHeight()));
    }

    // The band is taken from the cell's height: with height 36 and r 12 the character gets 24
    // pixels, starting 12 lower.
    const TRect cell = Bounds(x, top, glyph.GetWidth(), AddClamped(glyph.GetHeight(), -int64_t{r}));
    TRect covered;
    cache.GetGlyph(glyph.GetCode(), *look.face, look.size, look.flags)
        .Draw(color_, alpha_, cell, look.borderWidth, look.shadowOffset, EndsRun(glyph, before),
              EndsRun(glyph, after), look.text, look.border, look.shadow, covered);
    // The covered area can differ from the cell, for instance through a border or shadow, and
    // painting copies exactly what is stored here. For ruby text it is added to the full cell set
    // above.
    glyph.SetDrawnRect(JoinRects(glyph.DrawnRect(), covered));
}

void TWdRenderer::Erase(TWdGlyph& glyph, int32_t k) {
    // Without this step the remembered look at the page would still count as current after an
    // erase.
    ++drawCount_;
    const uint8_t kind = glyph.GetKind();
    // A slice is erased one character at a time; with the default k of -1 it falls through to the
    // kind test below and nothing is cleared.
    if (kind == kGlyphKindSlice && k >= 0) {
        const auto& slice = static_cast<const TWdCharSlice&>(glyph);
        const int32_t w = slice.CellWidth();
        color_.FillRect(Bounds(AddClamped(int64_t{glyph.GetSurfaceX()} + int64_t{w} * k, 0),
                               glyph.GetSurfaceY(), w, glyph.GetHeight()),
                        0);
        return;
    }
    if (kind != kGlyphKindChar && kind != kGlyphKindImage) return;
    color_.FillRect(Bounds(glyph.GetSurfaceX(), glyph.GetSurfaceY(), glyph.GetWidth(), glyph.GetHeight()), 0);
}

void TWdRenderer::Paint(TWdGlyph& glyph) {
    switch (glyph.GetKind()) {
        case kGlyphKindChar:
            PaintChar(static_cast<TWdChar&>(glyph));
            return;
        case kGlyphKindSlice:
            PaintSlice(static_cast<TWdCharSlice&>(glyph));
            return;
        case kGlyphKindImage:
            PaintImage(static_cast<TWdImg&>(glyph));
            return;
        case kGlyphKindNone:
            break;
        default:
            return;
    }
    if (dynamic_cast<TWdRow*>(&glyph) != nullptr) {
        const TRect area =
            Bounds(glyph.GetScreenX(), glyph.GetScreenY(), glyph.GetWidth(), glyph.GetHeight());
        // CollectShown leaves out rows by the same test; the two must agree, or the single draw
        // would show other rows than this path.
        if (!RectsOverlap(area, document_.clipRect)) return;
    } else if (dynamic_cast<TWdPage*>(&glyph) != nullptr) {
        // True also covers a page with nothing inside the box, so there is nothing left to do in
        // either case.
        if (PaintWhole(glyph)) return;
        // Every glyph of the page stands as far from its cell on the work surfaces as the page does:
        // worked out once, not through each glyph's row and page.
        struct TOn {
            TPagePaint& paint;
            ~TOn() { paint.on = false; }
        } on{pagePaint_};
        // Assigning the whole struct also resets hasPixel, so a pixel converted during an earlier
        // paint is not used again. The guard above switches the shared distance off on leaving,
        // even by an exception; otherwise a glyph painted on its own later would use this page's
        // distance.
        pagePaint_ = {true, int64_t{glyph.GetScreenX()} - glyph.GetSurfaceX(),
                      int64_t{glyph.GetScreenY()} - glyph.GetSurfaceY()};
        for (int i = 0; i < glyph.GetChildCount(); ++i)
            Paint(*glyph.GetChild(i));
        return;
    }
    for (int i = 0; i < glyph.GetChildCount(); ++i)
        Paint(*glyph.GetChild(i));
}

// Each pixel of a masked draw depends on its own coverage alone, so cells that do not overlap, drawn at
// full opacity in one colour, give in one draw what they give one by one, when that draw's coverage
// holds theirs and nothing else.
TWdRenderer::TShownKey TWdRenderer::ShownKey(const TWdGlyph& page) const {
    // What CollectShown depends on has to be part of this key, or an outdated answer would be
    // kept. The document's opacity can stay out because it affects images alone, and an image
    // rules out the single draw. The target can stay out because the colour is converted for it at
    // each paint.
    const auto* asPage = dynamic_cast<const TWdPage*>(&page);
    return {&page,
            drawCount_,
            document_.GlyphChanges(),
            document_.clipRect,
            document_.x,
            document_.y,
            asPage != nullptr ? asPage->Scroll() : 0,
            document_.color,
            document_.linkColor,
            document_.hoverColor,
            document_.borderWidth,
            document_.shadowOffset};
}

bool TWdRenderer::PaintWhole(TWdGlyph& page) {
    TCustomDIBX* target = document_.target;
    if (target == nullptr) return false;
    // Nothing the glyphs show has changed since the last look: its answer holds.
    const TShownKey key = ShownKey(page);
    // Two results are kept apart: this look at the glyphs, and the prepared coverage further down.
    // A scroll changes the key and forces a new look, yet the coverage is reused when the same
    // cells show.
    if (!whole_.lookedValid || !(whole_.looked == key)) {
        whole_.looked = key;
        whole_.lookedValid = true;
        // Set before the early returns, so that a failed look is remembered too and not repeated
        // at the next paint.
        whole_.whole = false;
        if (EndIsNotShown(page)) return false;
        shown_.clear();
        int64_t colour = kNoColour;
        if (!CollectShown(page, colour) || shown_.empty()) return false;
        // Copying the coverage is the costly part, so it is done again only for another page, a
        // new drawing or a different set of cells.
        if (whole_.page != &page || whole_.drawCount != drawCount_ || whole_.cells != shown_)
            PrepareWhole(page);
        whole_.whole = whole_.apart;
        whole_.colour = colour;
    }
    if (!whole_.whole) return false;
    const int64_t colour = whole_.colour;
    // Every glyph of the page stands as far from its cell on the work surfaces as the page does.
    const int64_t dx = int64_t{page.GetScreenX()} - page.GetSurfaceX();
    const int64_t dy = int64_t{page.GetScreenY()} - page.GetSurfaceY();
    // A copy, since the cuts below change it while the stored rectangle must stay whole for the
    // next paint. With the page 100 to the right of its surface position, a source of 10..30 lands
    // at 110..130.
    TRect source = whole_.source;
    TRect dest{AddClamped(source.Left, dx), AddClamped(source.Top, dy), AddClamped(source.Right, dx),
               AddClamped(source.Bottom, dy)};
    // Clamping at the ends of the integer range can make dest smaller than source; the two could
    // then no longer be cut in step.
    if (dest.Width() != source.Width() || dest.Height() != source.Height()) return false;
    const TRect box = Bounds(document_.x, document_.y, document_.width, document_.height);
    // The second call swaps the roles: source is cut to the coverage surface and dest follows.
    // When nothing remains the page still counts as painted, as painting by glyph would show
    // nothing either.
    if (!CutTogether(dest, source, box) || !CutTogether(source, dest, whole_.coverage.GetBoundsRect()))
        return true;
    // Full opacity is right here because CollectShown accepts only characters with alpha 255.
    target->DrawMaskColor(dest.Left, dest.Top, whole_.coverage, source, false, false,
                          static_cast<uint32_t>(target->ColorToPixel(static_cast<int32_t>(colour))), 255);
    return true;
}

// A page being revealed fails at its end: the last character painted is looked at first.
bool TWdRenderer::EndIsNotShown(TWdGlyph& page) const {
    // This is a quick way to say no. On a page of 800 characters with 300 shown, the last one
    // answers at once, without 300 being gathered first. False proves nothing, and CollectShown
    // still checks the glyphs one by one.
    for (int i = page.GetChildCount(); i-- > 0;) {
        TWdGlyph& row = *page.GetChild(i);
        if (dynamic_cast<TWdRow*>(&row) == nullptr) return false;
        const TRect area = Bounds(row.GetScreenX(), row.GetScreenY(), row.GetWidth(), row.GetHeight());
        if (!RectsOverlap(area, document_.clipRect)) continue;
        for (int j = row.GetChildCount(); j-- > 0;) {
            TWdGlyph& glyph = *row.GetChild(j);
            if (glyph.GetKind() == kGlyphKindImage) return true;
            if (glyph.GetKind() == kGlyphKindSlice) {
                const auto& slice = static_cast<const TWdCharSlice&>(glyph);
                // Entries with an empty rectangle show nothing, so the last one with pixels
                // decides.
                for (size_t d = slice.Drawn().size(); d-- > 0;)
                    if (!RectIsEmpty(slice.Drawn()[d].rect))
                        return slice.CharAlpha(slice.Drawn()[d].index) != 255;
                continue;
            }
            if (glyph.GetKind() != kGlyphKindChar || RectIsEmpty(static_cast<TWdChar&>(glyph).DrawnRect()))
                continue;
            return glyph.GetAlpha() != 255;
        }
    }
    return false;
}

bool TWdRenderer::CollectShown(TWdGlyph& glyph, int64_t& colour) {
    switch (glyph.GetKind()) {
        case kGlyphKindChar: {
            const auto& c = static_cast<const TWdChar&>(glyph);
            const TRect cell = c.DrawnRect();
            // Tested before alpha and colour: a character that left no pixels must not prevent the
            // single draw.
            if (RectIsEmpty(cell)) return true;
            // Borders and shadows bring colours of their own, which a draw in one colour through a
            // mask cannot give.
            if (c.GetAlpha() != 255 || c.GetBorderWidth() != 0 || c.GetShadow() != 0) return false;
            const int32_t own = TextColorOf(c);
            // The first character shown sets the colour that the rest must match. On false, shown_
            // may be partly filled, which is why the caller empties it before each look.
            if (colour == kNoColour) colour = own;
            if (own != colour) return false;
            shown_.push_back(cell);
            return true;
        }
        case kGlyphKindSlice: {
            const auto& slice = static_cast<const TWdCharSlice&>(glyph);
            for (const TWdCharSlice::TDrawn& d : slice.Drawn()) {
                if (RectIsEmpty(d.rect)) continue;
                if (slice.CharAlpha(d.index) != 255 || slice.GetBorderWidth() != 0 || slice.GetShadow() != 0)
                    return false;
                const int32_t own = TextColorOf(slice);
                if (colour == kNoColour) colour = own;
                if (own != colour) return false;
                shown_.push_back(d.rect);
            }
            return true;
        }
        case kGlyphKindImage:
            return false;
        case kGlyphKindNone:
            break;
        default:
            return true;
    }
    if (dynamic_cast<TWdRow*>(&glyph) != nullptr) {
        const TRect area =
            Bounds(glyph.GetScreenX(), glyph.GetScreenY(), glyph.GetWidth(), glyph.GetHeight());
        // A row outside the clip rectangle is no obstacle, whatever its characters look like. The
        // clip rectangle is part of the key for this reason.
        if (!RectsOverlap(area, document_.clipRect)) return true;
    }
    for (int i = 0; i < glyph.GetChildCount(); ++i)
        if (!CollectShown(*glyph.GetChild(i), colour)) return false;
    return true;
}

void TWdRenderer::PrepareWhole(const TWdGlyph& page) {
    whole_.page = &page;
    whole_.drawCount = drawCount_;
    // Stored before the overlap test, so that cells found to overlap are not tested again while
    // they stay the same.
    whole_.cells = shown_;
    std::vector<TRect> byLeft = shown_;
    // Sorted by left edge, the inner loop can stop at the first cell that starts at or beyond the
    // right edge of the current one.
    std::sort(byLeft.begin(), byLeft.end(), [](const TRect& a, const TRect& b) { return a.Left < b.Left; });
    whole_.apart = true;
    // With cells spanning 0..10, 8..18 and 20..30, the first is compared with the second alone,
    // and their tops and bottoms decide. Cells that merely touch do not overlap.
    for (size_t i = 0; i < byLeft.size() && whole_.apart; ++i)
        for (size_t j = i + 1; j < byLeft.size() && byLeft[j].Left < byLeft[i].Right; ++j)
            if (byLeft[j].Top < byLeft[i].Bottom && byLeft[i].Top < byLeft[j].Bottom) {
                whole_.apart = false;
                break;
            }
    if (!whole_.apart) return;
    // A separate surface is needed because the union of the cells can take in pixels of characters
    // that are not to be shown, such as those of a row outside the clip rectangle. Those pixels
    // stay 0 here.
    TDIBX& coverage = whole_.coverage;
    coverage.SetSize(alpha_.GetWidth(), alpha_.GetHeight(), 8);
    coverage.Clear(0);
    whole_.source = {};
    const TRect bounds = alpha_.GetBoundsRect();
    for (const TRect& cell : shown_) {
        // The union takes the uncut cells; PaintWhole cuts it to the surface later.
        whole_.source = JoinRects(whole_.source, cell);
        const TRect part = ClipRectToRect(cell, bounds);
        if (RectIsEmpty(part)) continue;
        for (int32_t y = part.Top; y < part.Bottom; ++y)
            std::copy_n(alpha_.Lock(part.Left, y), part.Width(), coverage.Lock(part.Left, y));
    }
}

void TWdRenderer::PaintChar(TWdChar& glyph) {
    PaintCell(glyph, glyph.DrawnRect(), glyph.GetAlpha());
}

void TWdRenderer::PaintSlice(TWdCharSlice& slice) {
    for (const TWdCharSlice::TDrawn& d : slice.Drawn())
        PaintCell(slice, d.rect, slice.CharAlpha(d.index));
}

void TWdRenderer::PaintCell(const TWdGlyph& glyph, TRect source, int32_t alpha) {
    TCustomDIBX* target = document_.target;
    if (target == nullptr || alpha == 0 || RectIsEmpty(source)) return;
    // A glyph painted outside a page's paint works out the distance from its own position.
    const int64_t dx = pagePaint_.on ? pagePaint_.dx : int64_t{glyph.GetScreenX()} - glyph.GetSurfaceX();
    const int64_t dy = pagePaint_.on ? pagePaint_.dy : int64_t{glyph.GetScreenY()} - glyph.GetSurfaceY();
    TRect dest{AddClamped(source.Left, dx), AddClamped(source.Top, dy), AddClamped(source.Right, dx),
               AddClamped(source.Bottom, dy)};
    // As in PaintWhole, a rectangle shortened by clamping cannot be cut in step with its source,
    // so the character is left out.
    if (dest.Width() != source.Width() || dest.Height() != source.Height()) return;
    // The source stays on the work surfaces too: a scrolled page may reach past them.
    const TRect box = Bounds(document_.x, document_.y, document_.width, document_.height);
    if (!CutTogether(dest, source, box) || !CutTogether(source, dest, alpha_.GetBoundsRect())) return;
    // Text with a border or shadow has several colours and is copied from the colour surface.
    // Plain text needs just its coverage and one colour.
    if (glyph.GetBorderWidth() != 0 || glyph.GetShadow() != 0) {
        if (alpha < 255)
            target->DrawMaskAlpha(dest.Left, dest.Top, color_, source, false, false, alpha_, alpha);
        else
            target->DrawMask(dest.Left, dest.Top, color_, source, false, false, alpha_);
    } else {
        const int32_t colour = TextColorOf(glyph);
        uint32_t pixel;
        // The last conversion is reused while the colour stays the same, which spares a call per
        // character in text of one colour. It holds for one page paint, during which the target
        // stays the same.
        if (pagePaint_.on && pagePaint_.hasPixel && pagePaint_.colour == colour) {
            pixel = pagePaint_.pixel;
        } else {
            pixel = static_cast<uint32_t>(target->ColorToPixel(colour));
            if (pagePaint_.on) {
                pagePaint_.colour = colour;
                pagePaint_.pixel = pixel;
                pagePaint_.hasPixel = true;
            }
        }
        target->DrawMaskColor(dest.Left, dest.Top, alpha_, source, false, false, pixel, alpha);
    }
}

void TWdRenderer::PaintImage(TWdImg& glyph) {
    TCustomDIBX* target = document_.target;
    ITextImageList* list = glyph.ImageList();
    if (target == nullptr || list == nullptr) return;
    // Read once, so that the surface and the mask belong to the same frame.
    const int frame = list->FrameIndex();
    TCustomDIBX* surface = list->FrameSurface(frame);
    if (surface == nullptr) return;
    TCustomDIBX* mask = list->FrameMask(frame);
    const int32_t a = glyph.GetAlpha();
    const int32_t p = document_.opacity;
    // Results up to 255 are an opacity; from 256 on, the excess is the strength of an additive
    // draw. With alpha 255, p 128 gives 127, and p 384 gives 383, drawn additively at 127. The
    // case of 255 stands apart because 255 * 255 >> 8 is 254, which would keep a fully shown image
    // from the plain draw.
    const int32_t o = p == 255  ? a
                      : p < 256 ? static_cast<int32_t>((int64_t{a} * p) >> 8)
                                : static_cast<int32_t>(int64_t{a} * (int64_t{p} - 256) / 256 + 256);
    const int32_t x = glyph.GetScreenX();
    const int32_t y = glyph.GetScreenY();
    const TRect whole = surface->GetBoundsRect();
    if (mask != nullptr) {
        if (o <= 254)
            target->DrawMaskAlpha(x, y, *surface, whole, false, false, *mask, o);
        else if (o == 255)
            target->DrawMask(x, y, *surface, whole, false, false, *mask);
        else
            target->DrawAddMask(x, y, *surface, whole, false, false, *mask, o - 256);
        return;
    }
    // Without a mask, a colour key can still leave parts of the frame out; -1 means there is none.
    const bool keyed = surface->ColorKey != -1;
    if (o <= 254)
        target->DrawAlpha(x, y, *surface, whole, keyed, false, false, o);
    else if (o == 255)
        target->Draw(x, y, *surface, whole, keyed, false, false);
    else
        target->DrawAdd(x, y, *surface, whole, keyed, false, false, o - 256);
}

void AnimateGlyph(TWdGlyph& glyph) {
    auto* image = dynamic_cast<TWdImg*>(&glyph);
    // Other glyphs and images without a list are passed over, so a caller need not check the kind
    // first.
    if (image == nullptr || image->ImageList() == nullptr) return;
    if (image->ImageList()->Animate()) image->Invalidate();
}

}  // namespace kavo
