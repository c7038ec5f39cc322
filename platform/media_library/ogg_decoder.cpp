/*
 * Decodes Ogg Vorbis into 16-bit frames by letting libvorbisfile pull bytes through read, seek and
 * tell callbacks that forward to the player's stream. The constructor opens the file and fixes
 * channels, rate and length; Read and Seek then share the library's position and ended_, which
 * stays set after the end or a failure until a Seek succeeds.
 */
#include "platform/media_library/ogg_decoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>

#include "platform/media_library/media_error.h"
#include "platform/media_library/player_stream.h"

namespace kavo::medialib {

namespace {

size_t ReadCallback(void* buffer, size_t size, size_t count, void* source) {
    if (size == 0) return 0;
    auto* stream = static_cast<TPlayerStream*>(source);
    // The item count is capped so that count * size cannot wrap around size_t.
    const int64_t got = stream->Read(buffer, static_cast<int64_t>(std::min(count, SIZE_MAX / size) * size));
    return static_cast<size_t>(got) / size;
}

int SeekCallback(void* source, ogg_int64_t offset, int whence) {
    auto* stream = static_cast<TPlayerStream*>(source);
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = stream->Position();
    else if (whence == SEEK_END)
        base = stream->Size();
    else if (whence != SEEK_SET)
        return -1;
    // Bounding the offset by the size first keeps base + offset from overflowing, since the base
    // lies within 0 .. size too.
    if (offset > stream->Size() || offset < -stream->Size()) return -1;
    const int64_t target = base + offset;
    if (target < 0 || target > stream->Size()) return -1;
    return stream->Seek(target) == target ? 0 : -1;
}

long TellCallback(void* source) {
    return static_cast<long>(static_cast<TPlayerStream*>(source)->Position());
}

// Damaged packets are skipped; this many in a row end the sound.
constexpr int kMaxHoles = 64;

}  // namespace

// The flag keeps ov_clear to files that were opened: a failed ov_open_callbacks has already
// released its own state. It is set before the format check, so a throw there still clears the
// file.
struct TOggDecoder::TState {
    OggVorbis_File file{};
    bool open = false;
    ~TState() {
        if (open) ov_clear(&file);
    }
};

TOggDecoder::TOggDecoder(std::unique_ptr<TPlayerStream> stream)
    : stream_(std::move(stream)), state_(std::make_unique<TState>()) {
    // Without a close callback ov_clear leaves the stream alone; stream_ owns it and, declared
    // before state_, is destroyed after it.
    const ov_callbacks callbacks{ReadCallback, SeekCallback, nullptr, TellCallback};
    if (ov_open_callbacks(stream_.get(), &state_->file, nullptr, 0, callbacks) != 0)
        throw EMediaError("Ogg: not an Ogg Vorbis stream");
    state_->open = true;
    const vorbis_info* info = ov_info(&state_->file, -1);
    if (!info || (info->channels != 1 && info->channels != 2) || info->rate <= 0 || info->rate > 1'000'000)
        throw EMediaError("Ogg: only mono and stereo play");
    channels_ = info->channels;
    rate_ = static_cast<int>(info->rate);
    // ov_pcm_total answers with a negative code when the length is unknown; that becomes length 0.
    length_frames_ = std::max<ogg_int64_t>(ov_pcm_total(&state_->file, -1), 0);
}

TOggDecoder::~TOggDecoder() = default;

size_t TOggDecoder::Read(int16_t* out, size_t frames) {
    size_t done = 0;
    int holes = 0;
    char* bytes = reinterpret_cast<char*>(out);
    const size_t frame_bytes = static_cast<size_t>(channels_) * 2;
    while (!ended_ && done < frames) {
        int section = 0;
        // ov_read takes an int length, so one request is capped at 1 MiB; it may return less than
        // asked, and the loop goes on from done.
        const size_t want = std::min<size_t>((frames - done) * frame_bytes, 1 << 20);
        const long got =
            ov_read(&state_->file, bytes + done * frame_bytes, static_cast<int>(want), 0, 2, 1, &section);
        // The 64th hole in a row falls through to the next test, where the negative OV_HOLE ends
        // the sound; any decoded data resets the count.
        if (got == OV_HOLE && ++holes < kMaxHoles) continue;
        if (got <= 0) {
            ended_ = true;
            break;
        }
        holes = 0;
        // A chained stream whose next link changes the format ends the sound there.
        const vorbis_info* info = ov_info(&state_->file, section);
        if (!info || info->channels != channels_ || info->rate != rate_) {
            ended_ = true;
            break;
        }
        done += static_cast<size_t>(got) / frame_bytes;
    }
    return done;
}

bool TOggDecoder::Seek(int64_t frame) {
    frame = std::clamp<int64_t>(frame, 0, length_frames_);
    ended_ = ov_pcm_seek(&state_->file, frame) != 0;
    return !ended_;
}

}  // namespace kavo::medialib
