/*
 * Reads a preview menu from a stream into a list of buttons. LoadFromStream checks the signature
 * and version, reads the size and the count, then has each new button read its own record. Picture
 * and cursor names pass through ReadPath, which completes them against the menu's folder. The
 * fields carry no tags, so one read added, left out or moved shifts everything after it.
 */
#include "components/prev_menu_file.h"

#include <algorithm>
#include <cstdio>

#include "files/error.h"
#include "files/path_routines.h"
#include "files/sjis_case.h"
#include "files/stream.h"
#include "files/stream_io.h"
#include "platform/text_encoding.h"

namespace kavo {
namespace {

constexpr std::string_view kSignature = "KavoPrevMenu";

bool IsDelimiter(char c) {
    return c == '\\' || c == '/';
}

// Drops each ".." component met while no folder is open, with the delimiter after it; the rest stays
// byte for byte.
std::string DropClimbsAboveTop(std::string_view name) {
    std::string result;
    result.reserve(name.size());
    int64_t depth = 0;
    size_t begin = 0;
    // Runs one step past the last byte, so that a final component without a delimiter is handled
    // by the same code.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size()) {
            // In Shift-JIS the second byte of a character can equal the backslash, so it is
            // skipped and cannot split a name.
            if (IsLeadByte(name[i])) {
                ++i;
                continue;
            }
            if (!IsDelimiter(name[i])) continue;
        }
        const size_t end = std::min(i, name.size());
        const std::string_view component = name.substr(begin, end - begin);
        const bool withDelimiter = end < name.size();
        // Depth counts the folders open so far. In "..\a\..\..\b" the first ".." is dropped at
        // depth 0, "a" opens a folder, the next ".." closes it and stays, and the third is
        // dropped, which leaves "a\..\b".
        if (component == "..") {
            if (depth == 0) {
                begin = end + 1;
                continue;
            }
            --depth;
        } else if (!component.empty() && component != ".") {
            // Empty and "." components open no folder, so they must not give a later ".."
            // something to climb out of.
            ++depth;
        }
        result += name.substr(begin, end - begin + (withDelimiter ? 1 : 0));
        begin = end + 1;
    }
    return result;
}

std::string ReadPath(TStream& stream, std::string_view folder) {
    return CompletePrevMenuPath(ReadPrevMenuString(stream), folder);
}

[[noreturn]] void Refuse(const char* utf8) {
    throw EKavoError(platform::Utf8ToCp932(utf8));
}

}  // namespace

std::string ReadPrevMenuString(TStream& stream) {
    return ReadStreamString(stream);
}

// The folder is joined first: dropping climbs before that would strip the leading "..\" steps that
// are meant to leave the menu's folder.
std::string CompletePrevMenuPath(std::string_view path, std::string_view folder) {
    return DropClimbsAboveTop(ExpandRelativePath(path, folder));
}

// Each string counts as the 4 bytes of its length, as if empty, which makes 53 bytes for version
// 100 and 105 for version 106. Must be kept in step with TContSelButton::ReadFromStream.
int64_t PrevMenuButtonSize(int32_t version) {
    // Place, Image, CaptureMask, Name, three pictures, three overlays, overlay place, Cursor.
    int64_t size = 8 + 4 + 1 + 4 + 12 + 12 + 8 + 4;
    if (version > 100) size += 4;
    if (version > 101) size += 8;
    if (version > 102) size += 8;
    if (version > 103) size += 20 + 4;
    if (version > 104) size += 4;
    if (version > 105) size += 4;
    return size;
}

// The version tests follow the order of the record, not of the versions: the pair added after 102
// comes before the one added after 101. Fields that a version lacks are not touched.
void TContSelButton::ReadFromStream(TStream& stream, std::string_view folder, int32_t version) {
    X = ReadStreamInt(stream);
    Y = ReadStreamInt(stream);
    Image = ReadPath(stream, folder);
    CaptureMask = ReadStreamByte(stream);
    Name = ReadPrevMenuString(stream);
    HoverImage = ReadPath(stream, folder);
    LeaveImage = ReadPath(stream, folder);
    ChooseImage = ReadPath(stream, folder);
    if (version > 100) DisabledImage = ReadPath(stream, folder);
    if (version > 102) {
        DisabledHoverImage = ReadPath(stream, folder);
        DisabledLeaveImage = ReadPath(stream, folder);
    }
    HoverOverlay = ReadPath(stream, folder);
    LeaveOverlay = ReadPath(stream, folder);
    ChooseOverlay = ReadPath(stream, folder);
    if (version > 101) {
        DisabledHoverOverlay = ReadPath(stream, folder);
        DisabledLeaveOverlay = ReadPath(stream, folder);
    }
    OverlayX = ReadStreamInt(stream);
    OverlayY = ReadStreamInt(stream);
    Cursor = ReadPath(stream, folder);
    if (version > 103) {
        SelectedImage = ReadPath(stream, folder);
        SelectedHoverImage = ReadPath(stream, folder);
        SelectedLeaveImage = ReadPath(stream, folder);
        SelectedHoverOverlay = ReadPath(stream, folder);
        SelectedLeaveOverlay = ReadPath(stream, folder);
        Group = ReadStreamInt(stream);
    }
    if (version > 104) SelectedChooseOverlay = ReadPath(stream, folder);
    if (version > 105) UnselectedChooseOverlay = ReadPath(stream, folder);
}

TContSelButton& TContSelList::AddButton() {
    auto button = std::make_unique<TContSelButton>();
    char name[24];
    // Pads to two digits, so the first button is "Button00" and the 101st "Button100".
    std::snprintf(name, sizeof name, "Button%.2d", GetCount());
    button->Name = name;
    buttons_.push_back(std::move(button));
    return *buttons_.back();
}

void TContSelList::LoadFromStream(TStream& stream, std::string_view folder) {
    Clear();
    try {
        char signature[12];
        stream.ReadBuffer(signature, sizeof signature);
        if (std::string_view(signature, sizeof signature) != kSignature)
            Refuse("KavoPreviewMenu:このファイル形式には対応していません");
        char digits[3];
        stream.ReadBuffer(digits, sizeof digits);
        int32_t version = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') {
                // Zero lies below the first version, so a character that is no digit ends in the
                // version error below.
                version = 0;
                break;
            }
            version = version * 10 + (c - '0');
        }
        if (version < kPrevMenuFirstVersion || version > kPrevMenuLastVersion)
            Refuse("KavoPreviewMenu:このバージョンのファイル形式には対応していません");
        const int32_t width = ReadStreamInt(stream);
        const int32_t height = ReadStreamInt(stream);
        // The smallest record size lets a count that the stream cannot hold be refused before
        // memory is reserved for it.
        const int32_t count = ReadStreamCount(stream, PrevMenuButtonSize(version));
        buttons_.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            AddButton().ReadFromStream(stream, folder, version);
        // Set only after every button has been read, so a failed load does not change the size.
        Width = width;
        Height = height;
    } catch (...) {
        Clear();
        throw;
    }
}

}  // namespace kavo
