/*
 * Produces small sound and video files in memory for tests, by running generated tones and
 * flat-coloured pictures through FFmpeg's encoders and muxers. A TEncoder holds a codec and its
 * stream, and TMuxer collects the packets into a TMemoryOut. The order matters: open every stream,
 * write the header with Begin, encode the frames, drain each encoder with a null frame, then call
 * Finish for the bytes. A second group of functions edits finished WAV or ASF bytes directly, to
 * get headers and lengths the muxers don't write. Failures caught by Check end in an exception.
 */
#include "tests/support/av_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace kavo::test {
namespace {

// The libraries report errors as negative numbers. Callers that test a pointer pass -1 for null,
// so both kinds of failure take the same way out.
void Check(int result, const char* what) {
    if (result < 0) throw std::runtime_error(std::string("av_writer: ") + what);
}

// The container's bytes in memory; muxers seek back to fill in their headers.
struct TMemoryOut {
    std::string bytes;
    int64_t position = 0;

    static int Write(void* opaque, uint8_t* buffer, int size) {
        auto* out = static_cast<TMemoryOut*>(opaque);
        // Writing inside the existing bytes overwrites them, and the string grows just when the
        // end is passed. With 100 bytes held, 4 bytes written at position 4 replace bytes 4 to 7
        // and the size stays 100.
        const auto end = static_cast<size_t>(out->position + size);
        if (end > out->bytes.size()) out->bytes.resize(end);
        std::memcpy(out->bytes.data() + out->position, buffer, static_cast<size_t>(size));
        out->position += size;
        return size;
    }
    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* out = static_cast<TMemoryOut*>(opaque);
        const auto size = static_cast<int64_t>(out->bytes.size());
        // This request asks for the size and must leave the position alone.
        if (whence & AVSEEK_SIZE) return size;
        // The mask removes the extra flag bits that libavformat may add to whence. A position past
        // the end is accepted; the next write fills the gap with zeros.
        const int64_t base = (whence & 3) == SEEK_CUR ? out->position : (whence & 3) == SEEK_END ? size : 0;
        if (base + offset < 0) return -1;
        out->position = base + offset;
        return out->position;
    }
};

struct TCodecFree {
    // avcodec_free_context wants the address of a pointer so that it can clear it; the by-value
    // parameter serves as that pointer.
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};

struct TEncoder {
    std::unique_ptr<AVCodecContext, TCodecFree> codec;
    // Borrowed: the stream belongs to the muxer's format context and goes away with it, while the
    // codec belongs to this struct.
    AVStream* stream = nullptr;
};

class TMuxer {
public:
    explicit TMuxer(const char* format) {
        Check(avformat_alloc_output_context2(&context_, nullptr, format, nullptr), "format");
        auto* buffer = static_cast<uint8_t*>(av_malloc(65536));
        // The I/O context keeps the address of out_, so a muxer has to stay where it was built and
        // is handed on by reference.
        io_ = avio_alloc_context(buffer, 65536, 1, &out_, nullptr, TMemoryOut::Write, TMemoryOut::Seek);
        context_->pb = io_;
    }
    ~TMuxer() {
        avformat_free_context(context_);
        // The buffer is freed through io_, not through the pointer from the constructor, because
        // libavformat may have replaced it. avio_context_free leaves the buffer to the caller.
        if (io_) av_freep(&io_->buffer);
        avio_context_free(&io_);
    }

