/*
 * Walks the chunks of a RIFF WAVE stream into a TWavLayout, and decodes plain PCM from it as
 * 16-bit samples. TWavDecoder reads the layout once, in its constructor, and rejects what it does
 * not play; Read then turns frame numbers into byte offsets from data_offset, while Seek just sets
 * the frame number. A malformed header raises EMediaError, but missing sample data merely makes
 * the sound shorter.
 */
#include "platform/media_library/wav_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/media_library/media_error.h"
#include "platform/media_library/player_stream.h"

namespace kavo::medialib {

namespace {

static_assert(std::endian::native == std::endian::little, "16-bit samples are read in place");

constexpr int kMaxRate = 1'000'000;
constexpr int kPcmTag = 1;
constexpr int kMsAdpcmTag = 2;
constexpr int kFloatTag = 3;
constexpr int kALawTag = 6;
constexpr int kMuLawTag = 7;
constexpr int kImaAdpcmTag = 0x11;
constexpr int kExtensibleTag = 0xFFFE;

uint32_t Le32(const uint8_t* p) {
    // The top byte is widened to unsigned before its shift, since 0x80 << 24 does not fit an int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

[[noreturn]] void Damaged(const char* what) {
    throw EMediaError(std::string("WAV: ") + what);
}

// Reads at most the first 40 bytes of the chunk, however long it claims to be.
void ReadFormat(TPlayerStream& stream, int64_t offset, uint32_t length, TWavLayout& layout) {
    if (length < 16) Damaged("format chunk too short");
    uint8_t fmt[40] = {};
    const int64_t take = std::min<int64_t>(length, sizeof fmt);
    if (!stream.ReadAt(offset, fmt, take)) Damaged("format chunk cut short");
    layout.tag = Le16(fmt);
    // The extensible form names its real format in the first two bytes of the sub-format GUID.
    if (layout.tag == kExtensibleTag && take >= 26) layout.tag = Le16(fmt + 24);
    layout.channels = Le16(fmt + 2);
    const uint32_t rate = Le32(fmt + 4);
    // A huge rate becomes 1,000,001, which fits an int and still fails the range check in
    // ReadWavLayout.
    layout.rate = static_cast<int>(std::min<uint32_t>(rate, kMaxRate + 1));
    layout.block_align = Le16(fmt + 12);
    layout.bits = Le16(fmt + 14);
}

// Samples of one channel in an ADPCM block of bytes, as the decoders take them; 0 for a block too short
// to hold its header.
int64_t AdpcmBlockFrames(int tag, int channels, int bits, int64_t bytes) {
    // The 7-byte header of a channel already holds two samples, hence the 6: 1024 bytes of stereo
    // give 1012 × 2 ÷ 2 = 1012 samples a channel.
    if (tag == kMsAdpcmTag) return bytes >= 7 * channels ? (bytes - 6 * channels) * 2 / channels : 0;
    // IMA: a header of 4 bytes a channel, then groups of a few bytes a channel per run of samples.
    static constexpr int kGroupBytes[] = {4, 12, 4, 20}, kGroupFrames[] = {16, 32, 8, 32};
    if (bits < 2 || bits > 5 || bytes < 4 * channels) return 0;
    // The 1 is the sample in the header. Mono at 4 bits in 1024 bytes gives 1 + 1020 ÷ 4 × 8 =
    // 2041.
    return 1 + (bytes - 4 * channels) / (kGroupBytes[bits - 2] * channels) * kGroupFrames[bits - 2];
}

}  // namespace

int64_t TWavLayout::EncodedFrames() const {
    if (channels <= 0 || rate <= 0) return -1;
    int64_t held = -1;
    switch (tag) {
        case kPcmTag:
        case kFloatTag:
        case kALawTag:
        case kMuLawTag:
            if (bits <= 0 || bits % 8 != 0) return -1;
            // 6000 bytes of 24-bit stereo hold 6000 ÷ (2 × 3) = 1000 frames.
            held = data_bytes / (int64_t{channels} * (bits / 8));
            break;
        case kMsAdpcmTag:
        case kImaAdpcmTag: {
            if (block_align <= 0) return -1;
            const int64_t whole = data_bytes / block_align, rest = data_bytes % block_align;
            held = whole * AdpcmBlockFrames(tag, channels, bits, block_align) +
                   AdpcmBlockFrames(tag, channels, bits, rest);
            // The last block is filled up: the fact chunk tells where the sound ends.
            if (fact_frames >= 0) held = std::min(held, fact_frames);
            break;
        }
        default:
            return -1;
    }
    return held;
}

bool TWavLayout::PlainPcm() const {
    return tag == kPcmTag && (channels == 1 || channels == 2) && (bits == 8 || bits == 16) && rate > 0 &&
           rate <= kMaxRate;
}

// The walk stops once it has both format and data, in either order, so a fact chunk counts only if
// it comes before that point.
TWavLayout ReadWavLayout(TPlayerStream& stream) {
    const int64_t size = stream.Size();
    uint8_t head[12];
    if (!stream.ReadAt(0, head, sizeof head)) Damaged("too short");
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) Damaged("not RIFF WAVE");

