#include "media/wav_out.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>

#include "files/stream.h"
#include "media/midi_player.h"
#include "platform/sound_output.h"
#include "platform/thread_name.h"
#include "platform/thread_priority.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kavo {
namespace {

// The conversions the mixer knows, by source format; the number is how many bytes of the block one
// source byte becomes (the block size is divided by it for the read).
struct TConversion {
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    int expand;
};
constexpr TConversion kConversions[] = {
    {2, 44100, 16, 1}, {1, 44100, 16, 2}, {2, 22050, 16, 2}, {2, 44100, 8, 2},
    {1, 44100, 8, 4},  {2, 22050, 8, 4},  {1, 22050, 16, 4}, {1, 22050, 8, 8},
};

int ConversionOf(const KavoWaveFormat& format) {
    for (size_t i = 0; i < std::size(kConversions); ++i) {
        const TConversion& c = kConversions[i];
        if (format.channels == c.channels && format.samples_per_sec == c.rate &&
            format.bits_per_sample == c.bits)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

// Expands frames source frames at the start of work into stereo 16-bit frames, in place from the end
// backwards (an output frame never starts before its source frame). Gives the output frames.
template <int Channels, int Bits, int Repeat>
size_t Expand(uint8_t* work, size_t frames) {
    auto* out = reinterpret_cast<int16_t*>(work);
    for (size_t i = frames; i-- > 0;) {
        int16_t left, right;
        if constexpr (Bits == 8) {
            left = static_cast<int16_t>((work[i * Channels] - 128) * 256);
            right = static_cast<int16_t>((work[i * Channels + Channels - 1] - 128) * 256);
        } else {
            int16_t pair[Channels];
            std::memcpy(pair, work + i * Channels * 2, sizeof pair);
            left = pair[0];
            right = pair[Channels - 1];
        }
        for (int r = Repeat; r-- > 0;) {
            out[(i * Repeat + r) * 2] = left;
            out[(i * Repeat + r) * 2 + 1] = right;
        }
    }
    return frames * Repeat;
}

size_t Convert(int kind, uint8_t* work, size_t frames) {
    switch (kind) {
        case 1:
            return frames;
        case 2:
            return Expand<1, 16, 1>(work, frames);
        case 3:
            return Expand<2, 16, 2>(work, frames);
        case 4:
            return Expand<2, 8, 1>(work, frames);
        case 5:
            return Expand<1, 8, 1>(work, frames);
        case 6:
            return Expand<2, 8, 2>(work, frames);
        case 7:
            return Expand<1, 16, 2>(work, frames);
        case 8:
            return Expand<1, 8, 2>(work, frames);
        default:
            return 0;
    }
}

// block[i] += samples[i] × volume >> 8 (arithmetic), saturated to 16 bits; volume 255 and 256 add the
// samples unchanged.
void AddScaled(int16_t* block, const int16_t* samples, size_t count, int32_t volume) {
    const bool scale = volume < 255;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi16(static_cast<int16_t>(volume));
    for (; i + 8 <= count; i += 8) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
        if (scale) {
            const __m128i lo = _mm_mullo_epi16(s, v), hi = _mm_mulhi_epi16(s, v);
            s = _mm_packs_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 8),
                                _mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 8));
        }
        auto* d = reinterpret_cast<__m128i*>(block + i);
        _mm_storeu_si128(d, _mm_adds_epi16(_mm_loadu_si128(d), s));
    }
#endif
    for (; i < count; ++i) {
        const int32_t s = scale ? (samples[i] * volume) >> 8 : samples[i];
        block[i] = static_cast<int16_t>(std::clamp(block[i] + s, -32768, 32767));
    }
}

#if defined(__x86_64__)
const bool kHasAvx2 = __builtin_cpu_supports("avx2");

// How AVX2 turns a conversion's source bytes into eight stereo 16-bit frames at a time: the source bytes
// a step takes, and for each output byte the one of 16 source bytes it takes (-1: the low byte of an 8-bit
// sample, whose byte less 128 is the high byte). Stereo 16-bit at 44,100 Hz is taken as it stands.
struct TSpread {
    size_t step;
    bool eight;
    alignas(32) int8_t bytes[32];
};

