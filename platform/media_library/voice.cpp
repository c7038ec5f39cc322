/*
 * Plays one sound through a ring buffer: Fill decodes, converts to the output rate and moves
 * frames into the ring, and MixInto takes them out and adds them to the mix. written_ and
 * consumed_ count the frames in and out, so written_ - consumed_ equals count_. A repeat leaves a
 * mark at the written_ count of its jump, and the heard position jumps when consumed_ reaches it.
 * done_ says that no more frames will come; MixInto then takes an empty ring for the end instead
 * of an underrun.
 */
#include "platform/media_library/voice.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavo::medialib {

namespace {

// Output frames decoded per step; the ring takes a few steps to fill.
constexpr size_t kChunkOutputFrames = 8192;
// Bounds one Fill, so that a loop of a few frames cannot keep the decoding thread in one voice.
constexpr int kMaxFillSteps = 64;
constexpr int32_t kSilent = -10000;
constexpr int32_t kPanLimit = 10000;

}  // namespace

// -600, which is 6 dB down, gives 65536 × 10^-0.3, rounded to 32846.
int32_t DecibelGain(int32_t hundredths) {
    if (hundredths <= kSilent) return 0;
    if (hundredths >= 0) return 65536;
    return static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, hundredths / 2000.0)));
}

// The sound's length and rate are read before the decoder is moved into decoder_, and the
// converter is built from decoder_ after that; this rests on the order of declaration in the
// class.
TVoice::TVoice(std::mutex& mix_mutex, std::unique_ptr<TPcmDecoder> decoder, size_t ring_frames)
    : mix_mutex_(mix_mutex),
      length_ms_(
          static_cast<int32_t>(std::min<int64_t>(decoder->LengthMs(), std::numeric_limits<int32_t>::max()))),
      rate_(decoder->Rate()),
      length_frames_(decoder->LengthFrames()),
      ring_frames_(ring_frames),
      decoder_(std::move(decoder)),
      converter_(decoder_->Channels(), decoder_->Rate()),
      ring_(ring_frames * 2) {}

TVoice::~TVoice() = default;

// 1500 ms at 22,050 Hz is frame 33,075; the result is capped at the length.
int64_t TVoice::MsToSourceFrame(int64_t ms) const {
    return std::min<int64_t>(ms * rate_ / 1000, length_frames_);
}

// Each step first moves waiting frames into the ring under the mixer's mutex, then decodes the
// next chunk into pending_ without it, so that slow reading does not hold up the mixer.
void TVoice::Fill() {
    std::lock_guard decoder_lock(decoder_mutex_);
    if (!decoder_) return;
    int empty_loops = 0;
    for (int step = 0; step < kMaxFillSteps; ++step) {
        bool repeat;
        int32_t repeat_ms;
        {
            std::lock_guard mix_lock(mix_mutex_);
            if (done_) return;
            const size_t waiting = (pending_.size() - pending_read_) / 2;
            if (waiting > 0) {
                const size_t n = std::min(waiting, ring_frames_ - count_);
                for (size_t moved = 0; moved < n;) {
                    // A run stops at the ring's end and the next goes on from its start: 100
                    // frames with 40 places before the end move as 40 and 60.
                    const size_t run = std::min(n - moved, ring_frames_ - write_);
                    std::copy_n(pending_.data() + pending_read_ + moved * 2, run * 2,
                                ring_.data() + write_ * 2);
                    write_ = (write_ + run) % ring_frames_;
                    moved += run;
                }
                count_ += n;
                written_ += n;
                pending_read_ += n * 2;
                if (pending_read_ < pending_.size()) return;  // the ring is full
                pending_.clear();
                pending_read_ = 0;
            }
            if (count_ == ring_frames_) return;
            repeat = repeat_;
            repeat_ms = repeat_ms_;
        }
        if (!eof_) {
            const size_t want = std::max<size_t>(1, converter_.InputFor(kChunkOutputFrames));
            input_.resize(want * static_cast<size_t>(decoder_->Channels()));
            const size_t got = decoder_->Read(input_.data(), want);
            if (got > 0) {
                converter_.Convert(input_.data(), got, pending_);
                empty_loops = 0;
                continue;
            }
            eof_ = true;
            // The last frame is heard for its own span too; it enters the ring before a repeat's mark.
            converter_.Finish(pending_);
            if (!pending_.empty()) continue;
        }
        // A repeat that yields nothing twice running would never end: the sound ends instead.
        if (!repeat || length_frames_ == 0 || ++empty_loops > 1) {
            std::lock_guard mix_lock(mix_mutex_);
            done_ = true;
            return;
        }
        int64_t start = MsToSourceFrame(repeat_ms);
        // A repeat position at the end would give no data, so the repeat starts at 0.
        if (start >= length_frames_) start = 0;
        const bool sought = decoder_->Seek(start);
        std::lock_guard mix_lock(mix_mutex_);
        if (!sought) {
            done_ = true;
            return;
        }
        converter_.Reset();
        eof_ = false;
        // pending_ is empty here, so written_ is the count at which the first repeated frame will
        // enter. A repeat from 1000 ms at 22,050 Hz starts at source frame 22,050 and sets the
        // heard position to 44,100.
        marks_.push_back({written_, start * kOutputRate / rate_});
    }
}

