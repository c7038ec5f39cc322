#pragma once
// The glyph tree of rich text. A document holds a flat list of glyphs (characters, images, line breaks
// and operators); layout groups the same glyphs into rows, and rows into pages, which are glyphs too.
// Rows and pages list their glyphs without owning them; a page owns its rows, a row its indent blank and
// its slices of character runs.
// Every operation has a plain default here; each glyph class overrides the ones it keeps.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "files/stream.h"
#include "graphics/block_list.h"
#include "graphics/geometry.h"
#include "graphics/row_memory.h"

namespace kavo {

class TQrWord;
class TWdCharRun;
class TWdCharSlice;
class TWdPage;

// Kind bytes, shared with the glyph stream.
enum : uint8_t {
    kGlyphKindNone = 0,
    kGlyphKindChar = 1,
    kGlyphKindAlign = 2,
    kGlyphKindReturn = 3,
    kGlyphKindIndent = 4,
    kGlyphKindUndent = 5,
    kGlyphKindEvent = 6,
    kGlyphKindVar = 7,
    kGlyphKindImage = 9,
    // Never in a stream: a run of plain characters in the document (TWdCharRun), and a row's part of
    // one (TWdCharSlice).
    kGlyphKindRun = 0x40,
    kGlyphKindSlice = 0x41,
};

// Alignment bytes of rows, alignment glyphs and images.
enum : uint8_t {
    kAlignNone = 0,
    kAlignLeft = 1,  // a left float for an image
    kAlignRight = 2,
    kAlignCenter = 3,
    kAlignTop = 4,
    kAlignBottom = 5,
};

// Saturating 32-bit sum: layout adds up stored sizes that nothing bounds.
inline int32_t AddClamped(int64_t a, int64_t b) {
    const int64_t sum = a + b;
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
}

class TWdGlyph {
public:
    explicit TWdGlyph(TQrWord& document) : document_(&document) {}
    // Leaves the row or page that lists it.
    virtual ~TWdGlyph();
    TWdGlyph(const TWdGlyph&) = delete;
    TWdGlyph& operator=(const TWdGlyph&) = delete;

    TQrWord& Document() const { return *document_; }
    int32_t X() const { return x_; }
    int32_t Y() const { return y_; }
    void SetX(int32_t x) { x_ = x; }
    void SetY(int32_t y) { y_ = y; }
    void SetWidth(int32_t width) { width_ = width; }
    void SetHeight(int32_t height) { height_ = height; }
    // The row or page that holds the glyph; nullptr while it is not laid out.
    TWdGlyph* Parent() const { return parent_; }
    void SetParent(TWdGlyph* parent) { parent_ = parent; }

