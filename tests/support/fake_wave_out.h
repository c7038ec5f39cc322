#pragma once
// A wave-out device for tests: it keeps the blocks written to it, in order, with a copy of their samples
// as they were written, and plays them only when the test says so.
#include <cstdint>
#include <vector>

#include "platform/wave_out.h"

namespace kavo::platform {

class TFakeWaveOut : public IWaveOut {
public:
    bool failOpen = false;
    // False: a device that never hands its blocks back, not even on reset.
    bool returnsBlocks = true;
    int opens = 0, closes = 0, resets = 0;
    // Every block written while open, its samples as written.
    std::vector<std::vector<int16_t>> written;

    bool Open() override {
        ++opens;
        open_ = !failOpen;
        return open_;
    }
    void Close() override {
        ++closes;
        open_ = false;
        queued_.clear();
    }
    void Write(TWaveBlock& block) override {
        if (!open_) {
            block.done = true;
            return;
        }
        block.done = false;
        written.emplace_back(block.samples, block.samples + block.frames * 2);
        queued_.push_back(&block);
    }
    void Reset() override {
        ++resets;
        if (returnsBlocks) PlayAll();
    }
    bool IsOpen() const { return open_; }
    size_t Queued() const { return queued_.size(); }
    // The oldest block queued is heard and done.
    void PlayOne() {
        if (queued_.empty()) return;
        queued_.front()->done = true;
        queued_.erase(queued_.begin());
    }
    void PlayAll() {
        while (!queued_.empty())
            PlayOne();
    }

private:
    bool open_ = false;
    std::vector<TWaveBlock*> queued_;
};

}  // namespace kavo::platform
