#include "graphics/wd_text_glyphs.h"

#include <algorithm>

#include "files/error.h"
#include "files/sjis_case.h"
#include "files/stream_io.h"
#include "files/vr_file_manager.h"
#include "graphics/custom_dibx.h"
#include "graphics/qr_word.h"

namespace kavo {

namespace {

int32_t BoundMeasure(int32_t value) {
    return std::clamp(value, 0, kMaxTextFontSize);
}

}  // namespace

TTextImageListFactory& TextImageListFactory() {
    static TTextImageListFactory factory;
    return factory;
}

bool FindNamedValue(const std::vector<std::string>& lines, std::string_view name, std::string* value) {
    for (const std::string& line : lines) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos || !SameTextCp932(std::string_view(line).substr(0, eq), name)) continue;
        if (value != nullptr) *value = line.substr(eq + 1);
        return true;
    }
    return false;
}

void TWdReal::AssignGlyph(const TWdGlyph& source) {
    TWdGlyph::AssignGlyph(source);
    if (const auto* real = dynamic_cast<const TWdReal*>(&source)) {
        link_ = real->link_;
        hover_ = real->hover_;
        alpha_ = real->alpha_;
        wait_ = real->wait_;
    }
}

void TWdReal::LoadRealFields(TStream& stream) {
    link_ = ReadStreamString(stream);
    wait_ = ReadStreamInt(stream);
}

template <typename Base>
TStyledGlyph<Base>::TStyledGlyph(TQrWord& document, bool defaultStyle) : Base(document) {
    if (defaultStyle) style_ = document.Styles().Acquire(TDecorateValues{});
}

template <typename Base>
TStyledGlyph<Base>::~TStyledGlyph() {
    this->Document().Styles().Release(style_);
}

template <typename Base>
void TStyledGlyph<Base>::UseStyle(TDecorate* style) {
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
    this->Document().Styles().Change(style_, values);
}

template <typename Base>
void TStyledGlyph<Base>::LoadStyleIndex(TStream& stream) {
    const int64_t index = int64_t{this->Document().StyleBase()} + ReadStreamInt(stream);
    TDecorateList& styles = this->Document().Styles();
    if (index < 0 || index >= styles.Count()) throw EStreamError("Glyph stream: style index out of range");
    UseStyle(styles.Item(static_cast<int>(index)));
}

template class TStyledGlyph<TWdReal>;
template class TStyledGlyph<TWdGlyph>;

int32_t TWdChar::GetBorderWidth() const {
    const int32_t width = StyleValues().borderWidth;
    return width < 0 ? Document().borderWidth : width;
}

int32_t TWdChar::GetShadow() const {
    const int32_t shadow = StyleValues().shadow;
    return shadow < 0 ? Document().shadowOffset : shadow;
}

void TWdChar::Measure() {
    const TDecorateValues& style = StyleValues();
    int32_t h = BoundMeasure(style.size == 0 ? Document().fontSize : style.size);
    int32_t w = h;
    if ((style.style & 2) != 0) w += h / 5;
    if (!style.ruby.empty()) h += std::max(1, h / 2);
    const int32_t grow = 2 * BoundMeasure(GetBorderWidth()) + BoundMeasure(GetShadow());
    width_ = w + grow;
    height_ = h + grow;
}

void TWdChar::AssignGlyph(const TWdGlyph& source) {
    TWdReal::AssignGlyph(source);
    if (const auto* ch = dynamic_cast<const TWdChar*>(&source)) {
        SetStyleValues(ch->StyleValues());
        code_ = ch->code_;
        drawnRect_ = ch->drawnRect_;
    }
}

void TWdChar::LoadFromStream(TStream& stream, int32_t /*version*/) {
    LoadRealFields(stream);
    uint8_t code[2];
    stream.ReadBuffer(code, 2);
    code_ = static_cast<uint16_t>(code[0] | code[1] << 8);
    LoadStyleIndex(stream);
}

TWdVarChar::TWdVarChar(TQrWord& document, TWdOpeVar* source) : TWdChar(document, false), source_(source) {}

TWdVarChar::~TWdVarChar() {
    if (source_ != nullptr) source_->ForgetInserted(this);
}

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
    imageList_.reset();
}

void TWdImg::LoadFromStream(TStream& stream, int32_t /*version*/) {
    LoadRealFields(stream);
    fileName_ = ReadStreamString(stream);
    alignment_ = ReadStreamByte(stream);
}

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
    if (!text_.empty() && text_[0] == '\x01') {
        text_.erase(0, 1);
        endFlag_ = 1;
    }
}

}  // namespace kavo
