/*
 * Opens a media container over a byte source and hands out one stream's packets, with times
 * counted from the container's start. The constructor does the whole setup: it refuses encrypted
 * ASF, probes through ReadCallback and SeekCallback, picks the stream, then settles start and
 * duration. ReadPacket and SeekMs afterwards move one shared demuxer, whose byte cursor is
 * position_, so their calls must not overlap. Timestamps pass through ClampTime before they are
 * added or subtracted.
 */
#include "platform/av_decoder/av_input.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>

namespace kavo::av {

namespace {

constexpr int kIoBufferSize = 32768;
// Probing reads at most this much data and this much time before the streams must be known.
constexpr int64_t kProbeBytes = 1 << 20;
constexpr int64_t kAnalyzeUs = 5'000'000;
constexpr int kMaxStreams = 64;
// The containers a project's movies and sounds come in (each word names one demuxer).
constexpr const char* kFormats = "asf,avi,mpeg,mpegvideo,m4v,mov,matroska,ogg,wav,mp3,flv";
// Far beyond any movie, and no overflow when two are added.
constexpr int64_t kTimeLimitUs = int64_t{1} << 60;

// A container that names another resource (a playlist, an external reference) is not followed.
int RefuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

// ASF objects by their identifiers as stored.
constexpr uint8_t kAsfHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                    0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t kAsfContentEncryption[16] = {0xFB, 0xB3, 0x11, 0x22, 0x23, 0xBD, 0xD2, 0x11,
                                               0xB4, 0xB7, 0x00, 0xA0, 0xC9, 0x55, 0xFC, 0x6E};
constexpr uint8_t kAsfExtendedContentEncryption[16] = {0x14, 0xE6, 0x8A, 0x29, 0x22, 0x26, 0x17, 0x4C,
                                                       0xB9, 0x35, 0xDA, 0xE0, 0x7E, 0xE9, 0x28, 0x9C};
constexpr int kAsfObjectHead = 24;  // identifier and 64-bit size
constexpr int kMaxAsfHeaderObjects = 1024;

// Little-endian whatever the machine's own byte order: the bytes 1E 01 give 0x011E, or 286. A
// count above 8 would not fit the result.
uint64_t ReadLe(const uint8_t* bytes, int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value |= uint64_t{bytes[i]} << (8 * i);
    return value;
}

// An ASF file whose header carries a content encryption object can only be played with its licence.
bool IsProtectedAsf(IAvSource& source) {
    // These 30 bytes hold the header's identifier (16), its size (8), an object count (4) and two
    // more; the objects follow at offset 30.
    uint8_t head[30];
    if (source.ReadAt(0, head, sizeof head) != sizeof head || std::memcmp(head, kAsfHeader, 16) != 0)
        return false;
    // The declared size is cut to the source's length while still unsigned, so a huge value cannot
    // turn negative in the cast.
    const int64_t end =
        static_cast<int64_t>(std::min<uint64_t>(ReadLe(head + 16, 8), uint64_t(source.Size())));
    const auto count = static_cast<int>(std::min<uint64_t>(ReadLe(head + 24, 4), kMaxAsfHeaderObjects));
    int64_t at = sizeof head;
    for (int i = 0; i < count && at + kAsfObjectHead <= end; ++i) {
        uint8_t object[kAsfObjectHead];
        if (source.ReadAt(at, object, sizeof object) != sizeof object) return false;
        if (std::memcmp(object, kAsfContentEncryption, 16) == 0 ||
            std::memcmp(object, kAsfExtendedContentEncryption, 16) == 0)
            return true;
        const uint64_t size = ReadLe(object + 16, 8);
        // A smaller size, 0 above all, would keep the scan from moving past this object, and a
        // larger one would leave the header. With the header ending at 100 and an object at 30,
        // sizes 24 to 70 pass.
        if (size < kAsfObjectHead || size > uint64_t(end - at)) return false;
        at += static_cast<int64_t>(size);
    }
    return false;
}

int64_t ClampTime(int64_t us) {
    return std::clamp(us, -kTimeLimitUs, kTimeLimitUs);
}

}  // namespace

void QuietAvLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

TAvInput::TAvInput(std::shared_ptr<IAvSource> source, TStreamKind kind) : source_(std::move(source)) {
    QuietAvLog();
    // A constructor that throws does not run its own destructor, so this guard releases whatever
    // exists by then. The demuxer goes first, since it reads through io_.
    struct TCleanUp {
        TAvInput* input;
        ~TCleanUp() {
            if (!input) return;
            avformat_close_input(&input->format_);
            // libavformat may have replaced the buffer while probing, so it is freed through io_
            // and not through the pointer first allocated.
            if (input->io_) av_freep(&input->io_->buffer);
            avio_context_free(&input->io_);
        }
    } cleanUp{this};

    size_ = source_ ? source_->Size() : 0;
    if (size_ <= 0) throw EAvError("no data");
    if (IsProtectedAsf(*source_)) throw EAvError("protected");
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    if (!buffer) throw std::bad_alloc();
    // There is no write callback, as the source is only read. The callbacks get this pointer back,
    // so the object must stay at its address.
    io_ = avio_alloc_context(buffer, kIoBufferSize, 0, this, ReadCallback, nullptr, SeekCallback);
    // The guard cannot reach the buffer until io_ holds it.
    if (!io_) {
        av_free(buffer);
        throw std::bad_alloc();
    }
    format_ = avformat_alloc_context();
    if (!format_) throw std::bad_alloc();
    format_->pb = io_;
    // Makes avformat_close_input leave pb alone; io_ is released separately.
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    format_->probesize = kProbeBytes;
    format_->max_analyze_duration = kAnalyzeUs;
    format_->max_streams = kMaxStreams;
    format_->io_open = RefuseOpen;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", kFormats, 0);
    // On failure the context is freed and the pointer cleared; our I/O context stays ours.
    const int opened = avformat_open_input(&format_, "", nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) throw EAvError("not a container we read");
    const AVMediaType type = kind == TStreamKind::Audio ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO;
    const auto keepOnly = [this](int index) {
        for (unsigned i = 0; i < format_->nb_streams; ++i)
            format_->streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    };
    // Where the header lists the streams, only the one wanted is analysed; a container whose streams
    // show up only in its data is analysed whole.
    const bool listed = !(format_->ctx_flags & AVFMTCTX_NOHEADER);
    int index = listed ? av_find_best_stream(format_, type, -1, -1, nullptr, 0) : -1;
    if (listed && index < 0) throw EAvError("no stream of the kind");
    if (index >= 0) keepOnly(index);
    if (avformat_find_stream_info(format_, nullptr) < 0) throw EAvError("no streams");
    if (index < 0) {
        index = av_find_best_stream(format_, type, -1, -1, nullptr, 0);
        if (index < 0) throw EAvError("no stream of the kind");
        keepOnly(index);
    }
    stream_ = format_->streams[index];
    start_us_ = format_->start_time != AV_NOPTS_VALUE ? ClampTime(format_->start_time) : 0;

    // The container's own length wins, then the stream's; only without both are all packets read.
    // The result is capped at the largest signed 32-bit count of milliseconds.
    int64_t duration_us = format_->duration > 0 ? ClampTime(format_->duration) : 0;
    if (duration_us <= 0 && stream_->duration > 0)
        duration_us = ClampTime(av_rescale_q(stream_->duration, stream_->time_base, AV_TIME_BASE_Q));
    if (duration_us <= 0) duration_us = MeasureDurationUs();
    duration_ms_ = std::min<int64_t>(duration_us / 1000, std::numeric_limits<int32_t>::max());
    // Setup is complete, so the release now falls to the destructor.
    cleanUp.input = nullptr;
}

TAvInput::~TAvInput() {
    avformat_close_input(&format_);
    if (io_) av_freep(&io_->buffer);
    avio_context_free(&io_);
}

int64_t TAvInput::MeasureDurationUs() {
    // No length in the headers: the end of the last packet, found by reading them all once.
    AVPacket* packet = av_packet_alloc();
    if (!packet) throw std::bad_alloc();
    int64_t end_us = 0;
    // Packets need not come in order of presentation, so the largest end time is kept. With the
    // start at 500 ms, a packet at 2,500 ms lasting 40 ms gives 2,040 ms.
    while (ReadPacket(packet)) {
        const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (ts != AV_NOPTS_VALUE) {
            const int64_t us = ClampTime(av_rescale_q(ts, stream_->time_base, AV_TIME_BASE_Q)) +
                               ClampTime(av_rescale_q(std::max<int64_t>(packet->duration, 0),
                                                      stream_->time_base, AV_TIME_BASE_Q));
            end_us = std::max(end_us, us - start_us_);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // The scan used up the packets, so go back before a caller's first ReadPacket.
    SeekMs(0);
    return end_us;
}

// The clamped time and start_us_ each lie within 2^60 of zero, so no real time can equal the
// INT64_MIN that marks a missing one.
int64_t TAvInput::ToUs(int64_t ts) const {
    if (ts == AV_NOPTS_VALUE) return std::numeric_limits<int64_t>::min();
    return ClampTime(av_rescale_q(ts, stream_->time_base, AV_TIME_BASE_Q)) - start_us_;
}

// With floor division -1 us becomes -1 ms and -1,001 us becomes -2 ms, where plain division would
// give 0 and -1.
int64_t TAvInput::ToMs(int64_t ts) const {
    const int64_t us = ToUs(ts);
    if (us == std::numeric_limits<int64_t>::min()) return us;
    // Floor, so that a time just before the start is negative.
    return us >= 0 ? us / 1000 : -((-us + 999) / 1000);
}

bool TAvInput::ReadPacket(AVPacket* packet) {
    for (;;) {
        if (av_read_frame(format_, packet) < 0) return false;
        if (packet->stream_index == stream_->index) return true;
        av_packet_unref(packet);
    }
}

bool TAvInput::SeekMs(int64_t ms) {
    // A negative ms means the start. Dividing the limit by 1000 first keeps the product within
    // 2^60. The stream index -1 below makes libavformat take the target in microseconds.
    const int64_t target = start_us_ + std::clamp<int64_t>(ms, 0, kTimeLimitUs / 1000) * 1000;
    if (av_seek_frame(format_, -1, target, AVSEEK_FLAG_BACKWARD) >= 0) return true;
    return avformat_seek_file(format_, -1, std::numeric_limits<int64_t>::min(), target, target, 0) >= 0;
}

int TAvInput::ReadCallback(void* self, uint8_t* buffer, int size) {
    auto* input = static_cast<TAvInput*>(self);
    if (size <= 0) return AVERROR_EOF;
    const int64_t got = input->source_->ReadAt(input->position_, buffer, size);
    // A read that yields nothing, at the end or by failure, is reported as the end of the file;
    // libavformat expects that code and not 0.
    if (got <= 0) return AVERROR_EOF;
    input->position_ += got;
    return static_cast<int>(got);
}

int64_t TAvInput::SeekCallback(void* self, int64_t offset, int whence) {
    auto* input = static_cast<TAvInput*>(self);
    if (whence & AVSEEK_SIZE) return input->size_;
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            break;
        case SEEK_CUR:
            base = input->position_;
            break;
        case SEEK_END:
            base = input->size_;
            break;
        default:
            return AVERROR(EINVAL);
    }
    // Bounding the offset first keeps the sum from overflowing. Of 1,000 bytes, SEEK_END with -100
    // lands on 900; landing on 1,000 itself is allowed, and the next read then reports the end.
    if (offset > input->size_ || offset < -input->size_) return AVERROR(EINVAL);
    const int64_t target = base + offset;
    if (target < 0 || target > input->size_) return AVERROR(EINVAL);
    input->position_ = target;
    return target;
}

}  // namespace kavo::av