    TWavLayout layout;
    bool have_format = false;
    bool have_data = false;
    // Every step moves at least 8 bytes forward, so the walk ends.
    for (int64_t offset = 12; offset + 8 <= size && !(have_format && have_data);) {
        uint8_t chunk[8];
        if (!stream.ReadAt(offset, chunk, sizeof chunk)) break;
        const uint32_t length = Le32(chunk + 4);
        const int64_t body = offset + 8;
        const int64_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !have_format) {
            // A format chunk that runs past the end is an error, unlike a data chunk, which is
            // cut.
            if (length > available) Damaged("format chunk cut short");
            ReadFormat(stream, body, length, layout);
            have_format = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !have_data) {
            layout.data_offset = body;
            layout.data_bytes = std::min<int64_t>(length, available);
            have_data = true;
        } else if (std::memcmp(chunk, "fact", 4) == 0 && layout.fact_frames < 0 && length >= 4 &&
                   available >= 4) {
            uint8_t count[4];
            if (stream.ReadAt(body, count, sizeof count)) layout.fact_frames = Le32(count);
        }
        // Nothing can follow a chunk that claims more than the stream has.
        if (length > available) break;
        // Chunks are padded to an even length: a body of 5 bytes at 44 puts the next chunk at 50.
        offset = body + length + (length & 1);
    }
    if (!have_format) Damaged("no format chunk");
    if (!have_data) Damaged("no data chunk");
    // In every encoding, so that FFmpeg is never handed a sound it would not play.
    if (layout.rate <= 0 || layout.rate > kMaxRate) Damaged("sample rate out of range");
    if (layout.PlainPcm()) layout.frames = layout.data_bytes / layout.BlockAlign();
    return layout;
}

// The rate has already passed ReadWavLayout, so these checks leave just what PlainPcm accepts, for
// which frames has been counted.
TWavDecoder::TWavDecoder(std::unique_ptr<TPlayerStream> stream) : stream_(std::move(stream)) {
    layout_ = ReadWavLayout(*stream_);
    if (layout_.tag != kPcmTag) Damaged("not PCM");
    if (layout_.channels != 1 && layout_.channels != 2) Damaged("only mono and stereo play");
    if (layout_.bits != 8 && layout_.bits != 16) Damaged("only 8 and 16 bits play");
    channels_ = layout_.channels;
    rate_ = layout_.rate;
    length_frames_ = layout_.frames;
}

TWavDecoder::~TWavDecoder() = default;

size_t TWavDecoder::Read(int16_t* out, size_t frames) {
    const int64_t count = std::min<int64_t>(static_cast<int64_t>(frames), length_frames_ - frame_);
    if (count <= 0) return 0;
    const int align = layout_.BlockAlign();
    const int64_t at = layout_.data_offset + frame_ * align;
    // Consecutive reads find the stream in place and need no seek. A failed seek ends the sound.
    if (stream_->Position() != at && stream_->Seek(at) != at) {
        frame_ = length_frames_;
        return 0;
    }
    const int64_t want = count * align;
    int64_t got;
    if (layout_.bits == 16) {
        got = stream_->Read(out, want);
    } else {
        bytes_.resize(static_cast<size_t>(want));
        got = stream_->Read(bytes_.data(), want);
        // Unsigned bytes centre on 128: 0 becomes -32768 and 255 becomes 32512.
        for (int64_t i = 0; i < got; ++i)
            out[i] = static_cast<int16_t>((bytes_[i] - 128) * 256);
    }
    // Bytes of an incomplete frame are dropped: 10 bytes at 4 a frame give 2 frames.
    const int64_t done = got / align;
    // A stream shorter than it claimed ends the sound here.
    frame_ = got < want ? length_frames_ : frame_ + done;
    return static_cast<size_t>(done);
}

// The stream itself moves at the next Read. A frame past the end is clamped to the length, where
// Read returns 0.
bool TWavDecoder::Seek(int64_t frame) {
    frame_ = std::clamp<int64_t>(frame, 0, length_frames_);
    return true;
}

}  // namespace kavo::medialib
