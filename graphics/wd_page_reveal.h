#pragma once
// The reveal of one laid-out page: glyph by glyph after their waits, each fading in; event glyphs
// passed are handed to the document's event callback once the text before them has faded in; the
// cursor follows the next glyph; completion is reported once. The page also answers hit tests and
// keeps the link under the pointer highlighted. The page's scroll offset lives on the page itself.
#include <cstdint>
#include <string>
#include <vector>

namespace kavo {

class TQrWord;
class TWdGlyph;
class TWdPage;
class TWdRenderer;

class TWdPageReveal {
public:
    // As layout leaves a page: one tick to skip before anything starts.
    TWdPageReveal(TWdPage& page, TWdRenderer& renderer);
    TWdPageReveal(const TWdPageReveal&) = delete;
    TWdPageReveal& operator=(const TWdPageReveal&) = delete;

    TWdPage& Page() const { return page_; }

    // One reveal step. finishedNow is true on the one call that first finds every glyph started and none
    // fading; shownText receives the characters started in this step (an image as "*"). The events
    // collected are handed on last, after the step is done with the page, so that a callback may clear
    // or replace the text (and free this object) without the step touching freed glyphs.
    void RevealTick(bool& finishedNow, std::string& shownText);
    // False when the reader must act: the next page, or scrolling to the next row.
    bool IsBusy() const;
    void ResetFade();
    // Reveals again from the first glyph (the caller draws the page again with reset).
    void Rewind();

    // The texts of the page's glyphs up to the first one not yet visible: the text revealed so far.
    std::string GetRevealedText() const;

    // name=value lines of the page's variables, for the history.
    void CaptureVariables();
    const std::string& CapturedVariables() const { return capturedVariables_; }

    // The glyph under a point of the target: a fully shown glyph of the row there, else an image of any
    // row whatever its alpha; nullptr outside the box.
    TWdGlyph* GlyphAt(int32_t x, int32_t y) const;
    // Highlights the link under the point ((-1, -1): none) and puts back the one highlighted before.
    void HoverAt(int32_t x, int32_t y);
    // The first glyph of the highlighted link, nullptr when none.
    TWdGlyph* Hovered() const { return hovered_; }
    std::string GetHoverText() const;

private:
    // A glyph, or characters first .. last of a slice (first -1: a whole glyph), fading in together: the
    // characters of a slice started in one step fade as one.
    struct TFading {
        TWdGlyph* glyph;
        int32_t first;
        int32_t last;
    };
    // Where the reveal stands: a row, a glyph of it, and within a slice a character.
    struct TPlace {
        int row = 0;
        int glyph = 0;
        int32_t character = 0;
    };

    TWdGlyph* RowGlyphAt(const TWdGlyph& row, int32_t x, int32_t y) const;
    // The glyph at the place (with the character of a slice), nullptr past the last row.
    TWdGlyph* GlyphOf(const TPlace& place, int32_t& character) const;
    // The cursor after the glyph (character) started, the next one to start at next.
    void PlaceCursor(const TWdGlyph& started, int32_t character, const TPlace& next);
    void Fade(int64_t step);
    void SwitchLink(TWdGlyph& first, bool on);
    // Erases and draws the glyph again when it stands on this page; a run of characters is its first
    // character.
    void Redraw(TWdGlyph& glyph);

    TWdPage& page_;
    TWdRenderer& renderer_;
    TQrWord& document_;
    TWdGlyph* hovered_ = nullptr;
    std::vector<TFading> fading_;
    int64_t wait_ = 0;
    int rowIndex_ = 0;
    int glyphIndex_ = 0;
    int32_t charIndex_ = 0;
    int32_t skip_ = 1;
    std::string pendingEvents_;
    int64_t fadeRest_ = 0;
    bool finished_ = false;
    std::vector<TWdGlyph*> animated_;
    bool eventPassed_ = false;
    std::string capturedVariables_;
};

}  // namespace kavo
