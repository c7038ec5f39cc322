#pragma once
// One playable medium. Every media kind derives from TDMediaItem and belongs to the manager of its kind
// (media_managers.h), which creates and frees it; components drive it only through these operations.
// There is no stop: a medium stops when its item is freed.
#include <cstdint>

namespace kavo {

class TMediaManager;

class TDMediaItem {
public:
    explicit TDMediaItem(TMediaManager& manager) : manager_(manager) {}
    virtual ~TDMediaItem() = default;
    TDMediaItem(const TDMediaItem&) = delete;
    TDMediaItem& operator=(const TDMediaItem&) = delete;

    // The base answers 0 or false and ignores the rest; each kind overrides what it supports.
    virtual bool GetAutoRepeat() { return false; }
    virtual void SetAutoRepeat(bool) {}
    // Loop start in ms.
    virtual int32_t GetRepeatPosition() { return 0; }
    virtual void SetRepeatPosition(int32_t) {}
    // -10000 (left) .. 10000 (right).
    virtual int32_t GetPan() { return 0; }
    // Hundredths of a decibel, -10000 .. 0.
    virtual int32_t GetVolume() { return 0; }
    virtual void SetPan(int32_t) {}
    virtual void SetVolume(int32_t) {}
    virtual int32_t GetPosition() { return 0; }
    virtual void SetPosition(int32_t) {}
    virtual int32_t GetLength() { return 0; }
    virtual bool IsEnd() { return false; }
    virtual void Reserved(bool) {}
    virtual bool IsPlaying() { return false; }
    virtual bool IsPaused() { return false; }
    virtual void Play() {}
    virtual void Pause() {}

    TMediaManager& Manager() const { return manager_; }
    // Set when a suspension paused the item, or when Play came while its manager was disabled.
    bool PlayOnResume() const { return playOnResume_; }
    void SetPlayOnResume(bool value) { playOnResume_ = value; }

private:
    TMediaManager& manager_;
    bool playOnResume_ = false;
};

}  // namespace kavo
