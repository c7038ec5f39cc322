#pragma once
// The rich-text document: a flat list of glyphs, the styles they share and the settings every glyph
// reads. Content comes from tagged text (ParseTags), from a glyph stream (LoadFromStream) or from
// another document's glyphs (CopyGlyphs); Layout breaks a range of it into rows and pages.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/stream.h"
#include "graphics/decorate.h"
#include "graphics/geometry.h"
#include "graphics/wd_glyph.h"

namespace kavo {

class TCustomDIBX;

// The face used when neither a style nor the document names one ("ＭＳ ゴシック" in CP932).
const std::string& DefaultTextFace();

class TQrWord {
public:
    using TEventCallback = std::function<void(TQrWord& document, const std::string& text)>;

    TQrWord();
    ~TQrWord();
    TQrWord(const TQrWord&) = delete;
    TQrWord& operator=(const TQrWord&) = delete;

    // Frees every glyph, empties the style table, the style base and the variable values.
    void Clear();

    int GetGlyphCount() const { return static_cast<int>(glyphs_.size()); }
    TWdGlyph* GetGlyph(int index) const;
    // -1 when the glyph is not in the document. Starts at the glyph's last known index, so that walks
    // along the document stay linear.
    int IndexOfGlyph(const TWdGlyph* glyph) const;
    void InsertGlyph(int index, std::unique_ptr<TWdGlyph> glyph);
    void InsertGlyphs(int index, std::vector<std::unique_ptr<TWdGlyph>> glyphs);
    void AddGlyph(std::unique_ptr<TWdGlyph> glyph) { InsertGlyph(GetGlyphCount(), std::move(glyph)); }
    void DeleteGlyph(int index);
    // Frees the glyphs, which must all be in the document.
    void DeleteGlyphs(const std::vector<TWdGlyph*>& glyphs);
    // A new glyph of the kind in the low 7 bits, not added; nullptr for a kind without a glyph class.
    std::unique_ptr<TWdGlyph> CreateGlyph(uint8_t kind);
    // Appends copies of the source's glyphs first .. last (last negative or past the end: to its end),
    // counted as if every character of a run were a glyph of its own: a run is copied in part where the
    // range cuts it, so that a recorded range copies the same characters whatever form the text has.
    void CopyGlyphs(const TQrWord& source, int first, int last);
    // The glyph count with every character of a run counted as a glyph (the range CopyGlyphs counts in).
    int GetPlaceCount() const;

    // Number of source glyphs before the glyph (all of them for nullptr); glyphs inserted for variable
    // values count nothing, so positions stay valid across evaluation. Every character of a run counts,
    // so a text position means the same character whether the text is kept compact or not; a slice of
    // a run stands for its first character.
    int GetTextPos(const TWdGlyph* glyph) const;
    // The text positions of the first and the last source glyph that a row or page holds (a slice holds
    // several characters); GetTextPos(nullptr) when it holds none.
    int FirstTextPos(TWdGlyph& composite) const;
    int LastTextPos(TWdGlyph& composite) const;
    // Index of the glyph at a text position, -1 past the end. A run holds as many positions as it has
    // characters: offset, when given, receives the character of the run (0 for any other glyph).
    int GlyphAtTextPos(int position, int32_t* offset = nullptr) const;

    void EvaluateVariables(int first, int last);
    void ResetVariables(int first, int last);

    // Appends the new pages of glyphs first (an index of the glyph list) .. the glyph at text position
    // last (negative or not below the place count: the last glyph), within a run up to the character at
    // that position. The caller owns the pages and frees them before the next layout.
    void Layout(std::vector<std::unique_ptr<TWdPage>>& pages, int first, int last);

    // Tagged text: the lines are joined with CR, cut into tokens and interpreted into glyphs. Each copy of
    // the text goes as soon as the next is made (lines handed over are taken).
    void ParseTags(std::vector<std::string> lines);
    static void Tokenize(std::vector<std::string>& lines);

    // Appends the styles and glyphs of a glyph stream; style indexes count from StyleBase.
    void LoadFromStream(TStream& stream);

    void AddDirtyRect(const TRect& rect);
    void ClearDirtyRects() { dirtyRects_.clear(); }
    const std::vector<TRect>& DirtyRects() const { return dirtyRects_; }
    void DoEvent(const std::string& text);
    void SetFadeSpeed(int32_t divisor) { fadeDivisor = divisor; }
    void ReleaseSurfaces();
    void RestoreSurfaces();

    // Counts the changes of what a painted glyph shows: its opacity, hover or style. Painting a page
    // checks its glyphs again only after one.
    uint64_t GlyphChanges() const { return glyphChanges_; }
    void NoteGlyphChange() { ++glyphChanges_; }

    TDecorateList& Styles() { return styles_; }
    int32_t StyleBase() const { return styleBase_; }
    void SetStyleBase(int32_t base) { styleBase_ = base; }
    // Lines name=value used instead of evaluating variable glyphs (the history).
    std::vector<std::string>& VariableValues() { return variableValues_; }
    const std::vector<std::string>& VariableValues() const { return variableValues_; }

    // Settings. Colours are 0x00BBGGRR.
    int32_t fontSize = 12;
    std::string face;
    int32_t color = 0;
    int32_t height = 0;  // page height
    int32_t width = 0;   // line width; 0: no wrapping, the widest row after layout
    int32_t lineSpacing = 0;
    int32_t x = 0;
    int32_t y = 0;
    TCustomDIBX* target = nullptr;
    uint8_t pageBreak = 1;
    int32_t linkColor = 0xFF0000;
    int32_t hoverColor = 0x008000;
    int32_t fadeDivisor = 1;
    int32_t borderColor = 0x808080;
    TRect clipRect;
    int32_t opacity = 255;
    uint8_t hold = 0;
    TEventCallback eventCallback;
    int32_t cursorX = 0;
    int32_t cursorY = 0;
    int32_t cursorHeight = 0;
    int32_t textDelay = 0;  // 1/256 units
    uint8_t eventsOn = 0;
    int32_t quality = 3;
    int32_t shadowColor = 0;
    int32_t borderWidth = 0;
    int32_t shadowOffset = 0;
    // Tagged text of at least this many bytes keeps its runs of plain characters compact (TWdCharRun)
    // instead of a glyph for each character: a long text then costs a few bytes a character. 0: every
    // text, a negative value: none.
    int32_t compactFrom = kCompactTextBytes;
    static constexpr int32_t kCompactTextBytes = 4096;

private:
    // Glyphs release their styles when freed: the styles go last.
    TDecorateList styles_;
    std::vector<std::unique_ptr<TWdGlyph>> glyphs_;
    std::vector<std::string> variableValues_;
    std::vector<TRect> dirtyRects_;
    int32_t styleBase_ = 0;
    uint64_t glyphChanges_ = 0;
};

}  // namespace kavo
