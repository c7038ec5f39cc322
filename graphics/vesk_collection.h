#pragma once
// The shared image cache: each image file is decoded once into surfaces at the screen's depth and
// handed to every owner that shows it; an entry lives exactly as long as it has owners. "?m" after
// the file name adds an 8-bit mask per frame, "?t" crops each frame to its visible part.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/hash_collection.h"
#include "graphics/custom_dibx.h"
#include "graphics/dibx.h"

namespace kavo {

class TVeskCollection;
class TVeskFrame;

class TVeskItemFrame {
public:
    // A 1 x 1 surface at the screen's depth.
    TVeskItemFrame();

    std::unique_ptr<TCustomDIBX> Surface;
    std::unique_ptr<TDIBX> Mask;  // 8 bits, or none
    int32_t KeyValue = -1;        // the frame's key colour, -1 none
    int32_t Delay = 1;            // milliseconds, at least 1
    int32_t OffsetX = 0;          // top-left of the cropped frame in the full frame
    int32_t OffsetY = 0;

    void NeedMask();
};

class TVeskItem : public THashCollectionItem {
public:
    using THashCollectionItem::THashCollectionItem;

    // Names the entry with its key and loads it.
    void SetName(std::string_view key) override;
    // The owner lets go; the last owner's release frees the entry at once.
    void Release(const void* owner);
    // Decodes the file again into the existing frames; force rebuilds every surface at the screen's
    // current depth.
    void Reload(bool force);
    void ReleaseSurfaces();

    int GetFrameCount() const { return static_cast<int>(frames_.size()); }
    // nullptr outside the frames.
    TVeskItemFrame* GetFrame(int index) const;
    int OwnerCount() const { return static_cast<int>(owners_.size()); }
    bool HasOwner(const void* owner) const;
    int32_t TotalDelay() const { return totalDelay_; }
    // Of the file's first frame before any cropping.
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }

private:
    friend class TVeskCollection;
    TVeskCollection& Cache() const;
    void Load();
    // Surface, colour key and mask of item frame from frame of the file.
    void Fill(TVeskItemFrame& item, TVeskFrame& frame, bool withMask) const;

    std::vector<const void*> owners_;
    int32_t totalDelay_ = 0;
    std::vector<std::unique_ptr<TVeskItemFrame>> frames_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

class TVeskCollection : public THashCollectionOf<TVeskItem> {
public:
    // The entry of the file (with mask, with offsets), made and loaded when new; the owner is added
    // unless it is there. A file that cannot be read raises, and no entry is left behind.
    TVeskItem& Acquire(const void* owner, std::string_view fileName, bool withMask, bool withOffsets);
    TVeskItem& GetItem(int index) const { return Item(index); }

    // Every entry in collection order; the first error is raised after all were tried.
    void ReloadAll(bool force);
    void ReleaseSurfaces();
    bool GetDepthConversion() const { return depthConversion_; }
    // Reloads every entry when the flag changes.
    void SetDepthConversion(bool flag);
    // Frees the entries of the file's four keys that have no owner.
    void Purge(std::string_view fileName);

    // What the cache needs of the project: the image identification code (the key of the rows and
    // tiles) and the availability test, which may ask for another disc. Without a test, a file is
    // available when the file system has it.
    void SetProject(int32_t imageCode, std::function<bool(std::string_view)> isFileAvailable);
    int32_t ImageCode() const { return imageCode_; }
    bool IsFileAvailable(std::string_view fileName) const;

private:
    bool depthConversion_ = false;
    int32_t imageCode_ = 0;
    std::function<bool(std::string_view)> isFileAvailable_;
};

// The one cache, made with the scene's globals.
inline TVeskCollection* VeskCollection = nullptr;

// The project has the file: the cache's availability test, else the file system has it.
bool ProjectFileAvailable(std::string_view name);

}  // namespace kavo