    void Open(TEncoder& encoder, const AVCodec* codec) {
        // Some containers keep the codec's setup data in their own header instead of in the
        // packets. The encoder has to know this before avcodec_open2.
        if (context_->oformat->flags & AVFMT_GLOBALHEADER)
            encoder.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        Check(avcodec_open2(encoder.codec.get(), codec, nullptr), "encoder");
        encoder.stream = avformat_new_stream(context_, nullptr);
        Check(encoder.stream ? 0 : -1, "stream");
        Check(avcodec_parameters_from_context(encoder.stream->codecpar, encoder.codec.get()), "parameters");
        // This is a wish: avformat_write_header may choose another time base for the stream, which
        // is why Encode rescales each packet.
        encoder.stream->time_base = encoder.codec->time_base;
    }
    void Begin() { Check(avformat_write_header(context_, nullptr), "header"); }
    // A frame into the encoder (nullptr drains it), its packets into the container.
    void Encode(TEncoder& encoder, AVFrame* frame) {
        Check(avcodec_send_frame(encoder.codec.get(), frame), "send");
        AVPacket* packet = av_packet_alloc();
        // One frame may give no packet or several, since encoders can hold frames back. The loop
        // ends when the encoder wants more input or is drained.
        while (avcodec_receive_packet(encoder.codec.get(), packet) == 0) {
            // If the container counts in milliseconds, a time of 22050 in units of 1/44100 becomes
            // 500.
            av_packet_rescale_ts(packet, encoder.codec->time_base, encoder.stream->time_base);
            packet->stream_index = encoder.stream->index;
            // The call takes over the packet's data and leaves the packet blank, so the same one
            // can receive the next.
            Check(av_interleaved_write_frame(context_, packet), "write");
        }
        av_packet_free(&packet);
    }
    std::string Finish() {
        Check(av_write_trailer(context_), "trailer");
        // The trailer may still sit in the I/O buffer; without the flush the returned string could
        // lack its last bytes.
        avio_flush(io_);
        return out_.bytes;
    }

private:
    TMemoryOut out_;
    AVFormatContext* context_ = nullptr;
    AVIOContext* io_ = nullptr;
};

// The encoder comes back configured but not opened; TMuxer::Open does that, and the frame size is
// known just after it.
TEncoder AudioEncoder(AVCodecID id, int channels, int rate) {
    const AVCodec* codec = avcodec_find_encoder(id);
    Check(codec ? 0 : -1, "audio codec");
    TEncoder encoder;
    encoder.codec.reset(avcodec_alloc_context3(codec));
    av_channel_layout_default(&encoder.codec->ch_layout, channels);
    encoder.codec->sample_rate = rate;
    // The encoder's first sample format (planar float for WMAv2, 16 bits for PCM, ...).
    encoder.codec->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    // The coded rate is chosen for WMA; the others have the one their coding gives.
    if (id == AV_CODEC_ID_WMAV2) encoder.codec->bit_rate = 128000;
    // One tick is one sample frame, so the pts of a sound frame is simply its position in the
    // samples.
    encoder.codec->time_base = {1, rate};
    return encoder;
}

// Writes samples[from, from + frames) as one frame of the encoder's format.
void EncodeAudio(TMuxer& muxer, TEncoder& encoder, const std::vector<float>& samples, int64_t from,
                 int frames, int64_t pts) {
    const int channels = encoder.codec->ch_layout.nb_channels;
    AVFrame* frame = av_frame_alloc();
    frame->nb_samples = frames;
    frame->format = encoder.codec->sample_fmt;
    av_channel_layout_copy(&frame->ch_layout, &encoder.codec->ch_layout);
    frame->sample_rate = encoder.codec->sample_rate;
    Check(av_frame_get_buffer(frame, 0), "audio frame");
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            // Samples are interleaved: in stereo, from 1024, i 2 and channel 1 give index 2053.
            // Past the end of the vector the value is silence, so a caller may ask for a full
            // frame at the end.
            const size_t at = static_cast<size_t>(from + i) * channels + c;
            const float v = at < samples.size() ? std::clamp(samples[at], -1.0f, 1.0f) : 0.0f;
            // Planar formats have a plane for each channel, indexed by i; the packed ones hold all
            // channels in plane 0. An encoder whose first format has no case here gets interleaved
            // 16-bit samples, so such a format needs a case of its own.
            switch (frame->format) {
                case AV_SAMPLE_FMT_FLTP:
                    reinterpret_cast<float*>(frame->data[c])[i] = v;
                    break;
                case AV_SAMPLE_FMT_FLT:
                    reinterpret_cast<float*>(frame->data[0])[i * channels + c] = v;
                    break;
                case AV_SAMPLE_FMT_DBL:
                    reinterpret_cast<double*>(frame->data[0])[i * channels + c] = v;
                    break;
                case AV_SAMPLE_FMT_S32:
                    // The factor is 0x7FFFFF00, the largest 24-bit value in the upper three bytes,
                    // so 1.0 still fits when a 24-bit encoder drops the low byte.
                    reinterpret_cast<int32_t*>(frame->data[0])[i * channels + c] =
                        static_cast<int32_t>(std::lround(v * 2147483392.0));
                    break;
                case AV_SAMPLE_FMT_S16P:
                    reinterpret_cast<int16_t*>(frame->data[c])[i] =
                        static_cast<int16_t>(std::lround(v * 32767));
                    break;
                default:
                    reinterpret_cast<int16_t*>(frame->data[0])[i * channels + c] =
                        static_cast<int16_t>(std::lround(v * 32767));
            }
        }
    frame->pts = pts;
    muxer.Encode(encoder, frame);
    av_frame_free(&frame);
}

