#pragma once
// The preview-menu file: "KavoPrevMenu", a version of three digits ("100" to "106"), the menu's size and
// the buttons, each with its place, its name and up to nineteen picture names for its states, an overlay
// place, a cursor file and a group. Picture and cursor names are completed against the menu file's own
// folder while reading; a ".." step above the project's top folder is dropped.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kavo {

class TStream;

inline constexpr int32_t kPrevMenuFirstVersion = 100;
inline constexpr int32_t kPrevMenuLastVersion = 106;

class TContSelButton {
public:
    int32_t X = 0, Y = 0;
    std::string Image;
    uint8_t CaptureMask = 0;
    std::string Name;
    std::string HoverImage, LeaveImage, ChooseImage;
    std::string DisabledImage, DisabledHoverImage, DisabledLeaveImage;
    std::string HoverOverlay, LeaveOverlay, ChooseOverlay;
    std::string DisabledHoverOverlay, DisabledLeaveOverlay;
    int32_t OverlayX = 0, OverlayY = 0;
    std::string Cursor;
    std::string SelectedImage, SelectedHoverImage, SelectedLeaveImage;
    std::string SelectedHoverOverlay, SelectedLeaveOverlay;
    // 0 none, above 0 a radio group, below 0 a toggle group.
    int32_t Group = 0;
    std::string SelectedChooseOverlay, UnselectedChooseOverlay;

    // One button record of the version; folder is the menu file's folder ("" or ending in "\").
    void ReadFromStream(TStream& stream, std::string_view folder, int32_t version);
};

class TContSelList {
public:
    int32_t Width = 0;
    int32_t Height = 0;

    // Reads a whole file. A wrong signature or version raises EKavoError with the format's messages, a
    // file that ends early or claims more than it holds EStreamError; either leaves the list empty.
    void LoadFromStream(TStream& stream, std::string_view folder);
    // A new button named "Button<nn>" by the count before it.
    TContSelButton& AddButton();
    void Clear() { buttons_.clear(); }

    int GetCount() const { return static_cast<int>(buttons_.size()); }
    TContSelButton& GetButton(int index) const { return *buttons_.at(static_cast<size_t>(index)); }
    // Every button stands on its own here.
    int GetTopCount() const { return GetCount(); }
    TContSelButton& GetTopButton(int n) const { return GetButton(n); }

private:
    std::vector<std::unique_ptr<TContSelButton>> buttons_;
};

// A length and the bytes; a length of 0 or less is empty, one beyond the rest of the stream raises.
std::string ReadPrevMenuString(TStream& stream);
// A picture name of a menu file in folder, completed: a relative name gets the folder (or climbs it by
// its leading "..\" steps); then every ".." that would climb above the top folder is dropped.
std::string CompletePrevMenuPath(std::string_view path, std::string_view folder);
// The smallest button record of the version, in bytes.
int64_t PrevMenuButtonSize(int32_t version);

}  // namespace kavo
