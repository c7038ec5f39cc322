/*
 * Keeps decoded image files as shared entries, one for each combination of file name, mask and
 * offsets, which are folded together into the entry's key. Acquire looks the key up and, for a new
 * one, goes through SetName to Load, which takes the key apart again, decodes the file with a
 * TVeskFrameList and fills one item frame per file frame. Owners are plain pointers listed in the
 * entry; Release deletes the entry along with its last owner. Reload decodes into the item frames
 * an entry already has, so those objects stay in place while their pixels change.
 */
#include "graphics/vesk_collection.h"

#include <algorithm>
#include <climits>
#include <exception>

#include "files/error.h"
#include "files/stream.h"
#include "files/vr_file_manager.h"
#include "graphics/screen_manager.h"
#include "graphics/vesk_format.h"

namespace kavo {

namespace {

constexpr std::string_view kMaskSuffix = "?m";
constexpr std::string_view kOffsetSuffix = "?t";

struct TCacheKey {
    std::string fileName;
    bool withMask = false;
    bool withOffsets = false;
};

// Each suffix found takes two characters off the end: "a.vsk?m?t" has both, so the cut is 4 and
// the file name "a.vsk". It must stay the inverse of MakeKey, as an entry remembers its options
// only through its name.
TCacheKey ParseKey(std::string_view key) {
    TCacheKey parsed;
    parsed.withMask = key.find(kMaskSuffix) != std::string_view::npos;
    parsed.withOffsets = key.find(kOffsetSuffix) != std::string_view::npos;
    const size_t cut = (parsed.withMask ? 2 : 0) + (parsed.withOffsets ? 2 : 0);
    parsed.fileName = std::string(key.substr(0, key.size() - std::min(cut, key.size())));
    return parsed;
}

// The suffixes go on in a fixed order, so the same request gives the same string and Find meets
// the existing entry.
std::string MakeKey(std::string_view fileName, bool withMask, bool withOffsets) {
    std::string key(fileName);
    if (withMask) key += kMaskSuffix;
    if (withOffsets) key += kOffsetSuffix;
    return key;
}

// The file's frames; with mask, transparent colours become alpha.
void ReadFile(TVeskFrameList& list, const TCacheKey& key) {
    if (!VrFileManager()) throw EKavoError("no file system to read " + key.fileName);
    TMemoryStream bytes;
    VrFileManager()->LoadFile(bytes, key.fileName);
    list.LoadFromStream(bytes, false);
    if (key.withMask) list.TransparentToAlpha();
}

// Only the depth matters here: CopyToDIBX sets the real size later but keeps the bit count it
// finds.
std::unique_ptr<TCustomDIBX> NewScreenSurface() {
    auto surface = std::make_unique<TDIBX>();
    surface->SetSize(1, 1, ScreenDepth());
    return surface;
}

}  // namespace

// --- TVeskItemFrame

TVeskItemFrame::TVeskItemFrame() : Surface(NewScreenSurface()) {}

void TVeskItemFrame::NeedMask() {
    if (!Mask) Mask = std::make_unique<TDIBX>();
}

// --- TVeskItem

TVeskCollection& TVeskItem::Cache() const {
    return static_cast<TVeskCollection&>(Collection());
}

TVeskItemFrame* TVeskItem::GetFrame(int index) const {
    return index >= 0 && index < GetFrameCount() ? frames_[static_cast<size_t>(index)].get() : nullptr;
}

bool TVeskItem::HasOwner(const void* owner) const {
    return std::find(owners_.begin(), owners_.end(), owner) != owners_.end();
}

void TVeskItem::SetName(std::string_view key) {
    // The name must be set first, because Load reads the file name and the options back from it.
    THashCollectionItem::SetName(key);
    Load();
}

void TVeskItem::Fill(TVeskItemFrame& item, TVeskFrame& frame, bool withMask) const {
    frame.CopyToDIBX(*item.Surface);
    // The key becomes a pixel value of this surface, so it depends on the surface's depth; -1
    // stays -1 for no key.
    item.Surface->ColorKey = frame.KeyColor == -1 ? -1 : item.Surface->ColorToPixel(frame.KeyColor);
    // With the mask option ReadFile has already given each frame an alpha plane, so there is one
    // to copy even where the file stored none.
    if (frame.HasAlpha() || withMask) {
        item.NeedMask();
        frame.CopyAlphaToDIBX(*item.Mask);
    }
    item.KeyValue = frame.KeyColor;
}

void TVeskItem::Load() {
    frames_.clear();
    totalDelay_ = 0;
    width_ = height_ = 0;
    const TCacheKey key = ParseKey(Name());
    TVeskFrameList list(Cache().ImageCode());
    if (!Cache().IsFileAvailable(key.fileName)) {
        // An invisible stand-in: every pixel equals the colour key.
        auto item = std::make_unique<TVeskItemFrame>();
        item->Surface->SetSize(8, 8, ScreenDepth());
        item->Surface->Clear(0);
        item->Surface->ColorKey = 0;
        if (key.withMask) item->NeedMask();
        totalDelay_ = item->Delay;
        frames_.push_back(std::move(item));
        return;
    }
    ReadFile(list, key);
    if (list.Count() == 0) return;
    // Taken before the loop, since Crop shrinks the frames there.
    width_ = list.GetFrame(0)->Width();
    height_ = list.GetFrame(0)->Height();
    int64_t total = 0;
    for (int i = 0; i < list.Count(); ++i) {
        TVeskFrame& frame = *list.GetFrame(i);
        auto item = std::make_unique<TVeskItemFrame>();
        if (key.withOffsets) {
            TRect rect;
            frame.Crop(rect);
            item->OffsetX = rect.Left;
            item->OffsetY = rect.Top;
        }
        Fill(*item, frame, key.withMask);
        // Animations step from frame to frame by the delays: none may be zero or negative.
        item->Delay = std::max(frame.Delay, 1);
        // Delays of 100, 0 and 50 count as 100, 1 and 50 and add up to 151; the 64-bit sum is
        // capped before it is narrowed.
        total = std::min<int64_t>(total + item->Delay, INT32_MAX);
        frames_.push_back(std::move(item));
    }
    totalDelay_ = static_cast<int32_t>(total);
}

void TVeskItem::Reload(bool force) {
    const TCacheKey key = ParseKey(Name());
    TVeskFrameList list(Cache().ImageCode());
    // This asks the file system directly, not the project's test as Load does; an absent file
    // leaves the entry as it was.
    if (!VrFileManager() || !VrFileManager()->HasFile(key.fileName)) return;
    ReadFile(list, key);
    // Frames the file gained since the entry was made are not shown by its owners: they are left out.
    const int count = std::min(list.Count(), GetFrameCount());
    for (int i = 0; i < count; ++i) {
        TVeskFrame& frame = *list.GetFrame(i);
        TVeskItemFrame& item = *frames_[static_cast<size_t>(i)];
        // Unless forced, a frame that has a key colour and no alpha keeps its present surface and
        // offsets.
        if (!force && frame.KeyColor != -1 && !frame.HasAlpha()) continue;
        item.OffsetX = item.OffsetY = 0;
        if (key.withOffsets && (frame.KeyColor != -1 || frame.HasAlpha())) {
            TRect rect;
            frame.Crop(rect);
            item.OffsetX = rect.Left;
            item.OffsetY = rect.Top;
        }
        // A fresh surface takes up the screen's current depth; otherwise Fill would copy at the
        // bit count of the old one.
        if (force) item.Surface = NewScreenSurface();
        Fill(item, frame, key.withMask);
    }
}

void TVeskItem::ReleaseSurfaces() {
    for (auto& frame : frames_)
        frame->Surface->ReleaseSurface();
}

void TVeskItem::Release(const void* owner) {
    auto it = std::find(owners_.begin(), owners_.end(), owner);
    if (it == owners_.end()) return;
    owners_.erase(it);
    // Freed at once: nothing of this entry may be touched after the Delete.
    if (owners_.empty()) Collection().Delete(Index());
}

// --- TVeskCollection

TVeskItem& TVeskCollection::Acquire(const void* owner, std::string_view fileName, bool withMask,
                                    bool withOffsets) {
    const std::string key = MakeKey(fileName, withMask, withOffsets);
    TVeskItem* item = Find(key);
    if (!item) {
        TVeskItem& made = Add();
        try {
            // The entry is already in the collection while it loads, so a failed load has to take
            // it out again before the error goes on.
            made.SetName(key);
        } catch (...) {
            Delete(made.Index());
            throw;
        }
        item = &made;
    }
    // An owner is listed once however often it acquires the entry, so a single Release ends its
    // hold.
    if (!item->HasOwner(owner)) item->owners_.push_back(owner);
    return *item;
}

void TVeskCollection::ReloadAll(bool force) {
    std::exception_ptr first;
    for (int i = 0; i < Count(); ++i) {
        try {
            Item(i).Reload(force);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

void TVeskCollection::ReleaseSurfaces() {
    for (int i = 0; i < Count(); ++i)
        Item(i).ReleaseSurfaces();
}

void TVeskCollection::SetDepthConversion(bool flag) {
    if (flag == depthConversion_) return;
    // Set before the reload: when ReloadAll raises, the new flag stays, and setting it again does
    // nothing.
    depthConversion_ = flag;
    ReloadAll(false);
}

void TVeskCollection::Purge(std::string_view fileName) {
    // For "a.vsk" the keys tried are "a.vsk", "a.vsk?t", "a.vsk?m" and "a.vsk?m?t".
    for (const bool mask : {false, true}) {
        for (const bool offsets : {false, true}) {
            TVeskItem* item = Find(MakeKey(fileName, mask, offsets));
            if (item && item->owners_.empty()) Delete(item->Index());
        }
    }
}

void TVeskCollection::SetProject(int32_t imageCode, std::function<bool(std::string_view)> isFileAvailable) {
    imageCode_ = imageCode;
    isFileAvailable_ = std::move(isFileAvailable);
}

bool TVeskCollection::IsFileAvailable(std::string_view fileName) const {
    if (isFileAvailable_) return isFileAvailable_(fileName);
    return VrFileManager() && VrFileManager()->HasFile(fileName);
}

bool ProjectFileAvailable(std::string_view name) {
    if (VeskCollection) return VeskCollection->IsFileAvailable(name);
    return VrFileManager() && VrFileManager()->HasFile(name);
}

}  // namespace kavo
