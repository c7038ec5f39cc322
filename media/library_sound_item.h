#pragma once
// What the media library's sound items (Ogg and WAV, Windows Media) share, over the entry points of their
// group: the end reported once per position, a negative position taken as 0, Play only remembered while
// the manager is disabled, and a stream the library reads freed only after the library let go of it.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>

#include "files/error.h"
#include "files/stream.h"
#include "media/media_binding.h"
#include "media/media_files.h"
#include "media/media_managers.h"

namespace kavo {

// E names the group's entry points: Del, Play, Pause, GetLen, GetPosition, SetPosition, GetPan, SetPan,
// GetVol, SetVol, GetAutoRepeat, SetAutoRepeat, IsEnd, IsPaused, IsPlaying.
template <class Base, class E>
class TLibrarySoundItem : public Base {
public:
    // The library lets go of the stream before the stream is freed.
    ~TLibrarySoundItem() override { CallKavo<E::Del>(handle_); }

    bool GetAutoRepeat() override { return CallKavo<E::GetAutoRepeat>(handle_) != 0; }
    void SetAutoRepeat(bool value) override { CallKavo<E::SetAutoRepeat>(handle_, LibraryBool(value)); }
    int32_t GetPan() override { return CallKavo<E::GetPan>(handle_); }
    int32_t GetVolume() override { return CallKavo<E::GetVol>(handle_); }
    void SetPan(int32_t pan) override { CallKavo<E::SetPan>(handle_, pan); }
    void SetVolume(int32_t volume) override { CallKavo<E::SetVol>(handle_, volume); }
    int32_t GetPosition() override { return CallKavo<E::GetPosition>(handle_); }
    // Negative positions seek to 0; a new end can be reported afterwards.
    void SetPosition(int32_t ms) override {
        CallKavo<E::SetPosition>(handle_, std::max(ms, 0));
        endReported_ = false;
    }
    int32_t GetLength() override { return CallKavo<E::GetLen>(handle_); }
    // True once per end: later calls give false until SetPosition.
    bool IsEnd() override {
        if (endReported_ || CallKavo<E::IsEnd>(handle_) == 0) return false;
        endReported_ = true;
        return true;
    }
    bool IsPlaying() override { return CallKavo<E::IsPlaying>(handle_) != 0; }
    bool IsPaused() override { return CallKavo<E::IsPaused>(handle_) != 0; }
    // While the manager is disabled, only remembered until it is enabled again.
    void Play() override {
        if (this->Manager().Enabled())
            CallKavo<E::Play>(handle_);
        else
            this->SetPlayOnResume(true);
    }
    void Pause() override { CallKavo<E::Pause>(handle_); }

    kavo_handle Handle() const { return handle_; }

protected:
    explicit TLibrarySoundItem(TMediaManager& manager) : Base(manager) {}
    // Keeps the library's handle and the stream it reads. A handle 0 raises "サウンドデータが不正です",
    // reported once for the file: such an item would never play nor reach its end.
    void Attach(kavo_handle handle, std::unique_ptr<TStream> source, std::string_view fileName) {
        source_ = std::move(source);
        handle_ = handle;
        if (handle_ == 0) {
            ReportUndecodableSound(fileName);
            throw EKavoError(BadSoundDataText());
        }
    }

private:
    std::unique_ptr<TStream> source_;
    kavo_handle handle_ = 0;
    bool endReported_ = false;
};

}  // namespace kavo