std::array<TSpread, std::size(kConversions)> MakeSpreads() {
    std::array<TSpread, std::size(kConversions)> spreads{};
    for (size_t k = 0; k < spreads.size(); ++k) {
        const TConversion& c = kConversions[k];
        const size_t repeat = 44100 / c.rate, frameBytes = size_t{c.channels} * c.bits / 8;
        TSpread& s = spreads[k];
        s.step = 8 / repeat * frameBytes;
        s.eight = c.bits == 8;
        for (size_t out = 0; out < 8; ++out)
            for (size_t channel = 0; channel < 2; ++channel) {
                const size_t sample = out / repeat * c.channels + (c.channels == 2 ? channel : 0);
                int8_t* at = s.bytes + out * 4 + channel * 2;
                at[0] = s.eight ? int8_t{-1} : static_cast<int8_t>(sample * 2);
                at[1] = static_cast<int8_t>(s.eight ? sample : sample * 2 + 1);
            }
    }
    return spreads;
}
const std::array<TSpread, std::size(kConversions)> kSpreads = MakeSpreads();

// Converts the source bytes at work into stereo frames, scales them as AddScaled does and adds them into
// block, eight frames a step, for as many whole steps as the bytes read allow without reading past them.
// Gives the output frames done; the rest go through Convert and AddScaled. One pass, where the expansion
// in place and the add were two over a block each.
__attribute__((target("avx2"))) size_t AddConvertedAvx2(int16_t* block, const uint8_t* work, size_t bytes,
                                                        int kind, int32_t volume) {
    const TSpread& spread = kSpreads[static_cast<size_t>(kind - 1)];
    const bool whole = kind == 1, scale = volume < 255;
    const size_t reads = whole ? 32 : 16;
    const size_t steps = bytes < reads ? 0 : (bytes - reads) / spread.step + 1;
    const __m256i shuffle = _mm256_load_si256(reinterpret_cast<const __m256i*>(spread.bytes));
    const __m256i flip = _mm256_set1_epi16(spread.eight ? static_cast<int16_t>(0x8000) : 0);
    const __m256i v = _mm256_set1_epi16(static_cast<int16_t>(volume));
    for (size_t i = 0; i < steps; ++i, work += spread.step) {
        __m256i s = whole ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(work))
                          : _mm256_xor_si256(_mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_loadu_si128(
                                                                     reinterpret_cast<const __m128i*>(work))),
                                                                 shuffle),
                                             flip);
        if (scale) {
            const __m256i lo = _mm256_mullo_epi16(s, v), hi = _mm256_mulhi_epi16(s, v);
            s = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_unpacklo_epi16(lo, hi), 8),
                                   _mm256_srai_epi32(_mm256_unpackhi_epi16(lo, hi), 8));
        }
        auto* d = reinterpret_cast<__m256i*>(block + 16 * i);
        _mm256_storeu_si256(d, _mm256_adds_epi16(_mm256_loadu_si256(d), s));
    }
    return steps * 8;
}
#endif

int64_t RoundBytes(double value) {
    return static_cast<int64_t>(std::nearbyint(value));
}

}  // namespace

// ---- TWavBuffer ----

TWavBuffer::TWavBuffer(TWavOut& owner, const KavoWaveFormat& format, TStream& stream)
    : owner_(owner),
      format_(format),
      stream_(stream),
      work_(TWavOut::kBlockBytes),
      kind_(ConversionOf(format)) {
    format_.extra_size = 0;
}

TWavBuffer::~TWavBuffer() = default;

int64_t TWavBuffer::FrameBytes() const {
    return std::max(1, format_.channels * format_.bits_per_sample / 8);
}

void TWavBuffer::Play() {
    if (!owner_.IsOpen()) return;
    std::lock_guard lock(owner_.Lock());
    playing_ = true;
    paused_ = false;
    dataEnded_ = false;
    owner_.ActivateBuffer(*this);
}

void TWavBuffer::Pause() {
    if (!owner_.IsOpen()) return;
    std::lock_guard lock(owner_.Lock());
    paused_ = true;
    owner_.DeactivateBuffer(*this);
}

void TWavBuffer::SetPosition(int64_t bytes) {
    std::lock_guard lock(owner_.Lock());
    // A position inside a frame would swap the channels or turn the samples into noise.
    readPosition_ = std::max<int64_t>(bytes, 0) / FrameBytes() * FrameBytes();
}

void TWavBuffer::SetLoopStart(int64_t bytes) {
    std::lock_guard lock(owner_.Lock());
    loopStart_ = std::max<int64_t>(bytes, 0) / FrameBytes() * FrameBytes();
}

void TWavBuffer::SetVolume(int32_t volume) {
    std::lock_guard lock(owner_.Lock());
    volume_ = volume;
}

