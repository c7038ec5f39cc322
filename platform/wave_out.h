#pragma once
// The wave-out device the software mixer plays on, named after the system's waveOut calls: open,
// write a block, reset, close. Blocks are interleaved stereo 16-bit frames at 44,100 Hz; a block is
// marked done once it has been played, and reset marks every queued block done at once. The run's form
// queues its blocks into the player's sound output; tests use tests/support/fake_wave_out.h.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace kavo::platform {

class TSoundOutput;

// The header of one block: its memory belongs to the writer, which must neither change nor free it until
// done is set (or the device is closed).
struct TWaveBlock {
    const int16_t* samples = nullptr;
    size_t frames = 0;
    std::atomic<bool> done{false};
};

class IWaveOut {
public:
    virtual ~IWaveOut() = default;
    // False when no device can be had; the device then stays closed.
    virtual bool Open() = 0;
    // Lets go of every block, played or not.
    virtual void Close() = 0;
    // Queues the block behind the others; a closed device marks it done at once.
    virtual void Write(TWaveBlock& block) = 0;
    // Stops playing; every queued block is done.
    virtual void Reset() = 0;
};

// Plays the blocks through output, which must outlive the device.
std::unique_ptr<IWaveOut> CreateWaveOut(TSoundOutput& output);

}  // namespace kavo::platform
