// An edit's or a memo's text box worked by arbitrary bytes: keys with Shift and Ctrl, typed text,
// compositions, pastes, new text and new bounds, drawn now and then. The caret and both ends of the
// selection always stand on character boundaries (a lead byte and its trail, a memo's CR LF) and a
// memo counts one line per LF. Glyphs come from the fake rasteriser.
#include <cstdint>
#include <string>
#include <vector>

#include "components/text_box.h"
#include "files/sjis_case.h"
#include "graphics/font_pixel_manager.h"
#include "tests/support/fake_font_rasterizer.h"

namespace {

constexpr uint8_t kKeys[] = {8, 13, 33, 34, 35, 36, 37, 38, 39, 40, 46, 'A', 'C', 'X', 'V', 9, 27};

class Owner : public kavo::ITextBoxOwner {
public:
    void BoxEntered() override {}
    void BoxKeyDown(uint8_t) override {}
};

// A lead byte pairs with the byte after it unless that is a CR or LF, which a box never takes as a
// trail; a memo's CR LF is one character.
std::vector<bool> Boundaries(const std::string& text, bool memo) {
    std::vector<bool> at(text.size() + 1, false);
    size_t i = 0;
    while (i < text.size()) {
        at[i] = true;
        const bool lineEnd = i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n');
        const bool pair = i + 1 < text.size() && ((kavo::IsLeadByte(text[i]) && !lineEnd) ||
                                                  (memo && text[i] == '\r' && text[i + 1] == '\n'));
        i += pair ? 2 : 1;
    }
    at[text.size()] = true;
    return at;
}

void Check(const kavo::TTextBox& box) {
    const std::string& text = box.GetText();
    const std::vector<bool> at = Boundaries(text, box.IsMultiLine());
    const size_t from = box.GetSelStart(), to = from + box.GetSelLength();
    if (box.GetCaret() > text.size() || to > text.size()) __builtin_trap();
    if (!at[box.GetCaret()] || !at[from] || !at[to]) __builtin_trap();
    size_t lines = 1;
    if (box.IsMultiLine())
        for (const char c : text) lines += c == '\n';
    if (box.GetLineCount() != lines || box.GetTopLine() >= lines) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static kavo::platform::TFakeFontRasterizer fake;
    static const bool installed = (kavo::FontPixelMan().SetRasterizer(&fake), true);
    (void)installed;
    Owner owner;
    kavo::TTextBox box(owner, (data[0] & 1) != 0);
    std::string clipboard;
    // Copying the whole text and pasting it again doubles it; past 64 KiB a paste brings nothing, so that
    // the checks over the whole text after every step stay quick.
    box.clipboardGet = [&] { return box.GetText().size() > (size_t{1} << 16) ? std::string() : clipboard; };
    box.clipboardSet = [&](const std::string& text) { clipboard = text; };
    box.SetBounds({0, 0, 40 + (data[0] >> 1), 30});
    box.SetFocused(true);
    size_t i = 1;
    auto take = [&](size_t most) {
        const size_t count = std::min<size_t>(size - i, most);
        std::string bytes(reinterpret_cast<const char*>(data + i), count);
        i += count;
        return bytes;
    };
    while (i < size) {
        const uint8_t op = data[i++];
        const size_t length = op >> 5;
        switch (op & 7) {
            case 0:
            case 1:
            case 2:
                box.KeyDown(kKeys[(op >> 3) % sizeof kKeys], (op & 1) != 0, (op & 2) != 0);
                break;
            case 3: box.Type(take(length + 1)); break;
            case 4: box.Compose(take(length)); break;
            case 5: clipboard = take(length * 4); break;
            case 6: box.SetText(take(length * 8)); break;
            case 7:
                if (i < size) box.SetBounds({0, 0, data[i] % 90, (data[i] >> 4) * 6});
                ++i;
                box.SetAlignment(op >> 6);
                box.Picture();
                break;
        }
        Check(box);
    }
    box.Picture();
    return 0;
}