// Taking the decoder mutex waits for a running Fill. Frames already in the ring may still be mixed
// afterwards.
void TVoice::Close() {
    std::lock_guard decoder_lock(decoder_mutex_);
    decoder_.reset();
    std::lock_guard mix_lock(mix_mutex_);
    done_ = true;
}

void TVoice::Play() {
    bool rewind;
    {
        std::lock_guard mix_lock(mix_mutex_);
        rewind = at_end_;
    }
    // Called with no lock held, because SetPositionMs takes both mutexes itself and neither is
    // recursive.
    if (rewind) SetPositionMs(0);
    std::lock_guard mix_lock(mix_mutex_);
    playing_ = true;
    paused_ = false;
}

void TVoice::Pause() {
    std::lock_guard mix_lock(mix_mutex_);
    if (at_end_) return;
    playing_ = false;
    paused_ = true;
}

bool TVoice::IsPaused() const {
    std::lock_guard mix_lock(mix_mutex_);
    return paused_;
}

bool TVoice::IsPlaying() const {
    std::lock_guard mix_lock(mix_mutex_);
    return playing_;
}

bool TVoice::IsEnd() const {
    std::lock_guard mix_lock(mix_mutex_);
    return at_end_;
}

int32_t TVoice::PositionMs() const {
    std::lock_guard mix_lock(mix_mutex_);
    return PositionMsLocked();
}

int32_t TVoice::PositionMsLocked() const {
    // Rounds to the nearest millisecond: 30 frames are 0.68 ms and read as 1.
    const int64_t ms = (heard_ * 1000 + kOutputRate / 2) / kOutputRate;
    return static_cast<int32_t>(std::min<int64_t>(ms, length_ms_));
}

void TVoice::Clock(int32_t& ms, uint32_t& timeline) const {
    std::lock_guard mix_lock(mix_mutex_);
    ms = PositionMsLocked();
    timeline = timeline_;
}

// Holding the decoder mutex throughout keeps Fill from putting frames of the old place into the
// ring. A failed seek sets eof_, so the next Fill finds the data ended. playing_ stays as it was.
void TVoice::SetPositionMs(int32_t ms) {
    std::lock_guard decoder_lock(decoder_mutex_);
    ms = std::clamp(ms, 0, length_ms_);
    const int64_t frame = MsToSourceFrame(ms);
    // The seek reads the stream: the mixer keeps running meanwhile.
    eof_ = !decoder_ || !decoder_->Seek(frame);
    converter_.Reset();
    pending_.clear();
    pending_read_ = 0;
    std::lock_guard mix_lock(mix_mutex_);
    ClearRingLocked();
    done_ = !decoder_;
    heard_ = rate_ > 0 ? frame * kOutputRate / rate_ : 0;
    ++timeline_;
    at_end_ = false;
}

void TVoice::ClearRingLocked() {
    read_ = write_ = count_ = 0;
    written_ = consumed_ = 0;
    marks_.clear();
}

bool TVoice::AutoRepeat() const {
    std::lock_guard mix_lock(mix_mutex_);
    return repeat_;
}

