#pragma once
// One token of tagged text read as a tag: its name and attribute lines (name, or name CR value), and
// the stacks of text style that the tags push and pop while a text is interpreted.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kavo {

enum TTagCode : int {
    kTagText = 0,
    kTagUnknown = 1,
    kTagA = 2,
    kTagEndA,
    kTagB,
    kTagEndB,
    kTagFont,
    kTagEndFont,
    kTagI,
    kTagEndI,
    kTagS,
    kTagEndS,
    kTagU,
    kTagEndU,
    kTagNoBr,
    kTagEndNoBr,
    kTagRuby,
    kTagEndRuby,
    kTagDiv,
    kTagEndDiv,
    kTagIndent,
    kTagUndent,
    kTagBr,
    kTagClear,
    kTagEvent,
    kTagWait,
    kTagEndWait,
    kTagVar,
    kTagImg,  // 28
};

// Cuts the first attribute (or the tag name) off text: the name, or name CR value when a value was
// given. Always shortens a text that is not blank.
std::string CutAttribute(std::string& text);

class TTag {
public:
    void Parse(std::string_view token);
    TTagCode Classify() const;

    // "<" + tag name + ">" for a tag, else the whole token.
    const std::string& NameText() const { return name_; }
    const std::vector<std::string>& Attributes() const { return attributes_; }

    int IndexOfAttribute(std::string_view name) const;
    // The value, empty for an attribute without one; def when the attribute is absent.
    std::string GetAttribute(std::string_view name, std::string_view def) const;
    // "#RRGGBB" as 0x00BBGGRR; def when absent, without "#" or not hexadecimal.
    int32_t GetColorAttribute(std::string_view name, int32_t def) const;
    // ALIGN by name; def when absent or outside allowed.
    uint8_t GetAlignAttribute(std::initializer_list<uint8_t> allowed, uint8_t def) const;

private:
    std::string name_;
    std::vector<std::string> attributes_;
};

// A stack whose top reads as a fixed value while it is empty; popping an empty stack does nothing.
template <typename T>
class TTagStack {
public:
    explicit TTagStack(T emptyTop) : emptyTop_(std::move(emptyTop)) {}
    void Push(T value) { values_.push_back(std::move(value)); }
    void Pop() {
        if (!values_.empty()) values_.pop_back();
    }
    const T& Top() const { return values_.empty() ? emptyTop_ : values_.back(); }

private:
    T emptyTop_;
    std::vector<T> values_;
};

using TIntStack = TTagStack<int32_t>;
using TStrStack = TTagStack<std::string>;
using TAlignStack = TTagStack<uint8_t>;

// The text style while tags are interpreted.
struct TTagValList {
    explicit TTagValList(int32_t textDelay) : wait(textDelay) {}

    TIntStack size{0};
    TIntStack color{-1};
    TIntStack borderColor{-1};
    TIntStack shadowColor{-1};
    TStrStack face{std::string()};
    uint8_t flags = 0;
    uint8_t noBreak = 0;
    std::string ruby;
    TAlignStack alignment{1};
    std::string link;
    TIntStack wait;
    TIntStack border{-1};
    TIntStack shadow{-1};
};

}  // namespace kavo
