// A preview-menu file from arbitrary bytes, read as every version and from folders of several depths:
// reading fails with EKavoError or gives buttons whose completed picture names never climb above the
// top folder.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "components/prev_menu_file.h"
#include "files/error.h"
#include "files/sjis_case.h"
#include "files/stream.h"

namespace {

// Whether a ".." of the name, taken in order, would leave the top folder.
bool ClimbsAboveTop(std::string_view name) {
    int64_t depth = 0;
    size_t begin = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && kavo::IsLeadByte(name[i])) {
            ++i;
            continue;
        }
        if (i < name.size() && name[i] != '\\' && name[i] != '/') continue;
        const std::string_view component = name.substr(begin, std::min(i, name.size()) - begin);
        if (component == "..") {
            if (--depth < 0) return true;
        } else if (!component.empty() && component != ".") {
            ++depth;
        }
        begin = i + 1;
    }
    return false;
}

void Check(const std::string& path) {
    if (ClimbsAboveTop(path)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the folder and whether the rest follows the header of a version.
    static const char* const kFolders[] = {"", "m\\", "a\\b\\"};
    const char* folder = kFolders[data[0] % 3];
    const int version = 99 + (data[0] / 3) % 8;
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string bytes = version == 99 ? body : "KavoPrevMenu" + std::to_string(version) + body;
    kavo::TMemoryStream stream(bytes);
    kavo::TContSelList list;
    try {
        list.LoadFromStream(stream, folder);
    } catch (const kavo::EKavoError&) {
        if (list.GetCount() != 0) std::abort();
        return 0;
    }
    for (int i = 0; i < list.GetCount(); ++i) {
        const kavo::TContSelButton& b = list.GetButton(i);
        for (const std::string* s : {&b.Image,
                                     &b.HoverImage,
                                     &b.LeaveImage,
                                     &b.ChooseImage,
                                     &b.DisabledImage,
                                     &b.DisabledHoverImage,
                                     &b.DisabledLeaveImage,
                                     &b.HoverOverlay,
                                     &b.LeaveOverlay,
                                     &b.ChooseOverlay,
                                     &b.DisabledHoverOverlay,
                                     &b.DisabledLeaveOverlay,
                                     &b.Cursor,
                                     &b.SelectedImage,
                                     &b.SelectedHoverImage,
                                     &b.SelectedLeaveImage,
                                     &b.SelectedHoverOverlay,
                                     &b.SelectedLeaveOverlay,
                                     &b.SelectedChooseOverlay,
                                     &b.UnselectedChooseOverlay})
            Check(*s);
    }
    return 0;
}