    virtual TWdPage* GetPage();
    virtual uint8_t GetKind() const { return kGlyphKindNone; }
    virtual int GetChildCount() const { return 0; }
    virtual TWdGlyph* GetChild(int /*index*/) const { return nullptr; }
    virtual int32_t GetWidth() const { return width_; }
    virtual int32_t GetHeight() const { return height_; }
    virtual const std::string& GetFontName() const { return EmptyText(); }
    virtual void SetFontName(std::string_view) {}
    virtual int32_t GetFontSize() const { return 0; }
    virtual void SetFontSize(int32_t) {}
    virtual uint8_t GetFontStyle() const { return 0; }
    virtual void SetFontStyle(uint8_t) {}
    virtual int32_t GetColor() const { return 0; }
    virtual void SetColor(int32_t) {}
    virtual int32_t GetBorderColor() const { return 0; }
    virtual void SetBorderColor(int32_t) {}
    virtual int32_t GetBorderWidth() const { return 0; }
    virtual void SetBorderWidth(int32_t) {}
    virtual uint8_t GetNoBreak() const { return 0; }
    virtual void SetNoBreak(uint8_t) {}
    virtual const std::string& GetRuby() const { return EmptyText(); }
    virtual void SetRuby(std::string_view) {}
    virtual uint16_t GetCode() const { return 0; }
    virtual void SetCode(uint16_t) {}
    virtual uint8_t GetAlign() const { return kAlignNone; }
    virtual void SetAlign(uint8_t) {}
    virtual int32_t GetLeftLimit() const { return 0; }
    virtual void SetLeftLimit(int32_t) {}
    virtual int32_t GetRightLimit() const { return 0; }
    virtual void SetRightLimit(int32_t) {}
    // Position on the target surface.
    virtual int32_t GetScreenX() const;
    virtual int32_t GetScreenY() const;
    // The code as text (one byte, or lead and trail); for rows and pages their glyphs' texts.
    virtual std::string GetText() const;
    // Position on the document's work surfaces (inside the page box).
    virtual int32_t GetSurfaceY() const;
    virtual const std::string& GetLink() const { return EmptyText(); }
    virtual void SetLink(std::string_view) {}
    virtual uint8_t GetHover() const { return 0; }
    virtual void SetHover(uint8_t) {}
    virtual int32_t GetAlpha() const { return 255; }
    virtual void SetAlpha(int32_t) {}
    // Reveal delay weight; negative: an absolute wait in ms.
    virtual int32_t GetWait() const { return 0; }
    virtual void SetWait(int32_t) {}
    virtual uint8_t GetPageBreak() const { return 0; }
    virtual void SetPageBreak(uint8_t) {}
    // Event text, expression text or image file name.
    virtual const std::string& GetValue() const { return EmptyText(); }
    virtual void SetValue(std::string_view) {}
    // The text shown so far: characters, CR LF for line breaks.
    virtual std::string GetShownText() const { return {}; }
    virtual int32_t GetShadow() const { return 0; }
    virtual void SetShadow(int32_t) {}
    virtual int32_t GetShadowColor() const { return 0; }
    virtual void SetShadowColor(int32_t) {}
    // 1 for every glyph of the source text or stream, 0 for rows, pages and glyphs a variable inserted.
    virtual int GetCharCount() const { return 0; }
    virtual TWdGlyph* GetFirstChild() const { return nullptr; }
    virtual TWdGlyph* GetLastChild() const { return nullptr; }
    void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height);
    virtual int IndexOfChild(const TWdGlyph* /*child*/) const { return -1; }
    virtual void AddChild(TWdGlyph* /*child*/) {}
    virtual void AddOwned(std::unique_ptr<TWdGlyph> /*glyph*/) {}
    virtual void DeleteChild(int /*index*/) {}
    virtual void ClearChildren() {}
    virtual void Measure() {}
    virtual void Arrange() {}
    virtual void SetAlphaAll(int32_t /*alpha*/) {}
    // Adds the glyph's screen rectangle to the document's dirty rectangles.
    virtual void Invalidate();
    virtual void Hide() { SetAlpha(0); }
    // Reads the glyph's record of a glyph stream of the given version.
    virtual void LoadFromStream(TStream& /*stream*/, int32_t /*version*/) {}
    virtual void EvaluateVariable() {}
    virtual void ResetVariable() {}
    virtual bool IsAnimated() const { return false; }
    virtual void ReleaseSurfaces() {}
    virtual void RestoreSurfaces() {}
    virtual TWdGlyph* FirstTextGlyph() { return GetCharCount() == 1 ? this : nullptr; }
    virtual TWdGlyph* LastTextGlyph() { return GetCharCount() == 1 ? this : nullptr; }
    // Copies the source's fields (a glyph of the same kind) into this glyph.
    virtual void AssignGlyph(const TWdGlyph& source);
    // Adds name=value lines for the variable glyphs not yet listed.
    virtual void CollectVariables(std::vector<std::string>& /*lines*/) const {}

    int32_t GetSurfaceX() const;
    // The glyph before it in the document, nullptr when that is a line break or there is none.
    TWdGlyph* PrevGlyph() const;
    // The glyph after it in the document, nullptr when this glyph is a line break or the last one.
    TWdGlyph* NextGlyph() const;
    bool HasRealChild() const;
    TRect GetBoundsRect() const { return Bounds(x_, y_, width_, height_); }

    // The document's index of the glyph when it was last found there: lookups start from it.
    int IndexHint() const { return indexHint_; }
    void SetIndexHint(int index) const { indexHint_ = index; }

protected:
    static const std::string& EmptyText();

    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;

private:
    friend class TWdComposite;
    TQrWord* document_;
    TWdGlyph* parent_ = nullptr;
    mutable int indexHint_ = -1;
};

class TWdComposite : public TWdGlyph {
public:
    // The list of glyphs is kept in the memory given.
    explicit TWdComposite(TQrWord& document,
                          std::pmr::memory_resource* memory = std::pmr::get_default_resource())
        : TWdGlyph(document), children_(memory) {}
    ~TWdComposite() override;

    int GetChildCount() const override { return static_cast<int>(children_.size()); }
    TWdGlyph* GetChild(int index) const override;
    std::string GetText() const override;
    std::string GetShownText() const override;
    TWdGlyph* GetFirstChild() const override { return children_.empty() ? nullptr : children_.front(); }
    TWdGlyph* GetLastChild() const override { return children_.empty() ? nullptr : children_.back(); }
    int IndexOfChild(const TWdGlyph* child) const override;
    void AddChild(TWdGlyph* child) override { children_.push_back(child); }
    void AddOwned(std::unique_ptr<TWdGlyph> glyph) override;
    void DeleteChild(int index) override;
    void ClearChildren() override;
    void SetAlphaAll(int32_t alpha) override;
    void Hide() override;
    void ReleaseSurfaces() override;
    void RestoreSurfaces() override;
    TWdGlyph* FirstTextGlyph() override;
    TWdGlyph* LastTextGlyph() override;
    void CollectVariables(std::vector<std::string>& lines) const override;

    // Drops a child that is being freed.
    void ForgetChild(const TWdGlyph* child);

protected:
    std::pmr::vector<TWdGlyph*> children_;
    std::vector<std::unique_ptr<TWdGlyph>> owned_;
};

// What arranging a row reads of each of its glyphs.
struct TRowChild {
    int32_t width = 0;
    int32_t height = 0;
    uint8_t align = 0;
    bool floating = false;
};

