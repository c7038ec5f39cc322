/*
 * Keeps the state of the glyphs in a document's list: text content, style, reveal opacity, link
 * and measured size, whether built in code, copied or read from a stream. Styles are shared
 * entries of the document's table, held by counted pointer and changed through that table. Long
 * text sits in a run, and slices are windows on it that store positions but read codes, opacities
 * and style back from the run. Sizes are cached by Measure, so a run has to be measured before
 * slices are cut from it. Changes to style, link, hover or opacity are reported to the document
 * through NoteGlyphChange.
 */
#include "graphics/wd_text_glyphs.h"

#include <algorithm>
#include <cstddef>

#include "files/error.h"
#include "files/sjis_case.h"
#include "files/stream_io.h"
#include "files/vr_file_manager.h"
#include "graphics/custom_dibx.h"
#include "graphics/qr_word.h"

namespace kavo {

namespace {

// Bounding each measure before it is doubled or added keeps the cell arithmetic small; a negative
// value counts as 0.
int32_t BoundMeasure(int32_t value) {
    return std::clamp(value, 0, kMaxTextFontSize);
}

}  // namespace

// One factory for the whole program, handed out by reference so that it can be installed from
// outside. While it is empty, images measure as 0 x 0.
TTextImageListFactory& TextImageListFactory() {
    static TTextImageListFactory factory;
    return factory;
}

// The first matching line wins and only its first '=' separates, so "a=b=c" gives "b=c" for "a".
// Lines without '=' are skipped, and value is left untouched when nothing matches.
bool FindNamedValue(const std::vector<std::string>& lines, std::string_view name, std::string* value) {
    for (const std::string& line : lines) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos || !SameTextCp932(std::string_view(line).substr(0, eq), name)) continue;
        if (value != nullptr) *value = line.substr(eq + 1);
        return true;
    }
    return false;
}

void TWdReal::SetLink(std::string_view link) {
    link_ = link;
    Document().NoteGlyphChange();
}

void TWdReal::SetHover(uint8_t hover) {
    hover_ = hover;
    Document().NoteGlyphChange();
}

void TWdReal::SetAlpha(int32_t alpha) {
    alpha_ = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
    Document().NoteGlyphChange();
}

// A source of another kind passes on only what the base class copies; link, hover, opacity and
// wait then stay as they were.
void TWdReal::AssignGlyph(const TWdGlyph& source) {
    Document().NoteGlyphChange();
    TWdGlyph::AssignGlyph(source);
    if (const auto* real = dynamic_cast<const TWdReal*>(&source)) {
        link_ = real->link_;
        hover_ = real->hover_;
        alpha_ = real->alpha_;
        wait_ = real->wait_;
    }
}

// The reading order is the record's layout: link first, then wait. Derived loaders call this
// before reading their own fields.
void TWdReal::LoadRealFields(TStream& stream) {
    link_ = ReadStreamString(stream);
    wait_ = ReadStreamInt(stream);
}

template <typename Base>
TStyledGlyph<Base>::TStyledGlyph(TQrWord& document, bool defaultStyle) : Base(document) {
    // Without the default style the pointer stays null, and StyleValues answers with default
    // values until a style is set.
    if (defaultStyle) style_ = document.Styles().Acquire(TDecorateValues{});
}

template <typename Base>
TStyledGlyph<Base>::~TStyledGlyph() {
    this->Document().Styles().Release(style_);
}

template <typename Base>
void TStyledGlyph<Base>::UseStyle(TDecorate* style) {
    // The new style is counted before the old one is released, so passing the style already held
    // cannot drop its last use in between.
    if (style != nullptr) TDecorateList::AddRef(*style);
    this->Document().Styles().Release(style_);
    style_ = style;
}

template <typename Base>
const TDecorateValues& TStyledGlyph<Base>::StyleValues() const {
    static const TDecorateValues defaults;
    return style_ != nullptr ? style_->Values() : defaults;
}

template <typename Base>
void TStyledGlyph<Base>::SetStyleValues(const TDecorateValues& values) {
    this->Document().NoteGlyphChange();
    this->Document().Styles().Change(style_, values);
}

template <typename Base>
void TStyledGlyph<Base>::LoadStyleIndex(TStream& stream) {
    // Stored indexes count from the document's style base: base 10 and stored 3 mean item 13. The
    // sum is made in 64 bits so that a huge stored value fails the range check instead of
    // wrapping.
    const int64_t index = int64_t{this->Document().StyleBase()} + ReadStreamInt(stream);
    TDecorateList& styles = this->Document().Styles();
    if (index < 0 || index >= styles.Count()) throw EStreamError("Glyph stream: style index out of range");
    UseStyle(styles.Item(static_cast<int>(index)));
}

