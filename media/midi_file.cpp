#include "media/midi_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kavo {

namespace {

constexpr uint8_t kGsReset[11] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};

int32_t SaturatedTime(double ms) {
    return ms >= std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                      : static_cast<int32_t>(ms);
}

}  // namespace

TMidiType MidiTypeOf(std::span<const uint8_t> bytes) {
    if (bytes.size() == sizeof kGsReset && std::memcmp(bytes.data(), kGsReset, sizeof kGsReset) == 0)
        return mtGsReset;
    if (bytes.empty()) return mtOther;
    const uint8_t status = bytes[0];
    if (status >= 0xF0) {
        if (bytes.size() < 2) return mtOther;
        const uint8_t meta = bytes[1];
        if (meta <= 0x07) return static_cast<TMidiType>(mtSequenceNumber + meta);
        switch (meta) {
            case 0x51: return mtTempo;
            case 0x2F: return mtEndOfTrack;
            case 0x52: return mtMeta52;
            case 0x58: return mtTimeSignature;
            case 0x59: return mtKeySignature;
            default: return mtOther;
        }
    }
    switch (status & 0xF0) {
        case 0x90: return bytes.size() >= 3 && bytes[2] != 0 ? mtNoteOn : mtNoteOff;
        case 0x80: return mtNoteOff;
        case 0xA0: return mtKeyPressure;
        case 0xB0: return mtControl;
        case 0xC0: return mtProgram;
        case 0xD0: return mtChannelPressure;
        case 0xE0: return mtPitchBend;
        default: return mtOther;
    }
}

int32_t TMidiMsgEvent::GetTempo() const {
    if (size_ < 5 || data_[0] != 0xFF || data_[1] != 0x51) return -1;
    return data_[2] << 16 | data_[3] << 8 | data_[4];
}

uint32_t TMidiMsgEvent::GetValue() const {
    uint32_t value = 0;
    for (uint32_t i = 2; i < size_; ++i)
        value = value << 8 | data_[i];
    return value;
}

std::string TMidiMsgEvent::GetText() const {
    return size_ > 2 ? std::string(reinterpret_cast<const char*>(data_) + 2, size_ - 2) : std::string();
}