int AudioFrameSize(const TEncoder& encoder) {
    // Encoders that take frames of any length, such as PCM, report 0; they get 1024.
    return encoder.codec->frame_size > 0 ? encoder.codec->frame_size : 1024;
}

// Every channel carries the same sine. Half a second at 44100 Hz in stereo makes 22050 frames,
// hence 44100 floats.
std::vector<float> Tone(int channels, int rate, double seconds, double frequency, double amplitude) {
    const auto frames = static_cast<size_t>(std::lround(seconds * rate));
    std::vector<float> samples(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[i * channels + c] =
                static_cast<float>(amplitude * std::sin(2 * M_PI * frequency * i / rate));
    return samples;
}

// Fills a YUV 4:2:0 picture with the limited-range BT.601 form of rgb: black gives luma 16, white
// 235, and greys have both chroma values at 128. Pure red gives 81, 90, 240. A negative bar or
// grain leaves that part out.
void FillColour(AVFrame& frame, uint32_t rgb, int bar, int grain) {
    const double r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    const auto y = static_cast<uint8_t>(std::lround(16 + (65.738 * r + 129.057 * g + 25.064 * b) / 256));
    const auto u = static_cast<uint8_t>(std::lround(128 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256));
    const auto v = static_cast<uint8_t>(std::lround(128 + (112.439 * r - 94.154 * g - 18.285 * b) / 256));
    for (int row = 0; row < frame.height; ++row) {
        uint8_t* line = frame.data[0] + row * frame.linesize[0];
        std::memset(line, y, static_cast<size_t>(frame.width));
        if (grain >= 0)
            for (int x = 0; x < frame.width; ++x) {
                // A fixed noise, shifted two pixels right and one down a picture.
                uint32_t h = static_cast<uint32_t>(x - 2 * grain) * 73856093u ^
                             static_cast<uint32_t>(row - grain) * 19349663u;
                h ^= h >> 13;
                h *= 0x5bd1e995;
                h ^= h >> 15;
                // The low six bits give a shift of -32 to 31, so luma 81 spreads over 49 to 112.
                // The clamp keeps the noise within the video range.
                line[x] = static_cast<uint8_t>(std::clamp<int>(y + static_cast<int>(h & 63) - 32, 16, 235));
            }
        // Drawn after the grain so that the bar stays plain white over it.
        if (bar >= 0)
            for (int x = bar; x < std::min(bar + 8, frame.width); ++x)
                line[x] = 235;
    }
    // The chroma planes have half the size, rounded up: a width of 101 has 51 chroma samples.
    for (int row = 0; row < (frame.height + 1) / 2; ++row) {
        std::memset(frame.data[1] + row * frame.linesize[1], u, static_cast<size_t>((frame.width + 1) / 2));
        std::memset(frame.data[2] + row * frame.linesize[2], v, static_cast<size_t>((frame.width + 1) / 2));
    }
}

// Blue comes first, to match the BGR24 format that WriteClip sets for raw clips.
void FillRaw(AVFrame& frame, uint32_t rgb) {
    for (int row = 0; row < frame.height; ++row) {
        uint8_t* line = frame.data[0] + row * frame.linesize[0];
        for (int x = 0; x < frame.width; ++x) {
            line[3 * x] = rgb & 255;
            line[3 * x + 1] = (rgb >> 8) & 255;
            line[3 * x + 2] = (rgb >> 16) & 255;
        }
    }
}

// The samples through the encoder into the container, in frames of the encoder; the last holds what is
// left (an encoder of fixed frames fills it up with silence itself).
std::string WriteSound(const char* format, AVCodecID id, int channels, int rate,
                       const std::vector<float>& samples) {
    av_log_set_level(AV_LOG_QUIET);
    TMuxer muxer(format);
    TEncoder encoder = AudioEncoder(id, channels, rate);
    muxer.Open(encoder, avcodec_find_encoder(id));
    // The ADPCM encoders leave the coded rate at the options' default; the header tells the real one, as
    // every WAV file does (the decoders seek by it).
    if (id == AV_CODEC_ID_ADPCM_MS || id == AV_CODEC_ID_ADPCM_IMA_WAV)
        encoder.stream->codecpar->bit_rate =
            int64_t{encoder.codec->block_align} * 8 * rate / encoder.codec->frame_size;
    // The header is written from the stream's parameters, so the corrected bit rate has to be in
    // place before this call.
    muxer.Begin();
    const int size = AudioFrameSize(encoder);
    const auto total = static_cast<int64_t>(samples.size()) / channels;
    // With a frame size of 1024, 2500 frames go out as 1024, 1024 and 452. The start position
    // doubles as the pts.
    for (int64_t at = 0; at < total; at += size)
        EncodeAudio(muxer, encoder, samples, at, static_cast<int>(std::min<int64_t>(size, total - at)), at);
    muxer.Encode(encoder, nullptr);
    return muxer.Finish();
}

}  // namespace