// The template's member bodies live in this source file, so a further base class needs its own
// instantiation here to link.
template class TStyledGlyph<TWdReal>;
template class TStyledGlyph<TWdGlyph>;

// Only a negative width falls back to the document; 0 is a real setting, meaning no border.
// CharCell applies the same fallback when it sizes the cell.
int32_t TWdChar::GetBorderWidth() const {
    const int32_t width = StyleValues().borderWidth;
    return width < 0 ? Document().borderWidth : width;
}

int32_t TWdChar::GetShadow() const {
    const int32_t shadow = StyleValues().shadow;
    return shadow < 0 ? Document().shadowOffset : shadow;
}

// Italics widen by a fifth and ruby raises by half, both taken from the font size before border
// and shadow are added. Size 20, italic, with ruby, border 1 and shadow 2: w = 20 + 4, h = 20 +
// 10, grow = 2 * 1 + 2, giving 28 x 34.
TCharCell CharCell(const TDecorateValues& style, const TQrWord& document) {
    int32_t h = BoundMeasure(style.size == 0 ? document.fontSize : style.size);
    int32_t w = h;
    if ((style.style & 2) != 0) w += h / 5;
    if (!style.ruby.empty()) h += std::max(1, h / 2);
    const int32_t border = style.borderWidth < 0 ? document.borderWidth : style.borderWidth;
    const int32_t shadow = style.shadow < 0 ? document.shadowOffset : style.shadow;
    const int32_t grow = 2 * BoundMeasure(border) + BoundMeasure(shadow);
    return {w + grow, h + grow};
}

void TWdChar::Measure() {
    const TCharCell cell = CharCell(StyleValues(), Document());
    width_ = cell.width;
    height_ = cell.height;
}

void TWdChar::AssignGlyph(const TWdGlyph& source) {
    TWdReal::AssignGlyph(source);
    if (const auto* ch = dynamic_cast<const TWdChar*>(&source)) {
        // Values are copied rather than the style pointer, because the source's style is counted
        // in the table of its own document.
        SetStyleValues(ch->StyleValues());
        code_ = ch->code_;
        drawnRect_ = ch->drawnRect_;
    }
}

void TWdChar::LoadFromStream(TStream& stream, int32_t /*version*/) {
    LoadRealFields(stream);
    uint8_t code[2];
    stream.ReadBuffer(code, 2);
    // The code is stored low byte first: bytes A0 82 become 0x82A0.
    code_ = static_cast<uint16_t>(code[0] | code[1] << 8);
    LoadStyleIndex(stream);
}

namespace {

// Writes the high byte first, as double-byte text expects: 0x82A0 becomes 82 A0, while a code up
// to 255 such as 0x41 gives one byte.
void AppendCodeText(std::string& text, uint16_t code) {
    if (code > 255) text += static_cast<char>(code >> 8);
    text += static_cast<char>(code & 0xFF);
}

}  // namespace

std::string TWdCharRun::GetText() const {
    std::string text;
    text.reserve(codes_.size());
    for (const uint16_t code : codes_)
        AppendCodeText(text, code);
    return text;
}

int32_t TWdCharRun::GetBorderWidth() const {
    const int32_t width = StyleValues().borderWidth;
    return width < 0 ? Document().borderWidth : width;
}

int32_t TWdCharRun::GetShadow() const {
    const int32_t shadow = StyleValues().shadow;
    return shadow < 0 ? Document().shadowOffset : shadow;
}

void TWdCharRun::SetAlpha(int32_t alpha) {
    Document().NoteGlyphChange();
    // Clamping has to come before the narrowing to a byte; the cast alone would turn 300 into 44
    // instead of 255.
    std::fill(alphas_.begin(), alphas_.end(), static_cast<uint8_t>(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha));
}

void TWdCharRun::SetCharAlpha(size_t i, int32_t alpha) {
    Document().NoteGlyphChange();
    alphas_[i] = static_cast<uint8_t>(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha);
}

// The range must lie inside the run, since nothing here checks it. The document is notified once
// however many characters change.
void TWdCharRun::SetCharAlphas(size_t first, size_t count, int32_t alpha) {
    Document().NoteGlyphChange();
    std::fill_n(alphas_.begin() + static_cast<ptrdiff_t>(first), count,
                static_cast<uint8_t>(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha));
}