// One line of a page: the glyphs placed between its left and right limits, standing on a common base
// line. The bands above and below the base band make room for centred, top- and bottom-aligned images.
class TWdRow final : public TWdComposite {
public:
    // Its list of glyphs is kept in the memory given.
    explicit TWdRow(TQrWord& document, std::pmr::memory_resource* memory = std::pmr::get_default_resource());
    ~TWdRow() override;

    uint8_t GetAlign() const override { return alignment_; }
    void SetAlign(uint8_t alignment) override { alignment_ = alignment; }
    int32_t GetLeftLimit() const override { return leftLimit_; }
    void SetLeftLimit(int32_t limit) override { leftLimit_ = limit; }
    int32_t GetRightLimit() const override { return rightLimit_; }
    void SetRightLimit(int32_t limit) override { rightLimit_ = limit; }
    // Appends and widens the height bands for the glyph.
    void AddChild(TWdGlyph* child) override;
    // The same for a glyph whose height and alignment are known (height -1: asked of the glyph once it
    // is in the row, as a line break's depends on its row); a floating image widens nothing.
    void Append(TWdGlyph* child, int32_t height, uint8_t align, bool floating) {
        children_.push_back(child);
        if (!floating) Widen(height < 0 ? child->GetHeight() : height, align);
    }
    // The row's height as its bands stand (what GetHeight answers).
    int32_t RowHeight() const { return height_; }
    void Arrange() override;
    // Arrange with what it reads of the children given, one entry per child in order.
    void Arrange(const std::vector<TRowChild>& children);
    // Room for count glyphs.
    void Reserve(size_t count) { children_.reserve(count); }

    int32_t Above() const { return above_; }
    int32_t Base() const { return base_; }
    int32_t Below() const { return below_; }

private:
    void Widen(int32_t height, uint8_t align) {
        if (align == kAlignCenter || align == kAlignTop || align == kAlignBottom) {
            WidenBands(height, align);
        } else {
            base_ = std::max(base_, height);
            UpdateHeight();
        }
    }
    void WidenBands(int32_t height, uint8_t align);
    void UpdateHeight() { height_ = AddClamped(AddClamped(above_, base_), below_); }

    int32_t leftLimit_ = 0;
    int32_t rightLimit_ = 0;
    uint8_t alignment_ = kAlignLeft;
    int32_t above_ = 0;
    int32_t base_ = 0;
    int32_t below_ = 0;
};

// A page of rows. The reveal state beside the scroll offset belongs to the reveal of the page.
class TWdPage final : public TWdComposite {
public:
    // Out of line, where the slices are a complete class.
    explicit TWdPage(TQrWord& document);
    ~TWdPage() override;

    TWdPage* GetPage() override { return this; }
    int32_t GetWidth() const override;
    int32_t GetScreenX() const override;
    int32_t GetScreenY() const override;
    int32_t GetSurfaceY() const override { return 0; }
    void Arrange() override;
    // The height that holds every row, the rows as they stand.
    void FitHeight();

    // Offset of the rows shown when page breaks are off.
    int32_t Scroll() const { return scroll_; }
    void SetScroll(int32_t scroll) { scroll_ = scroll; }
    // Moves every row of the source page, dy lower, to the end of this page, which then owns them; the
    // page's height grows to hold them. Answers the bottom of the last row moved, or top when none.
    int64_t TakeRows(TWdPage& source, int64_t dy, int64_t top);

    // Room for as many rows more as the page given holds, in as much memory as its rows took.
    void ReserveRowsAs(const TWdPage& page);
    // A new empty row at the end of the page, owned by it.
    TWdRow& AddRow();
    // A new slice of the run's characters first .. first + count - 1 for the last row AddRow made (its
    // parent), owned by the page and not yet listed in the row.
    TWdCharSlice& MakeSlice(TWdCharRun& run, int32_t first, int32_t count);
    // Frees the last row AddRow made, which must be the page's last child, and its slices.
    void DropLastRow();
    // The bytes of memory its rows, their slices and lists are made in (those taken from other pages
    // included).
    size_t RowMemoryHeld() const;

private:
    // Where the rows are made, with their slices and lists of glyphs, made with the first row (bytes: what
    // the rows are expected to take).
    std::pmr::memory_resource& RowMemory(size_t bytes = 0);
    // What its own rows took of their memory.
    size_t RowBytes() const;

    int32_t scroll_ = 0;
    std::unique_ptr<TRowMemory> rowMemory_;
    // The memory of the rows taken from other pages.
    std::vector<std::unique_ptr<TRowMemory>> takenMemory_;
    // Every row's slices, one list for the page, so that no row holds room it does not fill. After the
    // memory, so that they go first; before the rows, so that they go after the rows let them go.
    TBlockList<TWdCharSlice> slices_;
    // How many slices there were when the last row was made: those made since are its.
    size_t lastRowSlices_ = 0;
    // Made, those dropped with their row included: what a page alike makes.
    size_t slicesMade_ = 0;
    TBlockList<TWdRow> rows_;
};

// The blank at the start of an indented row.
class TWdSpace : public TWdGlyph {
public:
    using TWdGlyph::TWdGlyph;
};


}  // namespace kavo
