#pragma once
// The glyphs of a document's list: characters, images, line breaks and the operators for alignment,
// indent, events and variables.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/decorate.h"
#include "graphics/text_image_list.h"
#include "graphics/wd_glyph.h"

namespace kavo {

class TKavoParser;
class TWdOpeVar;

// A glyph that is revealed: it fades in, may be part of a link and may hold the reveal.
class TWdReal : public TWdGlyph {
public:
    using TWdGlyph::TWdGlyph;

    const std::string& GetLink() const override { return link_; }
    // A link changes the colour the glyph is painted in.
    void SetLink(std::string_view link) override;
    uint8_t GetHover() const override { return hover_; }
    void SetHover(uint8_t hover) override;
    int32_t GetAlpha() const override { return alpha_; }
    void SetAlpha(int32_t alpha) override;
    int32_t GetWait() const override { return wait_; }
    void SetWait(int32_t wait) override { wait_ = wait; }
    void SetAlphaAll(int32_t alpha) override { SetAlpha(alpha); }
    void AssignGlyph(const TWdGlyph& source) override;

protected:
    // The reveal fields that every real glyph record of a stream begins with.
    void LoadRealFields(TStream& stream);

private:
    std::string link_;
    uint8_t hover_ = 0;
    int32_t alpha_ = 0;
    int32_t wait_ = 0;
};

// The style getters and setters of the glyphs that carry a shared style (characters and variables).
// Every setter goes through the style table's copy-on-write change.
template <typename Base>
class TStyledGlyph : public Base {
public:
    // Without a style the glyph takes the default one; a stream reader gives it the stored one instead.
    explicit TStyledGlyph(TQrWord& document, bool defaultStyle = true);
    ~TStyledGlyph() override;

    TDecorate* Style() const { return style_; }
    // Points at a style of the document's table, one more user of it.
    void UseStyle(TDecorate* style);
    const TDecorateValues& StyleValues() const;
    void SetStyleValues(const TDecorateValues& values);

    const std::string& GetFontName() const override { return StyleValues().face; }
    void SetFontName(std::string_view face) override {
        Change([&](TDecorateValues& v) { v.face = face; });
    }
    int32_t GetFontSize() const override { return StyleValues().size; }
    void SetFontSize(int32_t size) override {
        Change([&](TDecorateValues& v) { v.size = size; });
    }
    uint8_t GetFontStyle() const override { return StyleValues().style; }
    void SetFontStyle(uint8_t style) override {
        Change([&](TDecorateValues& v) { v.style = style; });
    }
    int32_t GetColor() const override { return StyleValues().color; }
    void SetColor(int32_t color) override {
        Change([&](TDecorateValues& v) { v.color = color; });
    }
    int32_t GetBorderColor() const override { return StyleValues().borderColor; }
    void SetBorderColor(int32_t c) override {
        Change([&](TDecorateValues& v) { v.borderColor = c; });
    }
    int32_t GetBorderWidth() const override { return StyleValues().borderWidth; }
    void SetBorderWidth(int32_t w) override {
        Change([&](TDecorateValues& v) { v.borderWidth = w; });
    }
    uint8_t GetNoBreak() const override { return StyleValues().noBreak; }
    void SetNoBreak(uint8_t noBreak) override {
        Change([&](TDecorateValues& v) { v.noBreak = noBreak; });
    }
    const std::string& GetRuby() const override { return StyleValues().ruby; }
    void SetRuby(std::string_view ruby) override {
        Change([&](TDecorateValues& v) { v.ruby = ruby; });
    }
    int32_t GetShadow() const override { return StyleValues().shadow; }
    void SetShadow(int32_t shadow) override {
        Change([&](TDecorateValues& v) { v.shadow = shadow; });
    }
    int32_t GetShadowColor() const override { return StyleValues().shadowColor; }
    void SetShadowColor(int32_t c) override {
        Change([&](TDecorateValues& v) { v.shadowColor = c; });
    }

protected:
    // Reads a stored style index (from the document's style base) and uses that style.
    void LoadStyleIndex(TStream& stream);

private:
    template <typename F>
    void Change(F&& edit) {
        TDecorateValues values = StyleValues();
        edit(values);
        SetStyleValues(values);
    }

