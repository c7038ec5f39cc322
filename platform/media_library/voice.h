#pragma once
// One sound item. Its decoder side (the decoder, the rate converter, what waits to enter the ring) is
// guarded by the voice's own decoder mutex, which the decoding thread holds while it reads the player's
// stream; its mixer side (the ring of decoded 44,100 Hz stereo frames, the play state, volume and pan,
// the position heard) by the mixer's mutex. Lock order: decoder mutex, then mixer mutex.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/media_library/pcm_decoder.h"
#include "platform/media_library/rate_converter.h"

namespace kavo::medialib {

// Q16 gain of an attenuation in hundredths of a decibel; 65536 at 0, 0 at -10000 and below.
int32_t DecibelGain(int32_t hundredths);

class TVoice {
public:
    static constexpr size_t kRingFrames = 32768;

    TVoice(std::mutex& mix_mutex, std::unique_ptr<TPcmDecoder> decoder, size_t ring_frames = kRingFrames);
    ~TVoice();
    TVoice(const TVoice&) = delete;
    TVoice& operator=(const TVoice&) = delete;

    // Decodes until the ring is full or the data has ended; runs on the decoding thread or in Update.
    void Fill();
    // Frees the decoder: when it returns, nothing reads the player's stream any more.
    void Close();

    void Play();
    void Pause();
    bool IsPaused() const;
    bool IsPlaying() const;
    bool IsEnd() const;
    int32_t LengthMs() const { return length_ms_; }
    int32_t PositionMs() const;
    void SetPositionMs(int32_t ms);
    // The position heard and the count of jumps of it so far (seeks and repeats), read together: what
    // follows the voice's time (a movie's pictures) starts again from the position when the count moves.
    void Clock(int32_t& ms, uint32_t& timeline) const;
    bool AutoRepeat() const;
    void SetAutoRepeat(bool repeat);
    int32_t RepeatPositionMs() const;
    void SetRepeatPositionMs(int32_t ms);
    int32_t Volume() const;
    void SetVolume(int32_t volume);
    int32_t Pan() const;
    void SetPan(int32_t pan);
    int32_t RingBytes() const { return static_cast<int32_t>(ring_frames_ * 4); }
    int32_t ReadOffsetBytes() const;
    int32_t WriteOffsetBytes() const;

    // Adds this voice's next frames into the 32-bit stereo accumulator; the caller holds the mixer's mutex.
    void MixInto(int32_t* acc, size_t frames);

private:
    struct TLoopMark {
        uint64_t at;       // frames written to the ring before the jump
        int64_t timeline;  // where the sound continues, in output frames from its start
    };

    int64_t MsToOutputFrames(int64_t ms) const { return ms * kOutputRate / 1000; }
    int32_t PositionMsLocked() const;
    int64_t MsToSourceFrame(int64_t ms) const;
    // Both need the decoder mutex and the mixer mutex held.
    void ClearRingLocked();
    void SeekLocked(int32_t ms);
    void UpdateGainsLocked();

    std::mutex& mix_mutex_;
    const int32_t length_ms_;
    const int rate_;
    const int64_t length_frames_;
    const size_t ring_frames_;

    // Decoder side.
    mutable std::mutex decoder_mutex_;
    std::unique_ptr<TPcmDecoder> decoder_;
    TRateConverter converter_;
    std::vector<int16_t> input_;
    std::vector<int16_t> pending_;  // converted frames that did not fit into the ring yet
    size_t pending_read_ = 0;       // samples of pending_ already moved
    bool eof_ = false;

    // Mixer side.
    std::vector<int16_t> ring_;
    size_t read_ = 0;  // frames
    size_t write_ = 0;
    size_t count_ = 0;
    uint64_t written_ = 0;
    uint64_t consumed_ = 0;
    std::deque<TLoopMark> marks_;
    bool done_ = false;  // decoder and converter have nothing more to give (guarded by both mutexes)
    int64_t heard_ = 0;  // output frames from the start of the sound
    uint32_t timeline_ = 0;
    bool playing_ = false;
    bool paused_ = false;
    bool at_end_ = false;
    bool repeat_ = false;
    int32_t repeat_ms_ = 0;
    int32_t volume_ = 0;
    int32_t pan_ = 0;
    int32_t gain_left_ = 65536;
    int32_t gain_right_ = 65536;
};

}  // namespace kavo::medialib