std::string WriteWma(int channels, int rate, const std::vector<float>& samples) {
    return WriteSound("asf", AV_CODEC_ID_WMAV2, channels, rate, samples);
}

const char* WavEncodingName(WavEncoding encoding) {
    // Indexed by the enum's value, so the names have to stand in the order of the enumerators, as
    // do the codec ids in WriteEncodedWav.
    static const char* const names[] = {"MS-ADPCM",   "IMA-ADPCM",  "mu-law",       "A-law",
                                        "24-bit PCM", "32-bit PCM", "32-bit float", "64-bit float"};
    return names[static_cast<int>(encoding)];
}

std::string WriteEncodedWav(WavEncoding encoding, int channels, int rate, const std::vector<float>& samples) {
    static const AVCodecID ids[] = {AV_CODEC_ID_ADPCM_MS,  AV_CODEC_ID_ADPCM_IMA_WAV, AV_CODEC_ID_PCM_MULAW,
                                    AV_CODEC_ID_PCM_ALAW,  AV_CODEC_ID_PCM_S24LE,     AV_CODEC_ID_PCM_S32LE,
                                    AV_CODEC_ID_PCM_F32LE, AV_CODEC_ID_PCM_F64LE};
    std::string wav = WriteSound("wav", ids[static_cast<int>(encoding)], channels, rate, samples);
    // The muxer counts the silence that fills the last block; the fact chunk tells the frames written.
    const size_t fact = wav.find("fact");
    // The frame count lies behind the chunk's id and length, at 8 to 11 bytes from its start. A
    // file without the chunk stays as it is.
    if (fact != std::string::npos && fact + 12 <= wav.size()) {
        const auto frames = static_cast<uint32_t>(samples.size() / static_cast<size_t>(channels));
        for (int i = 0; i < 4; ++i)
            wav[fact + 8 + i] = static_cast<char>((frames >> (8 * i)) & 255);
    }
    return wav;
}

std::string WriteEncodedWavTone(WavEncoding encoding, int channels, int rate, double seconds,
                                double frequency, double amplitude) {
    return WriteEncodedWav(encoding, channels, rate, Tone(channels, rate, seconds, frequency, amplitude));
}

// Copies the 12-byte RIFF header, which the input must have in full, then every chunk except
// "fact".
std::string WithoutFactChunk(const std::string& wav) {
    std::string out = wav.substr(0, std::min<size_t>(wav.size(), 12));
    for (size_t at = 12; at + 8 <= wav.size();) {
        uint32_t length = 0;
        for (int i = 0; i < 4; ++i)
            length |= uint32_t{static_cast<uint8_t>(wav[at + 4 + i])} << (8 * i);
        // Chunks are padded to an even length: a length of 5 takes 8 + 6 = 14 bytes. A chunk cut
        // short by the end of the file is copied as far as it goes.
        const size_t end = std::min(wav.size(), at + 8 + length + (length & 1));
        if (wav.compare(at, 4, "fact") != 0) out += wav.substr(at, end - at);
        at = end;
    }
    // The RIFF size leaves out the first 8 bytes, the id and the size field itself.
    const auto riff = static_cast<uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<char>((riff >> (8 * i)) & 255);
    return out;
}