    TDecorate* style_ = nullptr;
};

// The cell every character of a style takes in a document: the square of the font size (the
// document's for size 0), widened for italics, raised for ruby, grown by border and shadow (the
// document's where the style's are negative).
struct TCharCell {
    int32_t width = 0;
    int32_t height = 0;
};
TCharCell CharCell(const TDecorateValues& style, const TQrWord& document);

class TWdChar : public TStyledGlyph<TWdReal> {
public:
    using TStyledGlyph::TStyledGlyph;

    uint8_t GetKind() const override { return kGlyphKindChar; }
    uint16_t GetCode() const override { return code_; }
    void SetCode(uint16_t code) override { code_ = code; }
    // Negative style widths read as the document's.
    int32_t GetBorderWidth() const override;
    int32_t GetShadow() const override;
    std::string GetShownText() const override { return GetText(); }
    int GetCharCount() const override { return 1; }
    // The square cell of the font size, widened for italics, raised for ruby, grown by border and shadow.
    void Measure() override;
    void AssignGlyph(const TWdGlyph& source) override;
    void LoadFromStream(TStream& stream, int32_t version) override;

    // The rectangle last painted on the document's work surfaces.
    const TRect& DrawnRect() const { return drawnRect_; }
    void SetDrawnRect(const TRect& rect) { drawnRect_ = rect; }

private:
    uint16_t code_ = 0;
    TRect drawnRect_;
};

// A run of plain characters of one style (no link, no ruby, one wait) kept as their codes and reveal
// opacities, three bytes a character, where a long text would otherwise hold a glyph object for each.
// It counts as many source glyphs as it has characters; every character behaves as a TWdChar of its
// style would. Layout places it as slices (TWdCharSlice), one for each row it reaches.
class TWdCharRun final : public TStyledGlyph<TWdReal> {
public:
    explicit TWdCharRun(TQrWord& document) : TStyledGlyph(document, false) {}

    uint8_t GetKind() const override { return kGlyphKindRun; }
    int GetCharCount() const override { return static_cast<int>(codes_.size()); }
    std::string GetText() const override;
    // Negative style widths read as the document's.
    int32_t GetBorderWidth() const override;
    int32_t GetShadow() const override;
    // The first character's; setting sets every character's.
    int32_t GetAlpha() const override { return alphas_.empty() ? 0 : alphas_.front(); }
    void SetAlpha(int32_t alpha) override;
    // The cell of one character.
    void Measure() override;
    void AssignGlyph(const TWdGlyph& source) override;
    // As AssignGlyph, with count characters of the source from first only.
    void AssignPart(const TWdCharRun& source, size_t first, size_t count);

    const std::vector<uint16_t>& Codes() const { return codes_; }
    // Room for count characters more: exactly for a new run, growing by half at least for one that grows.
    void Reserve(size_t count) {
        const size_t need = codes_.size() + count;
        if (need <= codes_.capacity()) return;
        const size_t room = std::max(need, codes_.capacity() + codes_.capacity() / 2);
        codes_.reserve(room);
        alphas_.reserve(room);
    }
    // A character hidden, as a new glyph is.
    void Append(uint16_t code) {
        codes_.push_back(code);
        alphas_.push_back(0);
    }
    int32_t CharAlpha(size_t i) const { return alphas_[i]; }
    void SetCharAlpha(size_t i, int32_t alpha);
    // Characters first .. first + count - 1 at one opacity, in one change.
    void SetCharAlphas(size_t first, size_t count, int32_t alpha);

private:
    std::vector<uint16_t> codes_;
    std::vector<uint8_t> alphas_;
};

// The characters First() .. First() + Count() - 1 of a run as one glyph of a row, owned by the row:
// the characters stand one cell after another, each with its own reveal opacity. The cells drawn
// on the document's work surfaces are kept only for the characters that reach those surfaces, so that
// a row far longer than its box costs no more than its characters.
class TWdCharSlice final : public TWdReal {
public:
    TWdCharSlice(TWdCharRun& run, int32_t first, int32_t count);