int64_t TWavBuffer::GetPosition() {
    std::lock_guard lock(owner_.Lock());
    const double bytesPerMs =
        static_cast<double>(format_.bits_per_sample) * format_.channels * format_.samples_per_sec / 8000.0;
    const auto elapsed = static_cast<int32_t>(owner_.Clock().Now() - lastMix_);
    if (elapsed < 0 || static_cast<uint32_t>(elapsed) > 2 * kWavOutLatency) return readPosition_;
    const int64_t heard = readPosition_ - RoundBytes(bytesPerMs * kWavOutLatency) +
                          RoundBytes(bytesPerMs * static_cast<double>(std::max(elapsed, 0)));
    return std::clamp<int64_t>(heard, 0, stream_.GetSize());
}

bool TWavBuffer::IsFinished() {
    if (!owner_.IsOpen()) return true;
    std::lock_guard lock(owner_.Lock());
    // A format the mixer cannot convert is never read, and empty data never mixed, so neither would end.
    if (!CanPlay() || stream_.GetSize() <= 0) return true;
    if (!dataEnded_) return false;
    return owner_.Clock().Now() - lastMix_ > 2 * kWavOutLatency + 10;
}

int64_t TWavBuffer::ReadSource(uint8_t* buffer, int64_t count) {
    std::lock_guard lock(owner_.Lock());
    const int64_t frame = FrameBytes();
    const int64_t size = stream_.GetSize();
    stream_.Seek(readPosition_, SeekOrigin::Begin);
    int64_t total = 0;
    // A round is the reading from one seek to the end of the data. A round from the loop start that adds
    // no whole frame ends the read, so a loop shorter than a frame, a loop whose start lies at the end,
    // or a stream that yields nothing cannot spin; the first round may start at the end.
    bool looped = false;
    int64_t roundStart = 0;
    while (total < count) {
        const int64_t got = stream_.Read(buffer + total, count - total);
        if (got > 0) {
            total += got;
            continue;
        }
        // Only whole frames: a partial one before the loop start would shift every later sample.
        total -= total % frame;
        if (!loop_ || (looped && total <= roundStart)) break;
        const int64_t start = loopStart_ < size ? loopStart_ : 0;
        stream_.Seek(start, SeekOrigin::Begin);
        looped = true;
        roundStart = total;
    }
    total -= total % frame;
    readPosition_ = stream_.Seek(0, SeekOrigin::Current);
    return total;
}

bool TWavBuffer::MixInto(int16_t* block) {
    if (dataEnded_ || paused_ || !owner_.IsOpen() || stream_.GetSize() <= 0) return false;
    if (!CanPlay()) return false;
    const int expand = kConversions[kind_ - 1].expand;
    const int64_t read = ReadSource(work_.data(), TWavOut::kBlockBytes / expand);
    dataEnded_ = readPosition_ >= stream_.GetSize();
    lastMix_ = owner_.Clock().Now();
    if (read > 0) {
        uint8_t* work = work_.data();
        size_t sourceFrames = static_cast<size_t>(read / FrameBytes());
#if defined(__x86_64__)
        if (kHasAvx2) {
            const size_t done = AddConvertedAvx2(block, work, static_cast<size_t>(read), kind_, volume_);
            const size_t repeat = kConversions[kind_ - 1].expand * static_cast<size_t>(FrameBytes()) / 4;
            block += 2 * done;
            work += done / repeat * static_cast<size_t>(FrameBytes());
            sourceFrames -= done / repeat;
        }
#endif
        const size_t frames = Convert(kind_, work, sourceFrames);
        AddScaled(block, reinterpret_cast<const int16_t*>(work), frames * 2, volume_);
    }
    return true;
}

// ---- TWavOut ----

TWavOut::TWavOut()
    : ownedDevice_(platform::CreateWaveOut(platform::SoundOutput())),
      device_(*ownedDevice_),
      clock_(SystemMidiClock()),
      pumpThread_(true) {}

TWavOut::TWavOut(platform::IWaveOut& device, IMidiClock& clock, bool pumpThread)
    : device_(device), clock_(clock), pumpThread_(pumpThread) {}

TWavOut::~TWavOut() {
    Close();
}

bool TWavOut::IsOpen() const {
    std::lock_guard lock(lock_);
    return open_;
}

bool TWavOut::Open() {
    std::lock_guard lock(lock_);
    if (open_ || !device_.Open()) return false;
    open_ = true;
    while (pool_.size() < 4)
        pool_.push_back(std::make_unique<TMemData>());
    if (pumpThread_) {
        terminate_ = false;
        thread_ = std::thread(&TWavOut::PumpLoop, this);
    }
    return true;
}

