#pragma once
// The transition track (kind 3): one screen transition of the film's scene over its span. It makes no
// component; the film finds the active transition track and starts, continues or stops the scene's
// transition, and the transition tracks decide which screen each component goes to.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "components/frame_list.h"

namespace kavo {

class TWipeFrameList : public TCustomFrameList {
public:
    // Length 1 and the one frame.
    explicit TWipeFrameList(TFilmManager& manager);

    uint8_t GetKind() const override { return kWipe; }
    std::array<uint32_t, 3> GetPropertySet() const override { return {0, 0xE0000010, 0x00000001}; }
    // A changed value makes the film start the transition again.
    uint8_t GetWipeType() const override { return wipeType_; }
    void SetWipeType(uint8_t value) override { Change(wipeType_, value); }
    int32_t GetWipeParam1() const override { return param1_; }
    void SetWipeParam1(int32_t value) override { Change(param1_, value); }
    int32_t GetWipeParam2() const override { return param2_; }
    void SetWipeParam2(int32_t value) override { Change(param2_, value); }
    bool GetReverse() const override { return reverse_; }
    void SetReverse(bool value) override { Change(reverse_, value); }
    std::string GetMaskFile() const override { return maskFile_; }
    void SetMaskFile(std::string_view value) override;
    // Kept and never read.
    uint8_t GetWipeByte(int index) const override;
    void SetWipeByte(int index, uint8_t value) override;
    // No size of its own: its frame asks the track.
    int32_t GetWidth() const override { return 0; }
    int32_t GetHeight() const override { return 0; }
    int32_t FrameIndexAt(int32_t) const override { return 0; }
    void ReadFromStream(TStream& stream, std::string_view directory, int32_t version) override;

private:
    template <typename T>
    void Change(T& field, const T& value) {
        if (field == value) return;
        field = value;
        ForgetWipe();
    }
    void ForgetWipe();

    uint8_t wipeType_ = 1;
    std::array<uint8_t, 31> wipeBytes_{};
    std::string maskFile_;
    int32_t param1_ = 0;
    int32_t param2_ = 0;
    bool reverse_ = false;
};

}  // namespace kavo
