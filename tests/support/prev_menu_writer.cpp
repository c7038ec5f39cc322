/*
 * Builds the bytes of a preview menu by appending to one string: a fixed-width head, then the
 * button records. The helpers only append, so the order of the calls in WritePrevMenu and Button
 * is the file's layout. Strings carry a 32-bit length, low byte first, and no terminator; the
 * version passed down decides which fields a record gets.
 */
#include "tests/support/prev_menu_writer.h"

namespace kavo::test {
namespace {

void Int(std::string& out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void Str(std::string& out, const std::string& s) {
    Int(out, static_cast<int32_t>(s.size()));
    out += s;
}

// Pads with spaces or cuts: a version text of "1" becomes "1" and two spaces, a longer one keeps
// its first three characters.
void Fixed(std::string& out, std::string s, size_t size) {
    s.resize(size, ' ');
    out += s;
}

void Button(std::string& out, const PrevMenuButtonSpec& b, int32_t version) {
    Int(out, b.x);
    Int(out, b.y);
    Str(out, b.image);
    out.push_back(static_cast<char>(b.captureMask));
    // An override changes the number alone. With 50 stored before a 3-byte name, whoever trusts
    // the length takes 47 bytes of the following fields for the name.
    Int(out, b.storedNameLength.value_or(static_cast<int32_t>(b.name.size())));
    out += b.name;
    for (const std::string* s : {&b.hoverImage, &b.leaveImage, &b.chooseImage})
        Str(out, *s);
    if (version > 100) Str(out, b.disabledImage);
    if (version > 102) {
        Str(out, b.disabledHoverImage);
        Str(out, b.disabledLeaveImage);
    }
    for (const std::string* s : {&b.hoverOverlay, &b.leaveOverlay, &b.chooseOverlay})
        Str(out, *s);
    if (version > 101) {
        Str(out, b.disabledHoverOverlay);
        Str(out, b.disabledLeaveOverlay);
    }
    Int(out, b.overlayX);
    Int(out, b.overlayY);
    Str(out, b.cursor);
    if (version > 103) {
        for (const std::string* s : {&b.selectedImage, &b.selectedHoverImage, &b.selectedLeaveImage,
                                     &b.selectedHoverOverlay, &b.selectedLeaveOverlay})
            Str(out, *s);
        Int(out, b.group);
    }
    if (version > 104) Str(out, b.selectedChooseOverlay);
    if (version > 105) Str(out, b.unselectedChooseOverlay);
}

}  // namespace

std::string WritePrevMenu(const PrevMenuSpec& menu) {
    std::string out;
    Fixed(out, menu.signature.value_or("KavoPrevMenu"), 12);
    Fixed(out, menu.versionText.value_or(std::to_string(menu.version)), 3);
    Int(out, menu.width);
    Int(out, menu.height);
    Int(out, menu.storedCount.value_or(static_cast<int32_t>(menu.buttons.size())));
    for (const PrevMenuButtonSpec& button : menu.buttons)
        Button(out, button, menu.version);
    return out;
}

}  // namespace kavo::test