void TVoice::SetAutoRepeat(bool repeat) {
    std::lock_guard decoder_lock(decoder_mutex_);
    std::lock_guard mix_lock(mix_mutex_);
    repeat_ = repeat;
    if (!decoder_) return;
    if (repeat) {
        // The decoder stands at the end of the data: the next fill jumps to the repeat position.
        if (done_ && !at_end_) done_ = false;
        return;
    }
    // Without a mark no jump waits in the ring, and Fill sees the cleared flag when the data ends.
    if (marks_.empty()) return;
    // Drop what was decoded after the first jump back, so that the sound ends where the data does.
    const size_t keep = static_cast<size_t>(marks_.front().at - consumed_);
    // With 1000 frames consumed and the mark at 5000, the next 4000 frames stay.
    count_ = keep;
    write_ = (read_ + keep) % ring_frames_;
    written_ = marks_.front().at;
    marks_.clear();
    pending_.clear();
    pending_read_ = 0;
    eof_ = true;
    done_ = true;
}

int32_t TVoice::RepeatPositionMs() const {
    std::lock_guard mix_lock(mix_mutex_);
    return repeat_ms_;
}

// Fill reads this at its next jump back; a mark already in the ring keeps its own position.
void TVoice::SetRepeatPositionMs(int32_t ms) {
    std::lock_guard mix_lock(mix_mutex_);
    repeat_ms_ = std::max(ms, 0);
}

int32_t TVoice::Volume() const {
    std::lock_guard mix_lock(mix_mutex_);
    return volume_;
}

void TVoice::SetVolume(int32_t volume) {
    std::lock_guard mix_lock(mix_mutex_);
    volume_ = std::clamp(volume, kSilent, 0);
    UpdateGainsLocked();
}

int32_t TVoice::Pan() const {
    std::lock_guard mix_lock(mix_mutex_);
    return pan_;
}

void TVoice::SetPan(int32_t pan) {
    std::lock_guard mix_lock(mix_mutex_);
    pan_ = std::clamp(pan, -kPanLimit, kPanLimit);
    UpdateGainsLocked();
}

// At volume 0 a pan of 1000 leaves the right at 65536 and lowers the left to 20724.
void TVoice::UpdateGainsLocked() {
    // Panning attenuates the far channel only, as a volume does.
    gain_left_ = DecibelGain(volume_ - std::max(pan_, 0));
    gain_right_ = DecibelGain(volume_ + std::min(pan_, 0));
}

int32_t TVoice::ReadOffsetBytes() const {
    std::lock_guard mix_lock(mix_mutex_);
    return static_cast<int32_t>(read_ * 4);
}

int32_t TVoice::WriteOffsetBytes() const {
    std::lock_guard mix_lock(mix_mutex_);
    return static_cast<int32_t>(write_ * 4);
}

void TVoice::MixInto(int32_t* acc, size_t frames) {
    if (!playing_) return;
    const int32_t left = gain_left_;
    const int32_t right = gain_right_;
    size_t done = 0;
    while (done < frames) {
        // Marks come before the check for an empty ring, so that a jump right after the last held
        // frame still moves the position.
        if (!marks_.empty() && marks_.front().at == consumed_) {
            heard_ = marks_.front().timeline;
            ++timeline_;
            marks_.pop_front();
            continue;
        }
        if (count_ == 0) {
            // An empty ring before the end is an underrun: the voice waits, silent, where it is.
            if (done_) {
                playing_ = false;
                at_end_ = true;
            }
            return;
        }
        // A run ends at the request, the held frames, the ring's wrap or the next mark, whichever
        // is nearest, so that a jump falls exactly between two runs.
        size_t n = std::min({frames - done, count_, ring_frames_ - read_});
        if (!marks_.empty()) n = std::min<size_t>(n, marks_.front().at - consumed_);
        const int16_t* in = ring_.data() + read_ * 2;
        int32_t* out = acc + done * 2;
        if (left == 65536 && right == 65536) {
            for (size_t i = 0; i < n * 2; ++i)
                out[i] += in[i];
        } else if (left != 0 || right != 0) {
            for (size_t i = 0; i < n; ++i) {
                // Gains are at most 65536, so the product fits 32 bits even for a sample of
                // -32768.
                out[2 * i] += (in[2 * i] * left) >> 16;
                out[2 * i + 1] += (in[2 * i + 1] * right) >> 16;
            }
        }
        // With both gains at 0 nothing was added, but the voice's time moves on all the same.
        read_ = (read_ + n) % ring_frames_;
        count_ -= n;
        consumed_ += n;
        heard_ += static_cast<int64_t>(n);
        done += n;
    }
}

}  // namespace kavo::medialib