    uint8_t GetKind() const override { return kGlyphKindSlice; }
    // The style of its characters, for the neighbours' decoration and the paint.
    int32_t GetColor() const override { return run_->GetColor(); }
    int32_t GetBorderColor() const override { return run_->GetBorderColor(); }
    int32_t GetBorderWidth() const override { return run_->GetBorderWidth(); }
    int32_t GetShadow() const override { return run_->GetShadow(); }
    int32_t GetShadowColor() const override { return run_->GetShadowColor(); }
    uint8_t GetNoBreak() const override { return run_->GetNoBreak(); }
    int32_t GetWait() const override { return run_->GetWait(); }
    int GetCharCount() const override { return count_; }
    std::string GetText() const override;
    // The characters from the first while their opacity is above 0.
    std::string GetShownText() const override;
    // How many characters that is.
    int32_t ShownCount() const;
    // The first character's; setting sets every character's.
    int32_t GetAlpha() const override { return count_ > 0 ? CharAlpha(0) : 0; }
    void SetAlpha(int32_t alpha) override;
    void SetAlphaAll(int32_t alpha) override { SetAlpha(alpha); }
    TWdGlyph* FirstTextGlyph() override { return this; }
    TWdGlyph* LastTextGlyph() override { return this; }

    TWdCharRun& Run() const { return *run_; }
    int32_t First() const { return first_; }
    int32_t Count() const { return count_; }
    // Takes in the next count characters of the run.
    void Extend(int32_t count);
    uint16_t CodeAt(int32_t k) const { return run_->Codes()[static_cast<size_t>(first_ + k)]; }
    std::string CharText(int32_t k) const;
    // Appends the text of characters first .. last, making room for it at once.
    void AppendText(std::string& text, int32_t first, int32_t last) const;
    int32_t CellWidth() const { return run_->GetWidth(); }
    // The opacity of the character, which the run keeps.
    int32_t CharAlpha(int32_t k) const { return run_->CharAlpha(static_cast<size_t>(first_ + k)); }
    void SetCharAlpha(int32_t k, int32_t alpha) { run_->SetCharAlpha(static_cast<size_t>(first_ + k), alpha); }
    void SetCharAlphas(int32_t k, int32_t count, int32_t alpha) {
        run_->SetCharAlphas(static_cast<size_t>(first_ + k), static_cast<size_t>(count), alpha);
    }
    // The character's cell relative to the slice's parent (x and y as for a glyph of the row).
    TRect CharBounds(int32_t k) const;
    // The last Draw's rectangle of the character on the work surfaces; empty where it left none.
    TRect DrawnRect(int32_t k) const;
    void ClearDrawn() { drawn_.clear(); }
    // Characters in rising order.
    void AddDrawn(int32_t k, const TRect& rect) { drawn_.push_back({k, rect}); }
    // Any character; an empty rectangle forgets it.
    void SetDrawn(int32_t k, const TRect& rect);
    // The characters with a drawn rectangle, in order.
    struct TDrawn {
        int32_t index;
        TRect rect;
    };
    const std::vector<TDrawn>& Drawn() const { return drawn_; }

private:
    TWdCharRun* run_;
    int32_t first_;
    int32_t count_ = 0;
    std::vector<TDrawn> drawn_;
};

// A character of a variable's value.
class TWdVarChar final : public TWdChar {
public:
    TWdVarChar(TQrWord& document, TWdOpeVar* source);
    ~TWdVarChar() override;
    int GetCharCount() const override { return 0; }
    void Detach() { source_ = nullptr; }

private:
    TWdOpeVar* source_;
};

class TWdImg final : public TWdReal {
public:
    using TWdReal::TWdReal;

    uint8_t GetKind() const override { return kGlyphKindImage; }
    uint8_t GetAlign() const override { return alignment_; }
    void SetAlign(uint8_t alignment) override { alignment_ = alignment; }
    const std::string& GetValue() const override { return fileName_; }
    void SetValue(std::string_view fileName) override { fileName_ = fileName; }
    int GetCharCount() const override { return 1; }
    // The size of the picture's first frame, 0 x 0 when the file system has no such file.
    void Measure() override;
    bool IsAnimated() const override { return imageList_ != nullptr; }
    void ReleaseSurfaces() override;
    void RestoreSurfaces() override;
    void AssignGlyph(const TWdGlyph& source) override;
    void LoadFromStream(TStream& stream, int32_t version) override;

    ITextImageList* ImageList() const { return imageList_.get(); }

private:
    std::string fileName_;
    std::unique_ptr<ITextImageList> imageList_;
    uint8_t alignment_ = kAlignBottom;
};

class TWdOpeReturn : public TWdGlyph {
public:
    using TWdGlyph::TWdGlyph;

