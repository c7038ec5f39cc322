// Interpreting tagged text into the document's glyphs.
#include <algorithm>

#include "files/error.h"
#include "files/jstring.h"
#include "graphics/qr_word.h"
#include "graphics/sjis_codes.h"
#include "graphics/tag.h"
#include "graphics/wd_text_glyphs.h"
#include "platform/text_encoding.h"
#include "script/number_text.h"
#include "script/param_store.h"

namespace kavo {

namespace {

// Turns tokens into glyphs, one Read call per token. Most tags only change state_, which outlives
// the call, so tokens must arrive in document order; a glyph takes the style, link and wait in
// force when it is made, and later tags do not touch it.
class TTagReader {
public:
    TTagReader(TQrWord& document, int32_t textDelay, bool compact)
        : document_(document), state_(textDelay), compact_(compact) {}

    void Read(const std::string& token);

private:
    // A snapshot of the stack tops and the plain flags. Link and wait are not part of it, so
    // whoever makes a glyph has to set those separately.
    TDecorateValues CurrentStyle() const;
    void AddText(std::string_view text);
    // Plain characters into a run, the document's last glyph when that is a run of the same style
    // and wait (the characters then follow on as they would as glyphs).
    void AddPlain(std::string_view text, const TDecorateValues& style);
    void AddFont(const TTag& tag);
    void Add(std::unique_ptr<TWdGlyph> glyph) { document_.AddGlyph(std::move(glyph)); }