void TWavOut::PumpLoop() {
    platform::NameThisThread("wave-out-pump");
    platform::RaiseToTimeCritical();
    std::unique_lock wait(wakeMutex_);
    while (!terminate_) {
        if (wake_.wait_for(wait, std::chrono::milliseconds(kWavOutLatency / 4),
                           [this] { return terminate_; }))
            break;
        wait.unlock();
        Pump();
        wait.lock();
    }
}

void TWavOut::Close() {
    {
        std::lock_guard lock(lock_);
        if (!open_) return;
    }
    if (thread_.joinable()) {
        {
            std::lock_guard wake(wakeMutex_);
            terminate_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // After the pump has stopped, so that no block it queued meanwhile is left to play out.
    std::lock_guard lock(lock_);
    device_.Reset();
    active_.clear();
    sources_.clear();
    // A device that never hands its blocks back is waited for no longer than two blocks take to play.
    for (uint32_t waited = 0; !queued_.empty(); waited += 10) {
        FreeDoneBlocks();
        if (queued_.empty() || waited > 2 * kWavOutLatency) break;
        clock_.Sleep(10);
    }
    device_.Close();
    for (TMemData* block : queued_)
        block->used = false;
    queued_.clear();
    open_ = false;
}

TWavBuffer& TWavOut::AddStream(const KavoWaveFormat& format, TStream& stream) {
    std::lock_guard lock(lock_);
    sources_.push_back(std::make_unique<TWavBuffer>(*this, format, stream));
    return *sources_.back();
}

void TWavOut::RemoveBuffer(TWavBuffer* source) {
    std::lock_guard lock(lock_);
    const auto found = std::find_if(sources_.begin(), sources_.end(),
                                    [source](const auto& owned) { return owned.get() == source; });
    if (found == sources_.end()) return;
    std::erase(active_, source);
    sources_.erase(found);
}

TWavBuffer* TWavOut::GetBuffer(int index) const {
    std::lock_guard lock(lock_);
    if (index < 0 || index >= static_cast<int>(sources_.size())) return nullptr;
    return sources_[static_cast<size_t>(index)].get();
}

int TWavOut::GetBufferCount() const {
    std::lock_guard lock(lock_);
    return static_cast<int>(sources_.size());
}

bool TWavOut::HasActiveBuffers() const {
    std::lock_guard lock(lock_);
    return !active_.empty();
}

void TWavOut::ActivateBuffer(TWavBuffer& source) {
    if (std::find(active_.begin(), active_.end(), &source) == active_.end()) active_.push_back(&source);
}

void TWavOut::DeactivateBuffer(TWavBuffer& source) {
    std::erase(active_, &source);
}

int TWavOut::QueuedBlocks() const {
    std::lock_guard lock(lock_);
    return static_cast<int>(queued_.size());
}

void TWavOut::FreeDoneBlocks() {
    std::erase_if(queued_, [](TMemData* block) {
        if (!block->header.done) return false;
        block->used = false;
        return true;
    });
}

TWavOut::TMemData& TWavOut::TakeBlock() {
    auto found = std::find_if(pool_.begin(), pool_.end(), [](const auto& entry) { return !entry->used; });
    if (found == pool_.end()) {
        pool_.push_back(std::make_unique<TMemData>());
        found = pool_.end() - 1;
    }
    TMemData& entry = **found;
    entry.used = true;
    entry.samples.resize(kBlockFrames * 2);
    entry.header.samples = entry.samples.data();
    entry.header.frames = kBlockFrames;
    entry.header.done = false;
    return entry;
}

bool TWavOut::MixBlock(int16_t* block) {
    std::fill_n(block, kBlockFrames * 2, int16_t{0});
    bool produced = false;
    for (const auto& source : sources_)
        if (source->Playing() && !source->Paused()) produced |= source->MixInto(block);
    return produced;
}

void TWavOut::Pump() {
    std::lock_guard lock(lock_);
    FreeDoneBlocks();
    for (int round = 0; round < 2; ++round) {
        if (!open_ || queued_.size() > 1 || active_.empty()) break;
        TMemData& entry = TakeBlock();
        if (!MixBlock(entry.samples.data())) {
            entry.used = false;
            continue;
        }
        queued_.push_back(&entry);
        device_.Write(entry.header);
    }
}

}  // namespace kavo