    uint8_t GetKind() const override { return kGlyphKindReturn; }
    // As high as the document's font size when alone in its row.
    int32_t GetHeight() const override;
    uint8_t GetPageBreak() const override { return pageBreak_; }
    void SetPageBreak(uint8_t pageBreak) override { pageBreak_ = pageBreak; }
    std::string GetShownText() const override { return "\r\n"; }
    int GetCharCount() const override { return 1; }
    void AssignGlyph(const TWdGlyph& source) override;
    void LoadFromStream(TStream& stream, int32_t version) override;

private:
    uint8_t pageBreak_ = 0;
};

// A line break of a variable's value; it never ends a page.
class TWdVarReturn final : public TWdOpeReturn {
public:
    TWdVarReturn(TQrWord& document, TWdOpeVar* source);
    ~TWdVarReturn() override;
    uint8_t GetPageBreak() const override { return 0; }
    int GetCharCount() const override { return 0; }
    void Detach() { source_ = nullptr; }

private:
    TWdOpeVar* source_;
};

class TWdOpeAlign final : public TWdGlyph {
public:
    using TWdGlyph::TWdGlyph;

    uint8_t GetKind() const override { return kGlyphKindAlign; }
    uint8_t GetAlign() const override { return alignment_; }
    void SetAlign(uint8_t alignment) override { alignment_ = alignment; }
    int GetCharCount() const override { return 1; }
    void AssignGlyph(const TWdGlyph& source) override;
    void LoadFromStream(TStream& stream, int32_t version) override;

private:
    uint8_t alignment_ = kAlignLeft;
};

class TWdOpeIndent final : public TWdGlyph {
public:
    using TWdGlyph::TWdGlyph;
    uint8_t GetKind() const override { return kGlyphKindIndent; }
    int GetCharCount() const override { return 1; }
};

class TWdOpeUndent final : public TWdGlyph {
public:
    using TWdGlyph::TWdGlyph;
    uint8_t GetKind() const override { return kGlyphKindUndent; }
    int GetCharCount() const override { return 1; }
};

class TWdOpeEvent final : public TWdGlyph {
public:
    using TWdGlyph::TWdGlyph;

    uint8_t GetKind() const override { return kGlyphKindEvent; }
    // 1 when the event ends the reveal step.
    int32_t GetWait() const override { return endFlag_ != 0 ? 1 : 0; }
    void SetWait(int32_t wait) override { endFlag_ = wait != 0 ? 1 : 0; }
    const std::string& GetValue() const override { return text_; }
    void SetValue(std::string_view text) override { text_ = text; }
    int GetCharCount() const override { return 1; }
    void AssignGlyph(const TWdGlyph& source) override;
    void LoadFromStream(TStream& stream, int32_t version) override;

    uint8_t EndFlag() const { return endFlag_; }
    void SetEndFlag(uint8_t endFlag) { endFlag_ = endFlag; }

private:
    uint8_t endFlag_ = 0;
    std::string text_;
};

// A variable shown in text: evaluating it inserts its value's characters after it in the document.
class TWdOpeVar final : public TStyledGlyph<TWdGlyph> {
public:
    explicit TWdOpeVar(TQrWord& document, bool defaultStyle = true);
    ~TWdOpeVar() override;

    uint8_t GetKind() const override { return kGlyphKindVar; }
    const std::string& GetLink() const override { return link_; }
    void SetLink(std::string_view link) override { link_ = link; }
    int32_t GetWait() const override { return wait_; }
    void SetWait(int32_t wait) override { wait_ = wait; }
    const std::string& GetValue() const override { return expressionText_; }
    void SetValue(std::string_view text) override { expressionText_ = text; }
    int GetCharCount() const override { return 1; }
    void EvaluateVariable() override;
    void ResetVariable() override;
    void AssignGlyph(const TWdGlyph& source) override;
    void CollectVariables(std::vector<std::string>& lines) const override;
    void LoadFromStream(TStream& stream, int32_t version) override;

    // The compiled expression of an older stream, run when the expression text is empty.
    TKavoParser* Parser() const { return parser_.get(); }
    const std::vector<TWdGlyph*>& Inserted() const { return inserted_; }
    // An inserted glyph that is being freed.
    void ForgetInserted(const TWdGlyph* glyph);

private:
    // The value text, or false when nothing is to be inserted.
    bool ValueText(std::string& text);

    std::unique_ptr<TKavoParser> parser_;
    std::string expressionText_;
    std::vector<TWdGlyph*> inserted_;
    int32_t wait_ = 0;
    std::string link_;
};

// Whether a line name=value has the name (without regard to case); value receives its value.
bool FindNamedValue(const std::vector<std::string>& lines, std::string_view name,
                    std::string* value = nullptr);

}  // namespace kavo
