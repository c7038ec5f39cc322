#include "platform/wave_out.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "platform/sound_output.h"

namespace kavo::platform {
namespace {

class TSoundWaveOut final : public IWaveOut, public ISoundSource {
public:
    explicit TSoundWaveOut(TSoundOutput& output) : output_(output) {}
    ~TSoundWaveOut() override { Close(); }

    bool Open() override {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        // Outside the lock: a device opened now may pull at once. Adding twice adds once.
        output_.AddSource(this);
        return true;
    }
    void Close() override {
        bool wasOpen = false;
        {
            std::lock_guard lock(mutex_);
            wasOpen = open_;
            open_ = false;
        }
        // Outside the lock: the output's thread may be inside Render, waiting for it.
        if (wasOpen) output_.RemoveSource(this);
        Reset();
    }
    void Write(TWaveBlock& block) override {
        std::lock_guard lock(mutex_);
        if (!open_ || !block.samples || block.frames == 0) {
            block.done = true;
            return;
        }
        block.done = false;
        queue_.push_back(&block);
    }
    void Reset() override {
        std::lock_guard lock(mutex_);
        for (TWaveBlock* block : queue_)
            block->done = true;
        queue_.clear();
        played_ = 0;
    }

    void Render(int16_t* out, size_t frames) override {
        std::lock_guard lock(mutex_);
        while (frames > 0 && !queue_.empty()) {
            TWaveBlock& block = *queue_.front();
            const size_t take = std::min(frames, block.frames - played_);
            std::copy_n(block.samples + played_ * 2, take * 2, out);
            out += take * 2;
            frames -= take;
            played_ += take;
            if (played_ == block.frames) {
                block.done = true;
                queue_.pop_front();
                played_ = 0;
            }
        }
        std::fill_n(out, frames * 2, int16_t{0});
    }

private:
    TSoundOutput& output_;
    std::mutex mutex_;  // guards the queue against the output's thread
    std::deque<TWaveBlock*> queue_;
    size_t played_ = 0;  // frames of the front block already played
    bool open_ = false;
};

}  // namespace

std::unique_ptr<IWaveOut> CreateWaveOut(TSoundOutput& output) {
    return std::make_unique<TSoundWaveOut>(output);
}

}  // namespace kavo::platform
