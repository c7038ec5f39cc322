// Cutting tagged text into tokens: tags, text runs and the ignored blocks (comments, SCRIPT, STYLE).
// Bytes are walked by Shift-JIS characters, so that a trail byte is never taken for "<", ">", "\" or
// the start of a keyword.
#include <array>
#include <string_view>

#include "files/sjis_case.h"
#include "graphics/qr_word.h"

namespace kavo {

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kTab = '\t';

bool StartsWithText(std::string_view s, size_t at, std::string_view word) {
    return s.size() - at >= word.size() && SameTextCp932(s.substr(at, word.size()), word);
}

bool TokenStarts(const std::string& token, std::string_view word) {
    return token.size() >= word.size() && SameTextCp932(std::string_view(token).substr(0, word.size()), word);
}

constexpr std::array<std::string_view, 3> kBlockStarts{"<!--", "<SCRIPT", "<STYLE"};
constexpr std::array<std::string_view, 3> kBlockEnds{"-->", "</SCRIPT>", "</STYLE>"};

class TTokenizer {
public:
    explicit TTokenizer(std::string_view text) : text_(text) {}

    std::vector<std::string> Run();

private:
    void Emit() {
        if (token_.empty()) return;
        // A long token keeps no room it was given and did not take.
        if (token_.size() >= kLongToken && token_.capacity() > token_.size() + token_.size() / 4)
            token_.shrink_to_fit();
        tokens_.push_back(std::move(token_));
        token_.clear();
    }
    // A token this long takes room for the rest of the text at once rather than doubling its way there,
    // so that a long text is not held at twice its size.
    static constexpr size_t kLongToken = 65536;
    void MakeRoom(size_t i) {
        if (token_.size() >= kLongToken && token_.capacity() - token_.size() < 16)
            token_.reserve(token_.size() + (text_.size() - i) + 16);
    }
    bool Block(size_t& i);
    void CloseTag(size_t& i);

    std::string_view text_;
    std::vector<std::string> tokens_;
    std::string token_;
    int blockDepth_ = 0;
    int tagDepth_ = 0;
    bool pre_ = false;
    bool textArea_ = false;
    bool quote_ = false;
};

// The block keywords at i; true when one was taken.
bool TTokenizer::Block(size_t& i) {
    for (std::string_view start : kBlockStarts) {
        if (!StartsWithText(text_, i, start)) continue;
        if (blockDepth_ == 0) Emit();
        token_ += start;
        ++blockDepth_;
        i += start.size();
        return true;
    }
    for (std::string_view end : kBlockEnds) {
        if (!StartsWithText(text_, i, end)) continue;
        if (blockDepth_ > 0) --blockDepth_;
        token_ += end;
        if (blockDepth_ == 0) Emit();
        i += end.size();
        return true;
    }
    return false;
}

// A ">" that closes the outermost tag; PRE and TEXTAREA switch their modes.
void TTokenizer::CloseTag(size_t& i) {
    ++i;
    if (--tagDepth_ > 0) return;
    token_ += '>';
    const std::string token = std::move(token_);
    token_.clear();
    tokens_.push_back(token);
    bool entered = false;
    bool left = false;
    if (!textArea_ && TokenStarts(token, "<PRE")) {
        pre_ = entered = true;
    } else if (!textArea_ && TokenStarts(token, "</PRE")) {
        pre_ = false;
        left = true;
    } else if (!pre_ && TokenStarts(token, "<TEXTAREA")) {
        textArea_ = entered = true;
    } else if (!pre_ && TokenStarts(token, "</TEXTAREA")) {
        textArea_ = false;
        left = true;
    }
    if (entered && i < text_.size() && text_[i] == kCR) ++i;
    if (left && tokens_.size() >= 2 && tokens_[tokens_.size() - 2] == "<BR>")
        tokens_.erase(tokens_.end() - 2);
}

std::vector<std::string> TTokenizer::Run() {
    size_t i = 0;
    while (i < text_.size()) {
        MakeRoom(i);
        const char c = text_[i];
        const bool pair = IsLeadByte(c) && i + 1 < text_.size();
        if (pair) {
            // A double-byte character is text wherever it stands.
            token_.append(text_.substr(i, 2));
            i += 2;
            continue;
        }
        if (quote_) {
            if (c != kCR && c != kLF && c != kTab) token_ += c;
            if (c == '"') quote_ = false;
            ++i;
            continue;
        }
        if ((c == '<' || c == '-') && Block(i)) continue;
        if (blockDepth_ > 0) {
            token_ += c;
            if (c == kCR) token_ += kLF;
            ++i;
            continue;
        }
        if (c == '<') {
            if (tagDepth_ == 0) Emit();
            token_ += '<';
            ++tagDepth_;
            ++i;
        } else if (c == '>' && tagDepth_ > 0) {
            CloseTag(i);
        } else if (c == '\\' && i + 1 < text_.size()) {
            const char next = text_[i + 1];
            if (std::string_view("%<>\\{}").find(next) != std::string_view::npos) {
                token_ += next;
                i += 2;
            } else {
                ++i;
            }
        } else if (c == kCR) {
            if (tagDepth_ == 0 && (pre_ || textArea_)) {
                Emit();
                if (pre_) tokens_.push_back("<BR>");
            } else if (!token_.empty() && (i == 0 || text_[i - 1] != ' ')) {
                token_ += ' ';
            }
            ++i;
        } else if (c == kTab) {
            if (pre_ || textArea_) token_.append(8, ' ');
            ++i;
        } else if (c == '"') {
            token_ += c;
            quote_ = true;
            ++i;
        } else {
            if (c != ' ' || token_.empty() || token_.back() != ' ') token_ += c;
            ++i;
        }
    }
    Emit();
    return std::move(tokens_);
}

}  // namespace

void TQrWord::Tokenize(std::vector<std::string>& lines) {
    std::string text;
    size_t bytes = 0;
    for (const std::string& line : lines)
        bytes += line.size() + 1;
    text.reserve(bytes);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += kCR;
        text += lines[i];
    }
    // The lines go before the tokens come: a long text is held twice at most.
    std::vector<std::string>().swap(lines);
    lines = TTokenizer(text).Run();
}

}  // namespace kavo
