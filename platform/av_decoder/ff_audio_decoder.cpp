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

// Every rate the WAV reader plays; above it no sound of a project lies.
constexpr int kMaxInputRate = 1'000'000;
constexpr int kMaxChannels = 64;
// A frame of a sound at a very low rate (a second of output for each of its samples at 1 Hz) goes into
// the resampler in slices that make about this many frames.
constexpr int kSliceOutput = 1 << 16;
// Input samples that go through the resampler before a position, beyond what it holds: its filter
// reaches half its length (16 at its size of 32) to either side.
constexpr int kResamplerLead = 32;
// One step takes at most this many frames out of the resampler; what more it could give (it holds tens
// of seconds at 1 Hz) comes in the next steps.
constexpr int kMaxStepOutput = 2 * kSliceOutput;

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
    for (;;) {
        // What is left of the frame at hand comes first.
        while (FeedSlice())
            if (!pending_.empty() || silence_ > 0) return true;
        if (!stream_.Next()) break;
        if (StartFrame()) return true;
    }
    // At the end of the stream the resampler gives up the sound it still holds back.
    return Drain();
}

int TFfAudioDecoder::SliceSamples() const {
    return static_cast<int>(std::max<int64_t>(1, int64_t{kSliceOutput} * resampler_rate_ / kRate));
}

void TFfAudioDecoder::PassOverDropped() {
    if (drop_ <= 0) return;
    const int64_t lead = swr_get_delay(resampler_.get(), resampler_rate_) + kResamplerLead;
    const int64_t over =
        std::min<int64_t>(av_rescale(drop_, resampler_rate_, kRate) - lead, frame_samples_ - frame_fed_);
    if (over <= 0) return;
    // The sound they would have made, to the nearest frame counted from the first passed over.
    const int64_t before = av_rescale_rnd(passed_, kRate, resampler_rate_, AV_ROUND_NEAR_INF);
    passed_ += over;
    drop_ = std::max<int64_t>(
        0, drop_ - (av_rescale_rnd(passed_, kRate, resampler_rate_, AV_ROUND_NEAR_INF) - before));
    frame_fed_ += static_cast<int>(over);
}

bool TFfAudioDecoder::FeedSlice() {
    if (frame_fed_ >= frame_samples_ || !resampler_) return false;
    PassOverDropped();
    if (frame_fed_ >= frame_samples_) return true;
    const AVFrame& frame = stream_.Frame();
    const int count = std::min(frame_samples_ - frame_fed_, SliceSamples());
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const auto offset =
        static_cast<size_t>(frame_fed_) * static_cast<size_t>(av_get_bytes_per_sample(format));
    const uint8_t* planes[kMaxChannels] = {};
    if (av_sample_fmt_is_planar(format)) {
        for (int c = 0; c < resampler_channels_; ++c)
            planes[c] = frame.extended_data[c] + offset;
    } else {
        planes[0] = frame.extended_data[0] + offset * static_cast<size_t>(resampler_channels_);
    }
    fed_ += count;
    frame_fed_ += count;
    Resample(planes, count);
    return true;
}

bool TFfAudioDecoder::Drain() {
    if (!resampler_) return false;
    const size_t before = pending_.size();
    Resample(nullptr, 0);
    // N frames at rate R make N × 44,100 ÷ R to the nearest. A sound shorter than the resampler's filter
    // stays inside it even when drained: silence pushes the rest out.
    const int64_t expected = av_rescale_rnd(fed_, kRate, resampler_rate_, AV_ROUND_NEAR_INF);
    // A few times its delay at most, a slice at a time.
    const int64_t push = 4 * (swr_get_delay(resampler_.get(), resampler_rate_) + 64);
    const int slice = static_cast<int>(std::min<int64_t>(push, SliceSamples()));
    const auto format = static_cast<AVSampleFormat>(resampler_format_);
    const int size = av_samples_get_buffer_size(nullptr, resampler_channels_, slice, format, 1);
    uint8_t* planes[kMaxChannels] = {};
    if (size > 0) {
        silence_input_.assign(static_cast<size_t>(size), 0);
        if (av_samples_fill_arrays(planes, nullptr, silence_input_.data(), resampler_channels_, slice, format,
                                   1) >= 0) {
            av_samples_set_silence(planes, 0, slice, resampler_channels_, format);
            for (int64_t pushed = 0; pushed < push && made_ < expected; pushed += slice)
                Resample(const_cast<const uint8_t**>(planes), slice);
        }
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
    const int room = std::min(swr_get_out_samples(resampler_.get(), samples), kMaxStepOutput);
    if (room <= 0) return 0;
    if (made_room_.size() < static_cast<size_t>(room) * 2) made_room_.resize(static_cast<size_t>(room) * 2);
    auto* target = reinterpret_cast<uint8_t*>(made_room_.data());
    const int got = swr_convert(resampler_.get(), &target, room, input, samples);
    const size_t kept = got > 0 ? static_cast<size_t>(got) : 0;
    made_ += static_cast<int64_t>(kept);
    // What lies before the position is dropped.
    const size_t dropped = static_cast<size_t>(std::min<int64_t>(drop_, static_cast<int64_t>(kept)));
    drop_ -= static_cast<int64_t>(dropped);
    pending_.insert(pending_.end(), made_room_.begin() + static_cast<ptrdiff_t>(dropped * 2),
                    made_room_.begin() + static_cast<ptrdiff_t>(kept * 2));
    return kept - dropped;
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
    fed_ = made_ = passed_ = 0;
    resampler_rate_ = frame.sample_rate;
    resampler_format_ = frame.format;
    resampler_channels_ = channels;
    resampler_mask_ = mask;
    return true;
}

bool TFfAudioDecoder::StartFrame() {
    frame_fed_ = frame_samples_ = 0;
    const AVFrame& frame = stream_.Frame();
    if (frame.sample_rate <= 0 || frame.sample_rate > kMaxInputRate || frame.nb_samples <= 0 ||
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
    if (MakeResampler(frame)) frame_samples_ = frame.nb_samples;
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
    // Sound the resampler holds back, and the rest of the frame at hand, belong to the old position.
    resampler_.reset();
    frame_fed_ = frame_samples_ = 0;
    return stream_.Seek(ms);
}

}  // namespace kavo::av
