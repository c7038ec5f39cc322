/*
 * Plays a sound through a shared mixer: the file is opened, wrapped in a decoder and registered as
 * a mixer source, to which most controls are then forwarded. The mixer counts bytes of decoded PCM
 * and callers count milliseconds, so positions are converted through the decoded format's byte
 * rate. The item owns the file stream and the decoder, the mixer owns the source.
 */
#include "media/ogg_wave_item.h"

#include <algorithm>
#include <cmath>

#include "files/error.h"
#include "media/media_files.h"
#include "media/media_managers.h"
#include "media/wav_out.h"

namespace kavo {
namespace {

std::unique_ptr<TOggStream> OpenDecoder(TStream& source, std::string_view fileName) {
    try {
        return std::make_unique<TOggStream>(source, IsOggName(fileName));
    } catch (const EKavoError&) {
        // Caught only to report the file name; the same exception then goes on to the caller.
        ReportUndecodableSound(fileName);
        throw;
    }
}

}  // namespace

// stream_ is declared before decoder_, so it is opened first and destroyed last, as the decoder
// reads from it.
TOggWaveItem::TOggWaveItem(TMediaManager& manager, TWavOut& mixer, std::string_view fileName)
    : TCustomOggItem(manager),
      mixer_(mixer),
      stream_(OpenSoundSource(fileName)),
      decoder_(OpenDecoder(*stream_, fileName)) {
    source_ = &mixer_.AddStream(decoder_->Format(), *decoder_);
}

TOggWaveItem::~TOggWaveItem() {
    // The mixer stops reading the decoder before it goes.
    mixer_.RemoveBuffer(source_);
}

double TOggWaveItem::BytesPerSecond() const {
    const KavoWaveFormat& format = decoder_->Format();
    // 16 bits, 2 channels and 44100 Hz give 176400 bytes a second, so 88200 bytes are 500 ms.
    return static_cast<double>(format.bits_per_sample) * format.channels * format.samples_per_sec / 8.0;
}

int32_t TOggWaveItem::MsOf(int64_t bytes) const {
    const double rate = BytesPerSecond();
    if (rate <= 0) return 0;
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(bytes) / rate * 1000));
}

int64_t TOggWaveItem::BytesOf(int32_t ms) const {
    // The result may fall inside a frame: 2 ms at 176400 bytes a second is 352.8, rounded to 353.
    // The source cuts that down to 352, a whole 4-byte frame.
    return static_cast<int64_t>(std::nearbyint(ms * BytesPerSecond() / 1000));
}

bool TOggWaveItem::GetAutoRepeat() {
    return source_->Loop();
}

void TOggWaveItem::SetAutoRepeat(bool value) {
    // The mixer reads the loop flag under this lock while it fills a block.
    std::lock_guard lock(mixer_.Lock());
    source_->SetLoop(value);
}

int32_t TOggWaveItem::GetRepeatPosition() {
    return MsOf(source_->LoopStart());
}

void TOggWaveItem::SetRepeatPosition(int32_t ms) {
    source_->SetLoopStart(BytesOf(ms));
}

void TOggWaveItem::SetVolume(int32_t volume) {
    volume_ = volume;
    // Maps -5000..0 to 0..256, so -2500 becomes 128. volume_ keeps the value as it was given.
    source_->SetVolume((std::max(volume, -5000) + 5000) * 256 / 5000);
}

int32_t TOggWaveItem::GetPosition() {
    return MsOf(source_->GetPosition());
}

void TOggWaveItem::SetPosition(int32_t ms) {
    source_->SetPosition(BytesOf(ms));
}

int32_t TOggWaveItem::GetLength() {
    return decoder_->GetLength();
}

bool TOggWaveItem::IsEnd() {
    const bool finished = source_->IsFinished();
    // Asking has a side effect: a looping source is started again here. IsFinished is also true
    // for a closed mixer or a format it cannot convert, where Play would not help, hence the two
    // extra checks.
    if (source_->Loop() && finished && source_->CanPlay() && mixer_.IsOpen()) {
        source_->Play();
        return false;
    }
    return finished;
}

bool TOggWaveItem::IsPlaying() {
    return source_->Playing() && !source_->Paused() && !source_->IsFinished();
}

void TOggWaveItem::Play() {
    if (!Manager().Enabled()) {
        SetPlayOnResume(true);
        return;
    }
    source_->Play();
    paused_ = false;
}

void TOggWaveItem::Pause() {
    source_->Pause();
    paused_ = true;
}

}  // namespace kavo