    TQrWord& document_;
    TTagValList state_;
    bool compact_;
};

// SIZE, BORDER and SHADOW as the tag gives them, else the value of the stack's top.
int32_t IntAttribute(const TTag& tag, std::string_view name, int32_t top) {
    int32_t value = top;
    if (tag.IndexOfAttribute(name) >= 0) TryTextToInt(tag.GetAttribute(name, ""), value);
    return value;
}

// An absent attribute inherits top, one that is present but not a number gives width 1, and a
// negative number becomes 0.
int32_t WidthAttribute(const TTag& tag, std::string_view name, int32_t top) {
    if (tag.IndexOfAttribute(name) < 0) return top;
    int32_t value = 0;
    if (!TryTextToInt(tag.GetAttribute(name, ""), value)) return 1;
    return std::max(0, value);
}

TDecorateValues TTagReader::CurrentStyle() const {
    TDecorateValues v;
    v.size = state_.size.Top();
    v.color = state_.color.Top();
    v.borderColor = state_.borderColor.Top();
    v.shadowColor = state_.shadowColor.Top();
    v.face = state_.face.Top();
    v.style = state_.flags;
    v.noBreak = state_.noBreak;
    v.ruby = state_.ruby;
    v.borderWidth = state_.border.Top();
    v.shadow = state_.shadow.Top();
    return v;
}

void TTagReader::AddText(std::string_view text) {
    const TDecorateValues style = CurrentStyle();
    // AddPlain passes on only style and wait, so text under a link must take the per-character
    // path below or it would lose the link. Text with ruby takes that path too.
    if (compact_ && state_.link.empty() && style.ruby.empty()) {
        AddPlain(text, style);
        return;
    }
    for (const uint16_t code : SjisCodes(text)) {
        auto ch = std::make_unique<TWdChar>(document_, false);
        ch->SetStyleValues(style);
        ch->SetCode(code);
        ch->SetLink(state_.link);
        ch->SetWait(state_.wait.Top());
        Add(std::move(ch));
    }
}

void TTagReader::AddPlain(std::string_view text, const TDecorateValues& style) {
    const int32_t wait = state_.wait.Top();
    // In a document without glyphs the index is -1; a null result simply means there is no run to
    // continue.
    TWdGlyph* last = document_.GetGlyph(document_.GetGlyphCount() - 1);
    auto* run = last != nullptr && last->GetKind() == kGlyphKindRun ? static_cast<TWdCharRun*>(last) : nullptr;
    // The wait is compared on its own because the style values do not hold it. A glyph added in
    // between, such as a line break, also ends a run, since the last glyph is then of another
    // kind.
    if (run != nullptr && (run->GetWait() != wait || run->StyleValues() != style)) run = nullptr;
    // Room for exactly the text's characters.
    size_t count = 0;
    ForEachSjisCode(text, [&](uint16_t) { ++count; });
    ForEachSjisCode(text, [&](uint16_t code) {
        // The run is made on the first character rather than up front, so text that yields no
        // characters adds no empty run.
        if (run == nullptr) {
            auto made = std::make_unique<TWdCharRun>(document_);
            made->SetStyleValues(style);
            made->SetWait(wait);
            // The raw pointer has to be taken before the move, which leaves made empty.
            run = made.get();
            Add(std::move(made));
        }
        // Zeroing count after the first character makes Reserve happen once per text, whether the
        // run is new or continued.
        if (count > 0) {
            run->Reserve(count);
            count = 0;
        }
        run->Append(code);
    });
}

// Pushes exactly one value on each of the seven font stacks, repeating the top where the attribute
// is missing. A FONT with only SIZE 20 pushes 20 and six copies, so the end tag can pop all seven
// without knowing which attributes were given. A new font property needs both its push here and
// its pop there.
void TTagReader::AddFont(const TTag& tag) {
    // A size from text is bounded like every other: 0 keeps the document's.
    state_.size.Push(std::clamp(IntAttribute(tag, "SIZE", state_.size.Top()), 0, kMaxTextFontSize));
    state_.color.Push(tag.GetColorAttribute("COLOR", state_.color.Top()));
    state_.borderColor.Push(tag.GetColorAttribute("BCOLOR", state_.borderColor.Top()));
    state_.shadowColor.Push(tag.GetColorAttribute("SCOLOR", state_.shadowColor.Top()));
    state_.face.Push(tag.IndexOfAttribute("NAME") >= 0 ? tag.GetAttribute("NAME", "") : state_.face.Top());
    state_.border.Push(WidthAttribute(tag, "BORDER", state_.border.Top()));
    state_.shadow.Push(WidthAttribute(tag, "SHADOW", state_.shadow.Top()));
}

// The length test comes first, so front and back are not called on an empty token, and a lone
// angle bracket counts as text. Bracketed tokens are parsed and then dispatched on their code.
void TTagReader::Read(const std::string& token) {
    // Text needs no tag's copy of itself: what no tag parses as one is text.
    if (token.size() < 2 || token.front() != '<' || token.back() != '>') {
        AddText(token);
        return;
    }
    TTag tag;
    tag.Parse(token);
    const TTagCode code = tag.Classify();
    switch (code) {
        case kTagText:
            AddText(tag.NameText());
            break;
        // Bracketed tokens with this code leave neither a glyph nor a change of state.
        case kTagUnknown:
            break;
        case kTagA: {
            const std::string href = tag.GetAttribute("HREF", "");
            // Thrown before state_.link changes. Glyphs added by earlier tokens are already in the
            // document at this point.
            if (href.empty()) throw EKavoError(platform::Utf8ToCp932("<A>タグにHREF値がありません"));
            state_.link = UnescapeText(href);
            break;
        }
        case kTagEndA:
            // The link is a single value, not a stack: an inner A replaces the outer one, and the
            // first end tag clears it altogether.
            state_.link.clear();
            break;
        case kTagB:
            state_.flags |= 1;
            break;
        case kTagEndB:
            state_.flags &= ~1;
            break;
        case kTagI:
            state_.flags |= 2;
            break;
        case kTagEndI:
            state_.flags &= ~2;
            break;
        case kTagS:
            state_.flags |= 8;
            break;
        case kTagEndS:
            state_.flags &= ~8;
            break;
        case kTagU:
            state_.flags |= 4;
            break;
        case kTagEndU:
            state_.flags &= ~4;
            break;
        case kTagFont:
            AddFont(tag);
            break;
        case kTagEndFont:
            // Must mirror AddFont stack for stack, or the values of an outer FONT would come back
            // out of step.
            state_.size.Pop();
            state_.color.Pop();
            state_.borderColor.Pop();
            state_.shadowColor.Pop();
            state_.face.Pop();
            state_.border.Pop();
            state_.shadow.Pop();
            break;
        case kTagNoBr:
            state_.noBreak = 1;
            break;
        case kTagEndNoBr:
            state_.noBreak = 0;
            break;
        case kTagRuby:
            // Without VALUE the ruby is empty, which is the same state as after the end tag.
            state_.ruby = tag.GetAttribute("VALUE", "");
            break;
        case kTagEndRuby:
            state_.ruby.clear();
            break;
        case kTagDiv:
        case kTagEndDiv: {
            // Both tags add an align glyph holding the new top of the stack, so an end tag
            // announces the alignment it returns to.
            if (code == kTagDiv)
                state_.alignment.Push(
                    tag.GetAlignAttribute({kAlignLeft, kAlignRight, kAlignCenter}, kAlignLeft));
            else
                state_.alignment.Pop();
            auto align = std::make_unique<TWdOpeAlign>(document_);
            align->SetAlign(state_.alignment.Top());
            Add(std::move(align));
            break;
        }
        case kTagIndent:
            Add(std::make_unique<TWdOpeIndent>(document_));
            break;
        case kTagUndent:
            Add(std::make_unique<TWdOpeUndent>(document_));
            break;
        case kTagBr:
        case kTagClear: {
            auto ret = std::make_unique<TWdOpeReturn>(document_);
            // The conditional applies to the whole or-expression: CLEAR always breaks the page,
            // and BR does so when it has a CLEAR attribute, whatever its value.
            ret->SetPageBreak(code == kTagClear || tag.IndexOfAttribute("CLEAR") >= 0 ? 1 : 0);
            Add(std::move(ret));
            break;
        }
        case kTagEvent: {
            auto event = std::make_unique<TWdOpeEvent>(document_);
            event->SetValue(UnescapeText(tag.GetAttribute("VALUE", "")));
            // Only the presence of END counts; its value is not read.
            event->SetEndFlag(tag.IndexOfAttribute("END") >= 0 ? 1 : 0);
            Add(std::move(event));
            break;
        }
        case kTagWait:
            state_.wait.Push(IntAttribute(tag, "VALUE", state_.wait.Top()));
            break;
        case kTagEndWait:
            state_.wait.Pop();
            break;
        case kTagVar: {
            const std::string name = tag.GetAttribute("NAME", "");
            // A VAR without a name is dropped without a glyph, unlike an A without HREF, which
            // throws.
            if (name.empty()) break;
            auto var = std::make_unique<TWdOpeVar>(document_, false);
            // The variable's glyph gets its style, link and wait now, just as a character at this
            // place would.
            var->SetStyleValues(CurrentStyle());
            var->SetValue(name);
            var->SetLink(state_.link);
            var->SetWait(state_.wait.Top());
            Add(std::move(var));
            break;
        }
        case kTagImg: {
            const std::string source = tag.GetAttribute("SRC", "");
            if (source.empty()) break;
            auto image = std::make_unique<TWdImg>(document_);
            image->SetValue(source);
            image->SetAlign(tag.GetAlignAttribute({kAlignCenter, kAlignTop, kAlignBottom}, kAlignBottom));
            image->SetLink(state_.link);
            image->SetWait(state_.wait.Top());
            Add(std::move(image));
            break;
        }
    }
}

}  // namespace

// Replaces the document's content. The lines are taken by value because the same vector is
// tokenized in place and emptied piece by piece while reading.
void TQrWord::ParseTags(std::vector<std::string> lines) {
    Clear();
    // Counts one extra byte per line for its end. This has to happen before Tokenize, which works
    // on the same vector.
    size_t bytes = 0;
    for (const std::string& line : lines)
        bytes += line.size() + 1;
    // A negative compactFrom turns runs off. Otherwise the size must exceed it: with 1000, a text
    // of 1000 bytes still gets one glyph per character and one of 1001 gets runs.
    const bool compact = compactFrom >= 0 && bytes > static_cast<size_t>(compactFrom);
    std::vector<std::string>& tokens = lines;
    Tokenize(tokens);
    TTagReader reader(*this, ParamMan != nullptr ? ParamMan->TextDelay() : TParamCollection::kDefaultTextDelay,
                      compact);
    for (std::string& token : tokens) {
        reader.Read(token);
        // Read: a long text token goes before the next is read.
        std::string().swap(token);
    }
}

}  // namespace kavo
