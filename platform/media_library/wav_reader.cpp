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
constexpr int kExtensibleTag = 0xFFFE;

uint32_t Le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

[[noreturn]] void Damaged(const char* what) {
    throw EMediaError(std::string("WAV: ") + what);
}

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
    layout.rate = static_cast<int>(std::min<uint32_t>(rate, kMaxRate + 1));
    layout.bits = Le16(fmt + 14);
}

}  // namespace

bool TWavLayout::PlainPcm() const {
    return tag == kPcmTag && (channels == 1 || channels == 2) && (bits == 8 || bits == 16) && rate > 0 &&
           rate <= kMaxRate;
}

TWavLayout ReadWavLayout(TPlayerStream& stream) {
    const int64_t size = stream.Size();
    uint8_t head[12];
    if (!stream.ReadAt(0, head, sizeof head)) Damaged("too short");
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) Damaged("not RIFF WAVE");

    TWavLayout layout;
    bool have_format = false;
    bool have_data = false;
    int64_t data_bytes = 0;
    // Every step moves at least 8 bytes forward, so the walk ends.
    for (int64_t offset = 12; offset + 8 <= size && !(have_format && have_data);) {
        uint8_t chunk[8];
        if (!stream.ReadAt(offset, chunk, sizeof chunk)) break;
        const uint32_t length = Le32(chunk + 4);
        const int64_t body = offset + 8;
        const int64_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !have_format) {
            if (length > available) Damaged("format chunk cut short");
            ReadFormat(stream, body, length, layout);
            have_format = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !have_data) {
            layout.data_offset = body;
            data_bytes = std::min<int64_t>(length, available);
            have_data = true;
        }
        if (length > available) break;
        offset = body + length + (length & 1);
    }
    if (!have_format) Damaged("no format chunk");
    if (!have_data) Damaged("no data chunk");
    if (layout.PlainPcm()) layout.frames = data_bytes / layout.BlockAlign();
    return layout;
}

TWavDecoder::TWavDecoder(std::unique_ptr<TPlayerStream> stream) : stream_(std::move(stream)) {
    layout_ = ReadWavLayout(*stream_);
    if (layout_.tag != kPcmTag) Damaged("not PCM");
    if (layout_.channels != 1 && layout_.channels != 2) Damaged("only mono and stereo play");
    if (layout_.bits != 8 && layout_.bits != 16) Damaged("only 8 and 16 bits play");
    if (!layout_.PlainPcm()) Damaged("sample rate out of range");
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
        for (int64_t i = 0; i < got; ++i)
            out[i] = static_cast<int16_t>((bytes_[i] - 128) * 256);
    }
    const int64_t done = got / align;
    // A stream shorter than it claimed ends the sound here.
    frame_ = got < want ? length_frames_ : frame_ + done;
    return static_cast<size_t>(done);
}

bool TWavDecoder::Seek(int64_t frame) {
    frame_ = std::clamp<int64_t>(frame, 0, length_frames_);
    return true;
}

}  // namespace kavo::medialib