// Makes a long file from a short one by repeating its coded blocks, without encoding again. The
// "fmt " chunk has to come before "data", because the block size is taken from it.
std::string WithDataRepeated(const std::string& wav, int64_t frames) {
    const auto field = [&wav](size_t at, int size) {
        uint32_t v = 0;
        for (int i = 0; i < size && at + i < wav.size(); ++i)
            v |= uint32_t{static_cast<uint8_t>(wav[at + i])} << (8 * i);
        return v;
    };
    const auto put = [](std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((v >> (8 * i)) & 255);
    };
    std::string out = wav.substr(0, std::min<size_t>(wav.size(), 12));
    size_t blockBytes = 0;
    // Stays 1 for PCM and the other formats where one block is one frame.
    int64_t blockFrames = 1;
    for (size_t at = 12; at + 8 <= wav.size();) {
        const size_t length = std::min<size_t>(field(at + 4, 4), wav.size() - at - 8);
        const size_t end = std::min(wav.size(), at + 8 + length + (length & 1));
        const std::string id = wav.substr(at, 4);
        out += id;
        if (id == "fmt ") {
            blockBytes = field(at + 8 + 12, 2);
            const uint32_t tag = field(at + 8, 2);
            if (tag == 2 || tag == 0x11) blockFrames = field(at + 8 + 18, 2);  // MS and IMA ADPCM
        }
        if (id == "fact") {
            put(out, 4);
            put(out, static_cast<uint32_t>(frames));
        } else if (id == "data") {
            if (blockBytes == 0 || blockFrames <= 0 || length < blockBytes)
                throw std::runtime_error("av_writer: no whole block to repeat");
            // A partial block at the end is left out, so each repeat starts on a block boundary.
            const size_t whole = length / blockBytes * blockBytes;
            // Rounded up to whole blocks: 2500 frames in blocks of 505 need (2500 + 504) / 505 = 5
            // blocks. With blocks of 256 bytes and a source of three, the loop below appends 768
            // bytes, then 512.
            const size_t bytes = static_cast<size_t>((frames + blockFrames - 1) / blockFrames) * blockBytes;
            put(out, static_cast<uint32_t>(bytes));
            out.reserve(out.size() + bytes + 1);
            for (size_t done = 0; done < bytes; done += whole)
                out.append(wav, at + 8, std::min(whole, bytes - done));
            if (bytes & 1) out += '\0';
        } else {
            // The id is already in the output, so the copy starts at the length field.
            out.append(wav, at + 4, end - at - 4);
        }
        at = end;
    }
    const auto riff = static_cast<uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<char>((riff >> (8 * i)) & 255);
    return out;
}

std::string WriteWmaTone(int channels, int rate, double seconds, double frequency, double amplitude) {
    return WriteWma(channels, rate, Tone(channels, rate, seconds, frequency, amplitude));
}

std::string ProtectWma(const std::string& asf) {
    // A content encryption object: no secret, protection type "DRM", no key id, no licence address.
    static const uint8_t guid[16] = {0xFB, 0xB3, 0x11, 0x22, 0x23, 0xBD, 0xD2, 0x11,
                                     0xB4, 0xB7, 0x00, 0xA0, 0xC9, 0x55, 0xFC, 0x6E};
    std::string object(reinterpret_cast<const char*>(guid), 16);
    // Id, object size, three length fields that are followed by data or nothing, the 4 bytes of
    // the type, and one more length field: 44 bytes.
    const uint64_t size = 16 + 8 + 4 + 4 + 4 + 4 + 4;
    for (int i = 0; i < 8; ++i)
        object += static_cast<char>((size >> (8 * i)) & 255);
    const uint32_t fields[] = {0, 4};
    for (uint32_t f : fields)
        for (int i = 0; i < 4; ++i)
            object += static_cast<char>((f >> (8 * i)) & 255);
    // The explicit length keeps the closing zero, which belongs to the 4 bytes announced above.
    object += std::string("DRM\0", 4);
    object += std::string(8, '\0');
    std::string out = asf;
    // The ASF header object opens with 30 bytes: id 16, size 8, object count 4, reserved 2.
    // Shorter input comes back unchanged.
    if (out.size() < 30) return out;
    uint64_t header = 0;
    for (int i = 0; i < 8; ++i)
        header |= uint64_t{static_cast<uint8_t>(out[16 + i])} << (8 * i);
    // The header's size includes the objects inside it, so it grows with the inserted one.
    header += object.size();
    for (int i = 0; i < 8; ++i)
        out[16 + i] = static_cast<char>((header >> (8 * i)) & 255);
    // Raises the low byte of the object count without a carry, which holds for counts below 255.
    out[24] = static_cast<char>(static_cast<uint8_t>(out[24]) + 1);
    out.insert(30, object);
    return out;
}

