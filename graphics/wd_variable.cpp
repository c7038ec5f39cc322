// The variable glyph: its value's characters are inserted after it in the document and removed again.
#include <algorithm>

#include "files/error.h"
#include "files/jstring.h"
#include "files/stream_io.h"
#include "graphics/qr_word.h"
#include "graphics/sjis_codes.h"
#include "graphics/wd_text_glyphs.h"
#include "script/expression_compiler.h"
#include "script/expression_text_hook.h"
#include "script/parser.h"

namespace kavo {

namespace {

// Runs the expression against the player's store; false when it fails or leaves no value.
bool ResultText(TKavoParser& parser, std::string& text) {
    try {
        // nested lives only inside the try block, so it is gone again, on success or on an error,
        // before the result is read.
        TRunTimeEvaluation nested;
        parser.Execute();
    } catch (const EKavoError&) {
        return false;
    }
    if (parser.Result() == nullptr) return false;
    text = parser.Result()->GetAsStr();
    return true;
}

}  // namespace

TWdOpeVar::TWdOpeVar(TQrWord& document, bool defaultStyle) : TStyledGlyph(document, defaultStyle) {}

TWdOpeVar::~TWdOpeVar() {
    // The document owns these glyphs, so they are detached, not deleted, and can outlive the
    // variable they were built with.
    for (TWdGlyph* glyph : inserted_) {
        if (auto* ch = dynamic_cast<TWdVarChar*>(glyph)) ch->Detach();
        if (auto* ret = dynamic_cast<TWdVarReturn*>(glyph)) ret->Detach();
    }
}

// Removes one pointer without deleting its glyph; a glyph that is not listed is ignored, and the
// others keep their order, which CollectVariables needs.
void TWdOpeVar::ForgetInserted(const TWdGlyph* glyph) {
    const auto it = std::find(inserted_.begin(), inserted_.end(), glyph);
    if (it != inserted_.end()) inserted_.erase(it);
}

bool TWdOpeVar::ValueText(std::string& text) {
    if (expressionText_.empty()) return parser_ != nullptr && ResultText(*parser_, text);
    // The untrimmed text is the lookup key, the same one CollectVariables writes, and a stored
    // value wins over running the expression.
    if (FindNamedValue(Document().VariableValues(), expressionText_, &text)) {
        // CollectVariables stores a return as \x01; turned back into \r it becomes a TWdVarReturn
        // again in EvaluateVariable.
        std::replace(text.begin(), text.end(), '\x01', '\r');
        return true;
    }
    const std::string_view trimmed = TrimControls(expressionText_);
    if (trimmed.empty() || CompileExpressionTextHook == nullptr) return false;
    TKavoParser parser;
    try {
        TMemoryStream compiled;
        CompileExpressionTextHook(trimmed, compiled);
        compiled.SetPosition(0);
        parser.LoadFromStream(compiled);
    } catch (const EKavoError&) {
        return false;
    }
    return ResultText(parser, text);
}

void TWdOpeVar::EvaluateVariable() {
    std::string text;
    if (!ValueText(text)) return;
    const int index = Document().IndexOfGlyph(this);
    if (index < 0) return;
    std::vector<std::unique_ptr<TWdGlyph>> glyphs;
    for (const uint16_t code : SjisCodes(text)) {
        // Control codes other than \r make no glyph, so A, \r, \n, B inserts A, one return and B.
        if (code == '\r') {
            glyphs.push_back(std::make_unique<TWdVarReturn>(Document(), this));
        } else if (code >= ' ') {
            auto ch = std::make_unique<TWdVarChar>(Document(), this);
            if (Style() != nullptr)
                ch->UseStyle(Style());
            else
                ch->SetStyleValues(StyleValues());
            ch->SetCode(code);
            ch->SetLink(link_);
            ch->SetWait(wait_);
            glyphs.push_back(std::move(ch));
        }
    }
    // The plain pointers are noted first, because the move below hands the glyphs over and leaves
    // nothing here to read them from.
    for (const auto& glyph : glyphs)
        inserted_.push_back(glyph.get());
    Document().InsertGlyphs(index + 1, std::move(glyphs));
}

void TWdOpeVar::ResetVariable() {
    if (inserted_.empty()) return;
    // The list is emptied before the glyphs are detached and deleted, so a ForgetInserted call
    // arriving meanwhile cannot disturb the loop.
    std::vector<TWdGlyph*> inserted = std::move(inserted_);
    inserted_.clear();
    for (TWdGlyph* glyph : inserted) {
        if (auto* ch = dynamic_cast<TWdVarChar*>(glyph)) ch->Detach();
        if (auto* ret = dynamic_cast<TWdVarReturn*>(glyph)) ret->Detach();
    }
    Document().DeleteGlyphs(inserted);
}

void TWdOpeVar::CollectVariables(std::vector<std::string>& lines) const {
    // The first variable with a given expression supplies the line; later ones with the same text
    // add nothing.
    if (FindNamedValue(lines, expressionText_)) return;
    std::string value;
    for (const TWdGlyph* glyph : inserted_)
        value += glyph->GetKind() == kGlyphKindReturn ? std::string(1, '\x01') : glyph->GetText();
    lines.push_back(expressionText_ + "=" + value);
}

void TWdOpeVar::AssignGlyph(const TWdGlyph& source) {
    TWdGlyph::AssignGlyph(source);
    const auto* var = dynamic_cast<const TWdOpeVar*>(&source);
    if (var == nullptr) return;
    SetStyleValues(var->StyleValues());
    expressionText_ = var->expressionText_;
    wait_ = var->wait_;
    // ValueText runs parser_ only when the text is empty, so only then is it copied; inserted_
    // stays the source's own.
    if (expressionText_.empty() && var->parser_ != nullptr) {
        parser_ = std::make_unique<TKavoParser>();
        parser_->Assign(*var->parser_);
    }
}

void TWdOpeVar::LoadFromStream(TStream& stream, int32_t version) {
    LoadStyleIndex(stream);
    // The reads must follow the stream's order: version 100 holds the style and the compiled
    // expression, 101 puts wait and link before the expression, and from 102 on the expression is
    // text.
    if (version > 100) {
        wait_ = ReadStreamInt(stream);
        link_ = ReadStreamString(stream);
    }
    if (version < 102) {
        parser_ = std::make_unique<TKavoParser>();
        parser_->LoadFromStream(stream);
    } else {
        expressionText_ = ReadStreamString(stream);
    }
}

}  // namespace kavo
