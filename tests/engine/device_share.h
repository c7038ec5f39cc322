#pragma once
// What a 44.1 kHz stereo device would have taken from a sound output by the test's clock: each call mixes
// the frames due since the one before.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sound_output.h"

namespace kavo::test {

class TDeviceShare {
public:
    explicit TDeviceShare(platform::TSoundOutput& output) : output_(output) {}

    // The frames due by clockMs, interleaved left and right.
    std::vector<int16_t> Take(uint32_t clockMs) {
        const size_t due = static_cast<size_t>(uint64_t{clockMs} * 441 / 10) - mixed_;
        std::vector<int16_t> block(due * 2);
        output_.Mix(block.data(), due);
        mixed_ += due;
        return block;
    }

private:
    platform::TSoundOutput& output_;
    size_t mixed_ = 0;
};

}  // namespace kavo::test
