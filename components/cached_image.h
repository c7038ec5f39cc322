#pragma once
// One image-cache entry held by a component for its pieces (bars, thumbs, buttons, scroll and check
// strips): the holder itself is the entry's owner, so two holders of one component may show the same
// file and each lets go of it on its own. Only frame 0 is drawn from.
#include <cstdint>
#include <string_view>

namespace kavo {

class TVeskItem;
class TVeskItemFrame;

class TCachedImage {
public:
    TCachedImage() = default;
    ~TCachedImage() { Release(); }
    TCachedImage(const TCachedImage&) = delete;
    TCachedImage& operator=(const TCachedImage&) = delete;

    // Lets go of the entry held and takes the file's. A file the cache cannot read, or one without a
    // frame, leaves nothing held.
    void Acquire(std::string_view fileName);
    void Release();
    // Frame 0 of the entry held, nullptr without one.
    TVeskItemFrame* Frame() const;
    // Of frame 0's surface; 0 without a frame.
    int32_t Width() const;
    int32_t Height() const;
    // The file's picture size as the cache read it; 0 for the cache's stand-in of a missing file.
    int32_t FileWidth() const;
    int32_t FileHeight() const;

private:
    TVeskItem* entry_ = nullptr;
};

}  // namespace kavo