void TWdCharRun::Measure() {
    const TCharCell cell = CharCell(StyleValues(), Document());
    width_ = cell.width;
    height_ = cell.height;
}

void TWdCharRun::AssignGlyph(const TWdGlyph& source) {
    if (const auto* run = dynamic_cast<const TWdCharRun*>(&source))
        AssignPart(*run, 0, run->codes_.size());
    else
        TWdReal::AssignGlyph(source);
}

// The source must be another run, because a vector cannot be assigned from its own elements. Codes
// and opacities are cut with the same bounds so that both stay equally long.
void TWdCharRun::AssignPart(const TWdCharRun& source, size_t first, size_t count) {
    TWdReal::AssignGlyph(source);
    SetStyleValues(source.StyleValues());
    // The range is trimmed to the source: first 3 and count 10 of five characters copy two, and a
    // start past the end copies none.
    first = std::min(first, source.codes_.size());
    count = std::min(count, source.codes_.size() - first);
    const auto begin = static_cast<std::ptrdiff_t>(first);
    const auto end = static_cast<std::ptrdiff_t>(first + count);
    codes_.assign(source.codes_.begin() + begin, source.codes_.begin() + end);
    alphas_.assign(source.alphas_.begin() + begin, source.alphas_.begin() + end);
}

// The slice keeps a bare pointer to the run, which must outlive it. The count starts at 0, so
// Extend also sets the initial size.
TWdCharSlice::TWdCharSlice(TWdCharRun& run, int32_t first, int32_t count)
    : TWdReal(run.Document()), run_(&run), first_(first) {
    Extend(count);
}

void TWdCharSlice::Extend(int32_t count) {
    count_ += count;
    // The width is recomputed from the total count, not added to: three cells of 24 extended by
    // two give 120. The product is 64-bit so that a very long slice cannot overflow before
    // clamping.
    width_ = AddClamped(int64_t{CellWidth()} * count_, 0);
    height_ = run_->GetHeight();
}

std::string TWdCharSlice::CharText(int32_t k) const {
    std::string text;
    AppendCodeText(text, CodeAt(k));
    return text;
}

// Both ends are inclusive, so a last of first - 1, as an empty slice passes, appends nothing. The
// first pass only counts bytes for the reservation.
void TWdCharSlice::AppendText(std::string& text, int32_t first, int32_t last) const {
    size_t bytes = 0;
    for (int32_t k = first; k <= last; ++k)
        bytes += CodeAt(k) > 255 ? 2 : 1;
    text.reserve(text.size() + bytes);
    for (int32_t k = first; k <= last; ++k)
        AppendCodeText(text, CodeAt(k));
}

std::string TWdCharSlice::GetText() const {
    std::string text;
    AppendText(text, 0, count_ - 1);
    return text;
}

std::string TWdCharSlice::GetShownText() const {
    std::string text;
    AppendText(text, 0, ShownCount() - 1);
    return text;
}

// Counting stops at the first hidden character, even if later ones are visible: opacities 255, 80,
// 0, 255 give 2.
int32_t TWdCharSlice::ShownCount() const {
    int32_t k = 0;
    while (k < count_ && CharAlpha(k) > 0)
        ++k;
    return k;
}

void TWdCharSlice::SetAlpha(int32_t alpha) {
    SetCharAlphas(0, count_, alpha);
}

TRect TWdCharSlice::CharBounds(int32_t k) const {
    const int32_t w = CellWidth();
    return Bounds(AddClamped(x_, int64_t{w} * k), y_, w, height_);
}

// The binary search relies on the entries being sorted by index, and inserting at the found
// position keeps them so: 4 goes between 2 and 5.
void TWdCharSlice::SetDrawn(int32_t k, const TRect& rect) {
    const auto it = std::lower_bound(drawn_.begin(), drawn_.end(), k,
                                     [](const TDrawn& d, int32_t index) { return d.index < index; });
    const bool found = it != drawn_.end() && it->index == k;
    if (RectIsEmpty(rect)) {
        if (found) drawn_.erase(it);
    } else if (found) {
        it->rect = rect;
    } else {
        drawn_.insert(it, {k, rect});
    }
}