// Each colour fills one second, so the number of colours sets the length of both picture and
// sound.
std::string WriteClip(const ClipDesc& desc) {
    av_log_set_level(AV_LOG_QUIET);
    const bool asf = desc.format == ClipFormat::Asf;
    TMuxer muxer(asf ? "asf" : "avi");
    const AVCodecID videoId = desc.raw ? AV_CODEC_ID_RAWVIDEO : asf ? AV_CODEC_ID_WMV2 : AV_CODEC_ID_MPEG4;
    const AVCodec* videoCodec = avcodec_find_encoder(videoId);
    Check(videoCodec ? 0 : -1, "video codec");
    TEncoder video;
    video.codec.reset(avcodec_alloc_context3(videoCodec));
    video.codec->width = desc.width;
    video.codec->height = desc.height;
    video.codec->pix_fmt = desc.raw ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_YUV420P;
    video.codec->time_base = {1, desc.fps};
    video.codec->framerate = {desc.fps, 1};
    video.codec->gop_size = desc.fps;
    // Without B-frames the packets leave the encoder in display order.
    video.codec->max_b_frames = 0;
    // A quarter of a bit per pixel, but at least 200000: 320 x 240 at 25 fps gives 480000, while
    // 160 x 120 at 10 fps is lifted to the minimum.
    video.codec->bit_rate = std::max<int64_t>(int64_t{desc.width} * desc.height * desc.fps / 4, 200000);
    muxer.Open(video, videoCodec);
    const bool sound = desc.toneHz > 0;
    TEncoder audio;
    const AVCodecID audioId = asf ? AV_CODEC_ID_WMAV2 : AV_CODEC_ID_PCM_S16LE;
    if (sound) {
        audio = AudioEncoder(audioId, 2, 44100);
        muxer.Open(audio, avcodec_find_encoder(audioId));
    }
    muxer.Begin();

    const int seconds = static_cast<int>(desc.colours.size());
    const std::vector<float> samples =
        sound ? Tone(2, 44100, seconds, desc.toneHz, desc.amplitude) : std::vector<float>();
    const int frames = seconds * desc.fps;
    const int audioSize = sound ? AudioFrameSize(audio) : 0;
    int64_t audioAt = 0;
    const int64_t audioTotal = int64_t{seconds} * 44100;
    AVFrame* picture = av_frame_alloc();
    picture->width = desc.width;
    picture->height = desc.height;
    picture->format = video.codec->pix_fmt;
    Check(av_frame_get_buffer(picture, 0), "picture");
    for (int i = 0; i < frames; ++i) {
        // Sound up to the picture's time first, so the container interleaves them closely.
        while (sound && audioAt < audioTotal && audioAt * desc.fps <= int64_t{i} * 44100) {
            // The condition compares audioAt / 44100 with i / fps without dividing. At 25 fps and
            // frames of 1024, picture 1 lets the frame at 1024 through (25600 <= 44100) and stops
            // at 2048 (51200).
            EncodeAudio(muxer, audio, samples, audioAt, audioSize, audioAt);
            audioAt += audioSize;
        }
        // The encoder may still refer to the previous picture's buffer; this makes a private copy
        // if so, before the drawing changes it.
        Check(av_frame_make_writable(picture), "writable");
        // The bar moves 8 pixels a picture and starts over before it leaves the frame: at width
        // 320 it reaches 304 and then returns to 0. The lower limit of 1 prevents a division by
        // zero on narrow clips.
        const int bar = desc.movingBar ? (i * 8) % std::max(desc.width - 8, 1) : -1;
        const uint32_t colour = desc.colours[static_cast<size_t>(i / desc.fps)];
        if (desc.raw)
            FillRaw(*picture, colour);
        else
            FillColour(*picture, colour, bar, desc.grain ? i : -1);
        picture->pts = i;
        muxer.Encode(video, picture);
    }
    av_frame_free(&picture);
    muxer.Encode(video, nullptr);
    if (sound) {
        // Sends the sound that remains after the last picture; the final frame may run past the
        // samples and is filled with silence.
        for (; audioAt < audioTotal; audioAt += audioSize)
            EncodeAudio(muxer, audio, samples, audioAt, audioSize, audioAt);
        muxer.Encode(audio, nullptr);
    }
    return muxer.Finish();
}

// Compares the three colour bytes one by one and ignores the top byte. 0x122030 is near 0x102030
// with a tolerance of 2, but not of 1.
bool NearColour(uint32_t rgb, uint32_t expected, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((rgb >> shift) & 255), b = static_cast<int>((expected >> shift) & 255);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

}  // namespace kavo::test