// Big-endian reads over the file's bytes; a read past the end fails and moves nothing.
class TMidiV::TReader {
public:
    explicit TReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    size_t Remaining() const { return bytes_.size() - pos_; }
    bool Int(int count, uint32_t& value) {
        if (Remaining() < static_cast<size_t>(count)) return false;
        value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 8 | bytes_[pos_++];
        return true;
    }
    bool Byte(uint8_t& value) {
        if (pos_ >= bytes_.size()) return false;
        value = bytes_[pos_++];
        return true;
    }
    // At most four bytes of seven bits: a fifth would overflow 28 bits.
    bool Quantity(uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b;
            if (!Byte(b)) return false;
            value = value << 7 | (b & 0x7F);
            if ((b & 0x80) == 0) return true;
        }
        return false;
    }
    bool Tag(const char (&tag)[5]) {
        if (Remaining() < 4) return false;
        const bool same = std::memcmp(bytes_.data() + pos_, tag, 4) == 0;
        pos_ += 4;
        return same;
    }
    std::span<const uint8_t> Take(size_t count) {
        if (Remaining() < count) return {};
        const auto taken = bytes_.subspan(pos_, count);
        pos_ += count;
        return taken;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

void TMidiV::Clear() {
    format_ = 0;
    trackCount_ = 0;
    division_ = 0;
    divisor48_ = 1;
    smpteMsPerTick_ = 0;
    endTick_ = 0;
    songLength_ = 0;
    runningStatus_ = 0;
    readCount_ = 0;
    bytes_.clear();
    events_.clear();
    tracks_.clear();
    rhythms_.clear();
    vibrants_.clear();
    EventsChanged();
}

void TMidiV::LoadFromStream(TMemoryStream& stream) {
    const int64_t position = std::clamp<int64_t>(stream.GetPosition(), 0, stream.GetSize());
    LoadFromBytes(std::span<const uint8_t>(stream.Bytes().data() + position,
                                           static_cast<size_t>(stream.GetSize() - position)));
}

void TMidiV::LoadFromBytes(std::span<const uint8_t> bytes) {
    Clear();
    rhythms_.push_back(TRhythm{});
    TReader in(bytes);
    ReadHeader(in);
    if (division_ == 0) return;
    rhythms_.front().ticksPerBeat = division_;
    // Most events take three bytes: delta, key, velocity under running status.
    bytes_.reserve(bytes.size() + bytes.size() / 2);
    events_.reserve(bytes.size() / 3 + 16);
    std::vector<size_t> runs{0};
    // Each chunk needs at least its tag and length.
    for (int32_t index = 0; index < trackCount_ && in.Remaining() >= 8; ++index) {
        ReadTrack(in, index);
        runs.push_back(events_.size());
    }
    for (TMidiMsgEvent& event : events_)
        event.data_ = bytes_.data() + event.offset_;
    SortEvents(runs);
    BuildGrid(bytes.size());
    ComputeTimes();
    TimeGridAndRhythms();
    EventsChanged();
}

void TMidiV::ReadHeader(TReader& in) {
    uint32_t length, format, tracks, division;
    if (!in.Tag("MThd") || !in.Int(4, length) || !in.Int(2, format) || !in.Int(2, tracks) ||
        !in.Int(2, division))
        return;
    format_ = static_cast<int>(format);
    trackCount_ = static_cast<int>(tracks);
    if (division & 0x8000) {
        // Time code: frames a second (stored negative) times ticks a frame.
        const int frames = -static_cast<int8_t>(division >> 8);
        const int perFrame = static_cast<int>(division & 0xFF);
        if (frames <= 0 || perFrame == 0) return;
        division_ = frames * perFrame;
        smpteMsPerTick_ = static_cast<float>(1000.0 / division_);
    } else {
        division_ = static_cast<int32_t>(division);
    }
    divisor48_ = std::max(1, division_ / 48);
}

void TMidiV::ReadTrack(TReader& in, int32_t index) {
    TTrack& track = tracks_.emplace_back();
    uint32_t length;
    if (!in.Tag("MTrk") || !in.Int(4, length) || length == 0) return;
    int64_t tick = 0;
    ReadTrackEvents(in, index, track, tick);
    endTick_ = std::max(endTick_, tick);
}

void TMidiV::ReadTrackEvents(TReader& in, int32_t index, TTrack& track, int64_t& tick) {
    for (;;) {
        uint32_t delta;
        if (!in.Quantity(delta)) return;
        tick += delta;
        TMidiMsgEvent event;
        event.track = index;
        event.delta = static_cast<int32_t>(delta);
        event.tick = tick;
        const size_t stored = bytes_.size();
        if (!ReadEvent(in, event, track, tick)) {
            bytes_.resize(stored);
            return;
        }
        if (event.size_ == 0) continue;  // a data byte before any status
        event.readNumber = readCount_++;
        events_.push_back(event);
        if (event.type == mtEndOfTrack) return;
    }
}

bool TMidiV::ReadEvent(TReader& in, TMidiMsgEvent& event, TTrack& track, int64_t tick) {
    uint8_t status;
    if (!in.Byte(status)) return false;
    uint8_t first = 0;
    bool haveFirst = false;
    if (status < 0x80) {
        if (runningStatus_ == 0) return true;
        first = status;
        haveFirst = true;
        status = runningStatus_;
    }
    runningStatus_ = status;
    event.offset_ = bytes_.size();
    bytes_.push_back(status);
    auto next = [&](uint8_t& value) {
        if (haveFirst) {
            haveFirst = false;
            value = first;
            return true;
        }
        return in.Byte(value);
    };
    if (status < 0xF0) {
        const int count = (status & 0xE0) == 0xC0 ? 1 : 2;
        uint8_t data[2] = {0, 0};
        for (int i = 0; i < count; ++i) {
            if (!next(data[i])) return false;
            bytes_.push_back(data[i]);
        }
        event.kind = TMidiKind::Channel;
        event.size_ = static_cast<uint32_t>(count + 1);
        const int type = status & 0xF0;
        if (type == 0x90 && data[1] != 0)
            NoteOn(track, status & 0x0F, data[0], data[1], tick);
        else if (type == 0x80 || type == 0x90)
            NoteOff(track, status & 0x0F, data[0], tick);
    } else {
        if (status == 0xFF) {
            uint8_t meta;
            if (!next(meta)) return false;
            bytes_.push_back(meta);
            event.kind = TMidiKind::Meta;
        } else {
            event.kind = TMidiKind::SysEx;
        }
        uint32_t length;
        if (haveFirst) {
            // Under running status a SysEx's data byte is its length, a quantity of one byte.
            length = first;
            haveFirst = false;
        } else if (!in.Quantity(length)) {
            return false;
        }
        const auto data = in.Take(length);
        if (data.size() != length) return false;
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        event.size_ = static_cast<uint32_t>(bytes_.size() - event.offset_);
    }
    const std::span<const uint8_t> stored(bytes_.data() + event.offset_, event.size_);
    event.type = MidiTypeOf(stored);
    if (event.type == mtTrackName) {
        track.name.assign(reinterpret_cast<const char*>(stored.data()) + 2, stored.size() - 2);
    } else if (event.type == mtTimeSignature && stored.size() >= 6) {
        TRhythm rhythm;
        rhythm.tick = tick;
        rhythm.numerator = stored[2];
        rhythm.denominator = uint32_t{1} << std::min<int>(stored[3], 31);
        rhythm.ticksPerBeat = int64_t{division_} * 4 / rhythm.denominator;
        rhythms_.push_back(rhythm);
    }
    return true;
}

void TMidiV::NoteOn(TTrack& track, int channel, uint8_t key, uint8_t velocity, int64_t tick) {
    TChannel& ch = track.channels[channel];
    if (!ch.keys) ch.keys = std::make_unique<TChannel::TKeys>();
    ch.keys->latest[key] = static_cast<int32_t>(ch.notes.size());
    ch.keys->held[key] = 1;
    ch.notes.push_back(TNote{velocity, key, tick / divisor48_, 0});
}

void TMidiV::NoteOff(TTrack& track, int channel, uint8_t key, int64_t tick) {
    TChannel& ch = track.channels[channel];
    if (!ch.keys) return;
    if (ch.keys->latest[key] >= 0) ch.notes[ch.keys->latest[key]].end = tick / divisor48_;
    ch.keys->held[key] = 0;
}

void TMidiV::SortEvents(const std::vector<size_t>& runs) {
    // Each track is in tick order already: they are merged, an earlier track first at equal ticks and
    // a track's own events in their order.
    struct THead {
        int64_t tick;
        uint32_t readNumber;
        size_t next, end;
    };
    std::vector<THead> heads;
    for (size_t i = 0; i + 1 < runs.size(); ++i)
        if (runs[i] < runs[i + 1])
            heads.push_back({events_[runs[i]].tick, events_[runs[i]].readNumber, runs[i], runs[i + 1]});
    if (heads.size() < 2) return;
    const auto later = [](const THead& a, const THead& b) {
        return a.tick != b.tick ? a.tick > b.tick : a.readNumber > b.readNumber;
    };
    std::make_heap(heads.begin(), heads.end(), later);
    std::vector<TMidiMsgEvent> merged;
    merged.reserve(events_.size());
    while (!heads.empty()) {
        std::pop_heap(heads.begin(), heads.end(), later);
        THead& head = heads.back();
        // A track's run goes on while it stays ahead of every other.
        const THead& rival = heads.size() > 1 ? heads.front() : head;
        do {
            merged.push_back(events_[head.next]);
        } while (++head.next != head.end && heads.size() > 1 &&
                 !later(THead{events_[head.next].tick, events_[head.next].readNumber, 0, 0}, rival));
        if (head.next == head.end) {
            heads.pop_back();
            continue;
        }
        if (heads.size() == 1) {
            merged.insert(merged.end(), events_.begin() + static_cast<ptrdiff_t>(head.next),
                          events_.begin() + static_cast<ptrdiff_t>(head.end));
            heads.pop_back();
            continue;
        }
        head.tick = events_[head.next].tick;
        head.readNumber = events_[head.next].readNumber;
        std::push_heap(heads.begin(), heads.end(), later);
    }
    events_ = std::move(merged);
}

void TMidiV::ComputeTimes() {
    int32_t tempo = kDefaultTempo;
    double time = 0;
    int64_t previous = 0;
    float msPerTick = static_cast<float>(smpteMsPerTick_);
    for (TMidiMsgEvent& event : events_) {
        if (smpteMsPerTick_ == 0) msPerTick = static_cast<float>(1.0 / division_ * tempo / 1000.0);
        time += std::nearbyint(static_cast<double>(event.tick - previous) * msPerTick);
        event.time = SaturatedTime(time);
        // A tempo of 0 would send the rest of the song in one burst.
        if (const int32_t t = event.GetTempo(); t > 0) tempo = t;
        previous = event.tick;
    }
    songLength_ = events_.empty() ? 0 : events_.back().time;
}

void TMidiV::BuildGrid(size_t fileSize) {
    const size_t limit = std::min(kMaxBeats, fileSize * kBeatsPerByte);
    // Walked twice: once to count the beats, once to write them where they go.
    auto walk = [&](auto&& visit) {
        int64_t position = 0;
        int32_t beat = 0, bar = 0;
        size_t signature = 0, count = 0;
        for (; position < endTick_ && count < limit; ++count) {
            while (signature + 1 < rhythms_.size() && rhythms_[signature + 1].tick <= position)
                ++signature;
            const TRhythm& rhythm = rhythms_[signature];
            visit(count, TVibrant{position / divisor48_, 0, position, beat, bar});
            if (++beat >= rhythm.numerator) {
                beat = 0;
                ++bar;
            }
            position += std::max<int64_t>(1, rhythm.ticksPerBeat);
        }
        return count;
    };
    vibrants_.resize(walk([](size_t, const TVibrant&) {}));
    walk([this](size_t index, const TVibrant& vibrant) { vibrants_[index] = vibrant; });
}

void TMidiV::TimeGridAndRhythms() {
    size_t beat = 1, rhythm = 1;
    for (const TMidiMsgEvent& event : events_) {
        for (; beat < vibrants_.size() && vibrants_[beat].tick <= event.tick; ++beat)
            vibrants_[beat].time = event.time;
        for (; rhythm < rhythms_.size() && rhythms_[rhythm].tick <= event.tick; ++rhythm)
            rhythms_[rhythm].time = event.time;
    }
}

}  // namespace kavo
