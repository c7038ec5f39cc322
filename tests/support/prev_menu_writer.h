#pragma once
// Writes preview-menu files of every version ("100" to "106"): the signature, the version digits, the
// menu's size, the count and the button records with the fields that version carries. Signature,
// version text, count and the name's stored length may be overridden to make damaged files.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavo::test {

struct PrevMenuButtonSpec {
    int32_t x = 0, y = 0;
    std::string image;
    uint8_t captureMask = 0;
    std::string name;
    std::string hoverImage, leaveImage, chooseImage;
    std::string disabledImage, disabledHoverImage, disabledLeaveImage;
    std::string hoverOverlay, leaveOverlay, chooseOverlay;
    std::string disabledHoverOverlay, disabledLeaveOverlay;
    int32_t overlayX = 0, overlayY = 0;
    std::string cursor;
    std::string selectedImage, selectedHoverImage, selectedLeaveImage;
    std::string selectedHoverOverlay, selectedLeaveOverlay;
    int32_t group = 0;
    std::string selectedChooseOverlay, unselectedChooseOverlay;
    std::optional<int32_t> storedNameLength;
};

struct PrevMenuSpec {
    int32_t version = 106;
    int32_t width = 0, height = 0;
    std::vector<PrevMenuButtonSpec> buttons;
    std::optional<std::string> signature;    // 12 bytes are written
    std::optional<std::string> versionText;  // 3 bytes are written
    std::optional<int32_t> storedCount;
};

std::string WritePrevMenu(const PrevMenuSpec& menu);

}  // namespace kavo::test