TRect TWdCharSlice::DrawnRect(int32_t k) const {
    const auto it = std::lower_bound(drawn_.begin(), drawn_.end(), k,
                                     [](const TDrawn& d, int32_t index) { return d.index < index; });
    return it != drawn_.end() && it->index == k ? it->rect : TRect{};
}

TWdVarChar::TWdVarChar(TQrWord& document, TWdOpeVar* source) : TWdChar(document, false), source_(source) {}

// The variable lists the glyphs it inserted, so a dying one must take itself off. After Detach the
// pointer is null and the variable is not called.
TWdVarChar::~TWdVarChar() {
    if (source_ != nullptr) source_->ForgetInserted(this);
}

// An existing image list is reused and reloaded. A missing file drops it, while a list without
// frames is kept but still measures 0 x 0.
void TWdImg::Measure() {
    const TVrFileManager* files = VrFileManager();
    const TTextImageListFactory& factory = TextImageListFactory();
    if (files == nullptr || !factory || !files->HasFile(fileName_)) {
        imageList_.reset();
        width_ = 0;
        height_ = 0;
        return;
    }
    if (imageList_ == nullptr) imageList_ = factory();
    TCustomDIBX* frame = nullptr;
    if (imageList_ != nullptr) {
        imageList_->LoadImage(this, fileName_);
        if (imageList_->FrameCount() > 0) frame = imageList_->FrameSurface(0);
    }
    width_ = frame != nullptr ? frame->GetWidth() : 0;
    height_ = frame != nullptr ? frame->GetHeight() : 0;
}

void TWdImg::ReleaseSurfaces() {
    if (imageList_ != nullptr) imageList_->ReleaseSurfaces();
}

void TWdImg::RestoreSurfaces() {
    if (imageList_ != nullptr) imageList_->RecreateSurfaces();
}

void TWdImg::AssignGlyph(const TWdGlyph& source) {
    TWdReal::AssignGlyph(source);
    if (const auto* image = dynamic_cast<const TWdImg*>(&source)) {
        fileName_ = image->fileName_;
        alignment_ = image->alignment_;
    }
    // The old list may show another picture, so it is dropped; the next Measure builds one for the
    // copied name.
    imageList_.reset();
}

void TWdImg::LoadFromStream(TStream& stream, int32_t /*version*/) {
    LoadRealFields(stream);
    fileName_ = ReadStreamString(stream);
    alignment_ = ReadStreamByte(stream);
}

// Worked out on each call because it depends on the row's current children: beside other glyphs,
// or outside a row, the break adds no height.
int32_t TWdOpeReturn::GetHeight() const {
    const TWdGlyph* row = Parent();
    return row != nullptr && row->GetChildCount() == 1 ? Document().fontSize : 0;
}

void TWdOpeReturn::AssignGlyph(const TWdGlyph& source) {
    TWdGlyph::AssignGlyph(source);
    if (const auto* ret = dynamic_cast<const TWdOpeReturn*>(&source)) pageBreak_ = ret->pageBreak_;
}

void TWdOpeReturn::LoadFromStream(TStream& stream, int32_t /*version*/) {
    pageBreak_ = ReadStreamByte(stream);
}

TWdVarReturn::TWdVarReturn(TQrWord& document, TWdOpeVar* source) : TWdOpeReturn(document), source_(source) {}

TWdVarReturn::~TWdVarReturn() {
    if (source_ != nullptr) source_->ForgetInserted(this);
}

void TWdOpeAlign::AssignGlyph(const TWdGlyph& source) {
    TWdGlyph::AssignGlyph(source);
    if (const auto* align = dynamic_cast<const TWdOpeAlign*>(&source)) alignment_ = align->alignment_;
}

void TWdOpeAlign::LoadFromStream(TStream& stream, int32_t /*version*/) {
    alignment_ = ReadStreamByte(stream);
}

void TWdOpeEvent::AssignGlyph(const TWdGlyph& source) {
    TWdGlyph::AssignGlyph(source);
    if (const auto* event = dynamic_cast<const TWdOpeEvent*>(&source)) {
        text_ = event->text_;
        endFlag_ = event->endFlag_;
    }
}

void TWdOpeEvent::LoadFromStream(TStream& stream, int32_t /*version*/) {
    text_ = ReadStreamString(stream);
    // A leading byte 1 marks an event that ends the reveal step. It is removed from the text, so
    // "\x01go" loads as "go" with the flag set.
    if (!text_.empty() && text_[0] == '\x01') {
        text_.erase(0, 1);
        endFlag_ = 1;
    }
}

}  // namespace kavo
