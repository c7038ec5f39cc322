#pragma once
// The software mixer of the waveOut path: any number of PCM sources (TWavBuffer), each read from a
// stream, converted to 44,100 Hz 16-bit stereo by repeating samples, scaled by its volume and added
// with saturation into output blocks of one latency each. A pump (its own thread, or the test's calls)
// keeps at most two blocks queued at the wave-out device. One re-entrant lock guards the sources, the
// blocks and the pool; the sources' operations take it for their own step.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/media_library/kavo_api.h"
#include "platform/wave_out.h"

namespace kavo {

class TStream;
class TWavOut;
class IMidiClock;

// The build's latency in ms: each block holds this much sound.
constexpr uint32_t kWavOutLatency = 500;

class TWavBuffer {
public:
    TWavBuffer(TWavOut& owner, const KavoWaveFormat& format, TStream& stream);
    ~TWavBuffer();
    TWavBuffer(const TWavBuffer&) = delete;
    TWavBuffer& operator=(const TWavBuffer&) = delete;

    // Audible from the next block; nothing while the device is closed.
    void Play();
    void Pause();
    // Bytes into the stream, rounded down to a whole frame.
    void SetPosition(int64_t bytes);
    // 0 .. 256; 255 and 256 leave the samples as they are.
    void SetVolume(int32_t volume);
    // The byte of the stream being heard now.
    int64_t GetPosition();
    // The device is closed, the format cannot be played, or the data has ended and its last block has
    // been heard.
    bool IsFinished();

    bool Loop() const { return loop_; }
    void SetLoop(bool value) { loop_ = value; }
    int64_t LoopStart() const { return loopStart_; }
    // Rounded down to a whole frame.
    void SetLoopStart(int64_t bytes);
    bool Playing() const { return playing_; }
    bool Paused() const { return paused_; }
    int32_t Volume() const { return volume_; }
    // The format is one the mixer converts.
    bool CanPlay() const { return kind_ != 0; }
    const KavoWaveFormat& Format() const { return format_; }

    // Adds this source's next block of sound into block (interleaved stereo, the mixer's block size).
    // False when it contributed nothing. The caller holds the lock.
    bool MixInto(int16_t* block);

private:
    int64_t ReadSource(uint8_t* buffer, int64_t count);
    int64_t FrameBytes() const;

    TWavOut& owner_;
    KavoWaveFormat format_;
    TStream& stream_;
    std::vector<uint8_t> work_;
    int kind_ = 0;  // the conversion, 0 for a format outside the table
    bool dataEnded_ = false;
    uint32_t lastMix_ = 0;
    int64_t readPosition_ = 0;
    int32_t volume_ = 256;
    bool playing_ = false;
    bool paused_ = false;
    bool loop_ = false;
    int64_t loopStart_ = 0;
};

class TWavOut {
public:
    static constexpr uint32_t kBlockBytes = kWavOutLatency * 176400 / 1000;
    static constexpr size_t kBlockFrames = kBlockBytes / 4;

    // The run's: the wave-out device over the player's sound output, the system's clock, a pump thread.
    TWavOut();
    // On a device and clock that outlive the mixer; without the pump thread only Pump moves the blocks.
    TWavOut(platform::IWaveOut& device, IMidiClock& clock, bool pumpThread);
    ~TWavOut();
    TWavOut(const TWavOut&) = delete;
    TWavOut& operator=(const TWavOut&) = delete;

    // False when already open or when the device does not open.
    bool Open();
    // Stops the pump, frees every source and waits for the device to hand its blocks back (bounded).
    void Close();
    bool IsOpen() const;

    // A new source, stopped, reading stream (not owned, it must outlive the source).
    TWavBuffer& AddStream(const KavoWaveFormat& format, TStream& stream);
    // Frees the source; nothing for one the mixer does not hold.
    void RemoveBuffer(TWavBuffer* source);
    TWavBuffer* GetBuffer(int index) const;
    int GetBufferCount() const;
    bool HasActiveBuffers() const;
    // The caller holds the lock.
    void ActivateBuffer(TWavBuffer& source);
    void DeactivateBuffer(TWavBuffer& source);

    // Frees the blocks the device has played, then queues up to two blocks while a source is active.
    void Pump();
    // Zeroes block (kBlockFrames stereo frames) and adds every playing source into it. False when no
    // source contributed.
    bool MixBlock(int16_t* block);
    // Blocks at the device now.
    int QueuedBlocks() const;

    std::recursive_mutex& Lock() const { return lock_; }
    IMidiClock& Clock() const { return clock_; }

private:
    struct TMemData {
        std::vector<int16_t> samples;
        platform::TWaveBlock header;
        bool used = false;
    };

    void PumpLoop();
    TMemData& TakeBlock();
    void FreeDoneBlocks();

    std::unique_ptr<platform::IWaveOut> ownedDevice_;
    platform::IWaveOut& device_;
    IMidiClock& clock_;
    bool pumpThread_;
    bool open_ = false;
    std::vector<std::unique_ptr<TWavBuffer>> sources_;
    std::vector<TWavBuffer*> active_;
    std::vector<TMemData*> queued_;
    std::vector<std::unique_ptr<TMemData>> pool_;
    mutable std::recursive_mutex lock_;

    std::thread thread_;
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool terminate_ = false;
};

}  // namespace kavo
