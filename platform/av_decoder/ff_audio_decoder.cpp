#include "platform/av_decoder/ff_audio_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <limits>

namespace kavo::av {

namespace {

// Rates outside this range are no sound of a project; the bound keeps one frame's resampled size sane.
constexpr int kMinInputRate = 4000;
constexpr int kMaxInputRate = 384000;
constexpr int kMaxChannels = 64;
// One decoded frame resamples to at most this many frames (about six minutes); larger ones are skipped.
constexpr int kMaxFrameOutput = 1 << 24;

uint64_t ChannelMask(const AVChannelLayout& layout) {
    return layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
}

}  // namespace

TFfAudioDecoder::TFfAudioDecoder(std::shared_ptr<IAvSource> source)
    : stream_(std::move(source), TStreamKind::Audio) {}

TFfAudioDecoder::~TFfAudioDecoder() = default;

size_t TFfAudioDecoder::Read(int16_t* out, size_t frames) {
    size_t done = 0;
    while (done < frames) {
        if (silence_ > 0) {
            const size_t n =
                static_cast<size_t>(std::min<int64_t>(silence_, static_cast<int64_t>(frames - done)));
            std::memset(out + done * 2, 0, n * 4);
            silence_ -= static_cast<int64_t>(n);
            done += n;
            next_frame_ += static_cast<int64_t>(n);
            continue;
        }
        const size_t waiting = (pending_.size() - pending_read_) / 2;
        if (waiting > 0) {
            const size_t n = std::min(waiting, frames - done);
            std::copy_n(pending_.data() + pending_read_, n * 2, out + done * 2);
            pending_read_ += n * 2;
            done += n;
            next_frame_ += static_cast<int64_t>(n);
            if (pending_read_ == pending_.size()) {
                pending_.clear();
                pending_read_ = 0;
            }
            continue;
        }
        if (!DecodeMore()) break;
    }
    return done;
}

bool TFfAudioDecoder::DecodeMore() {
    while (stream_.Next())
        if (ConvertFrame()) return true;
    // At the end of the stream the resampler gives up the sound it still holds back.
    return Drain();
}

bool TFfAudioDecoder::Drain() {
    if (!resampler_) return false;
    const size_t before = pending_.size();
    Resample(nullptr, 0);
    // N frames at rate R make N × 44,100 ÷ R to the nearest. A sound shorter than the resampler's filter
    // stays inside it even when drained: silence pushes the rest out.
    const int64_t expected = av_rescale_rnd(fed_, kRate, resampler_rate_, AV_ROUND_NEAR_INF);
    for (int round = 0; round < 4 && made_ < expected; ++round) {
        const int count = static_cast<int>(swr_get_delay(resampler_.get(), resampler_rate_)) + 64;
        const auto format = static_cast<AVSampleFormat>(resampler_format_);
        const int size = av_samples_get_buffer_size(nullptr, resampler_channels_, count, format, 1);
        if (size <= 0) break;
        silence_input_.assign(static_cast<size_t>(size), 0);
        uint8_t* planes[kMaxChannels] = {};
        if (av_samples_fill_arrays(planes, nullptr, silence_input_.data(), resampler_channels_, count, format,
                                   1) < 0)
            break;
        av_samples_set_silence(planes, 0, count, resampler_channels_, format);
        Resample(const_cast<const uint8_t**>(planes), count);
    }
    // And what the filter gives beyond the sound is not part of it.
    if (made_ > expected) {
        const auto surplus = static_cast<size_t>(
            std::min<int64_t>(made_ - expected, static_cast<int64_t>((pending_.size() - before) / 2)));
        pending_.resize(pending_.size() - surplus * 2);
    }
    resampler_.reset();
    return pending_.size() > before;
}

size_t TFfAudioDecoder::Resample(const uint8_t** input, int samples) {
    const int room = swr_get_out_samples(resampler_.get(), samples);
    if (room <= 0 || room > kMaxFrameOutput) return 0;
    const size_t at = pending_.size();
    pending_.resize(at + static_cast<size_t>(room) * 2);
    auto* target = reinterpret_cast<uint8_t*>(pending_.data() + at);
    const int got = swr_convert(resampler_.get(), &target, room, input, samples);
    size_t kept = got > 0 ? static_cast<size_t>(got) : 0;
    made_ += static_cast<int64_t>(kept);
    // What lies before the position is dropped.
    const size_t dropped = static_cast<size_t>(std::min<int64_t>(drop_, static_cast<int64_t>(kept)));
    drop_ -= static_cast<int64_t>(dropped);
    pending_.erase(pending_.begin() + static_cast<ptrdiff_t>(at),
                   pending_.begin() + static_cast<ptrdiff_t>(at + dropped * 2));
    kept -= dropped;
    pending_.resize(at + kept * 2);
    return kept;
}

bool TFfAudioDecoder::MakeResampler(const AVFrame& frame) {
    const int channels = frame.ch_layout.nb_channels;
    const uint64_t mask = ChannelMask(frame.ch_layout);
    if (resampler_ && resampler_rate_ == frame.sample_rate && resampler_format_ == frame.format &&
        resampler_channels_ == channels && resampler_mask_ == mask)
        return true;
    // The sound the old one holds back comes before the new frame's.
    Drain();
    AVChannelLayout in{};
    if (mask != 0)
        av_channel_layout_from_mask(&in, mask);
    else
        av_channel_layout_default(&in, channels);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* made = nullptr;
    const int allocated =
        swr_alloc_set_opts2(&made, &stereo, AV_SAMPLE_FMT_S16, kRate, &in,
                            static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    TResampler resampler(made);
    if (allocated < 0 || !resampler) return false;
    // A mono sound is heard at its full level on both sides, not shared out between them.
    const double both[2] = {1.0, 1.0};
    if (channels == 1 && swr_set_matrix(resampler.get(), both, 1) < 0) return false;
    if (swr_init(resampler.get()) < 0) return false;
    resampler_ = std::move(resampler);
    fed_ = made_ = 0;
    resampler_rate_ = frame.sample_rate;
    resampler_format_ = frame.format;
    resampler_channels_ = channels;
    resampler_mask_ = mask;
    return true;
}

bool TFfAudioDecoder::ConvertFrame() {
    const AVFrame& frame = stream_.Frame();
    if (frame.sample_rate < kMinInputRate || frame.sample_rate > kMaxInputRate || frame.nb_samples <= 0 ||
        frame.ch_layout.nb_channels <= 0 || frame.ch_layout.nb_channels > kMaxChannels)
        return false;
    if (sync_) {
        // The first sound after the start or a seek is placed by its timestamp: what lies before the
        // position is dropped, a gap before the sound is silence.
        sync_ = false;
        const int64_t us = stream_.Input().ToUs(frame.best_effort_timestamp);
        if (us != std::numeric_limits<int64_t>::min()) {
            const int64_t at = av_rescale(us, kRate, 1'000'000);
            if (at > next_frame_)
                silence_ = std::min<int64_t>(at - next_frame_, std::numeric_limits<int32_t>::max());
            else
                drop_ = next_frame_ - at;
        }
    }
    // A resampler that cannot be made skips the frame; the old one's last sound stays.
    if (MakeResampler(frame)) {
        fed_ += frame.nb_samples;
        Resample(const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
    }
    return !pending_.empty() || silence_ > 0;
}

bool TFfAudioDecoder::Seek(int64_t ms) {
    ms = std::max<int64_t>(ms, 0);
    pending_.clear();
    pending_read_ = 0;
    silence_ = 0;
    drop_ = 0;
    next_frame_ = av_rescale(ms, kRate, 1000);
    sync_ = true;
    // Sound the resampler holds back belongs to the old position.
    resampler_.reset();
    return stream_.Seek(ms);
}

}  // namespace kavo::av
