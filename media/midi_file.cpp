/*
 * Turns the bytes of a standard MIDI file into one list of events in time order, with notes per
 * track and channel, time signatures and a grid of beats. Loading reads each track twice: the
 * first walk counts events and notes and collects names and signatures, the second starts again
 * from saved cursors, stores the event bytes and merges the tracks by tick. Times in milliseconds
 * arise during the merge and are then carried over to the grid and the signatures. The events
 * point into one byte store, which therefore must not reallocate once the merge has begun.
 */
#include "media/midi_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kavo {

namespace {

constexpr uint8_t kGsReset[11] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};

// Converting a double beyond the int32_t range is undefined, so longer times stay at 2147483647
// ms, about 24.8 days.
int32_t SaturatedTime(double ms) {
    return ms >= std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                      : static_cast<int32_t>(ms);
}

// MidiTypeOf for a channel message: its status (0x80 .. 0xEF) and its second data byte (0 when it has
// one data byte).
TMidiType ChannelTypeOf(uint8_t status, uint8_t data2) {
    // Indexed by the status's high four bits less 8: 0x90 gives 9 - 8 = 1, mtNoteOn. A status of
    // 0xF0 or more would index past the table.
    static constexpr TMidiType kTypes[7] = {mtNoteOff, mtNoteOn,  mtKeyPressure,    mtControl,
                                            mtProgram, mtChannelPressure, mtPitchBend};
    const TMidiType type = kTypes[(status >> 4) - 8];
    // MIDI lets a note-on with velocity 0 stand for a note-off.
    return type == mtNoteOn && data2 == 0 ? mtNoteOff : type;
}

}  // namespace

// Expects the bytes as ReadEvent stores them, without delta time and without the length of a meta
// event, so a meta event's number is at index 1 and its data starts at 2.
TMidiType MidiTypeOf(std::span<const uint8_t> bytes) {
    // Tested first, because the branch for statuses from 0xF0 up would return mtOther for this
    // message.
    if (bytes.size() == sizeof kGsReset && std::memcmp(bytes.data(), kGsReset, sizeof kGsReset) == 0)
        return mtGsReset;
    if (bytes.empty()) return mtOther;
    const uint8_t status = bytes[0];
    if (status >= 0xF0) {
        if (bytes.size() < 2) return mtOther;
        const uint8_t meta = bytes[1];
        // Maps by offset, so the enum must keep eight consecutive values starting at
        // mtSequenceNumber.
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
        // A message cut off before its velocity counts as a note-off.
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

// Microseconds per quarter note, or -1 for any other event or one with too little data. The bytes
// 07 A1 20 give 0x07A120 = 500000, which is 120 quarters a minute.
int32_t TMidiMsgEvent::GetTempo() const {
    if (size_ < 5 || data_[0] != 0xFF || data_[1] != 0x51) return -1;
    return data_[2] << 16 | data_[3] << 8 | data_[4];
}

// Reads everything after the first two bytes as one big-endian number: 0 when nothing follows, the
// last four bytes when there are more. For a channel message with two data bytes it is the second
// one.
uint32_t TMidiMsgEvent::GetValue() const {
    uint32_t value = 0;
    for (uint32_t i = 2; i < size_; ++i)
        value = value << 8 | data_[i];
    return value;
}

// The bytes are passed on as they stand in the file, without any conversion of their encoding;
// zero bytes are kept as well.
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
        // Each byte adds seven bits, and a clear top bit ends the number: 81 48 gives 1 * 128 + 72
        // = 200. On failure the bytes already read stay consumed.
        value = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b;
            if (!Byte(b)) return false;
            value = value << 7 | (b & 0x7F);
            if ((b & 0x80) == 0) return true;
        }
        return false;
    }
    // Steps over the four bytes even when they do not match, so the next read starts after them.
    bool Tag(const char (&tag)[5]) {
        if (Remaining() < 4) return false;
        const bool same = std::memcmp(bytes_.data() + pos_, tag, 4) == 0;
        pos_ += 4;
        return same;
    }
    // An empty result means either a count of 0 or too few bytes left; the caller tells them apart
    // by comparing the size with the count.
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

// A track's reading: where its next event starts, its tick, its running status and the read number of its
// next event; while merging, the event read ahead.
struct TMidiV::TCursor {
    // Copies the reader, so a cursor moves on its own and a copy taken earlier can read the same
    // track again.
    TCursor(const TReader& in, int32_t index, uint8_t status, uint32_t readNumber)
        : in(in), index(index), status(status), readNumber(readNumber) {}
    TReader in;
    int32_t index = 0;
    uint8_t status = 0;
    bool ended = false;
    int64_t tick = 0;
    uint32_t readNumber = 0;
    // Note-ons per channel, counted in the first walk so that the note lists can be reserved at
    // full size.
    std::array<uint32_t, 16> noteOns{};
    TMidiMsgEvent next;
};

void TMidiV::Clear() {
    format_ = 0;
    trackCount_ = 0;
    division_ = 0;
    // 1 rather than 0, because positions are divided by it.
    divisor48_ = 1;
    smpteMsPerTick_ = 0;
    endTick_ = 0;
    songLength_ = 0;
    bytes_.clear();
    events_.clear();
    tracks_.clear();
    rhythms_.clear();
    vibrants_.clear();
    // Comes last, when the events and the bytes they point into are both gone.
    EventsChanged();
}

void TMidiV::LoadFromStream(TMemoryStream& stream) {
    // Clamping keeps the span inside the buffer when the position lies outside the stream. Reading
    // runs to the stream's end and leaves its position alone.
    const int64_t position = std::clamp<int64_t>(stream.GetPosition(), 0, stream.GetSize());
    LoadFromBytes(std::span<const uint8_t>(stream.Bytes().data() + position,
                                           static_cast<size_t>(stream.GetSize() - position)));
}

void TMidiV::LoadFromBytes(std::span<const uint8_t> bytes) {
    Clear();
    // Entry 0 is the signature in force until the first one in the file; BuildGrid relies on it
    // being there.
    rhythms_.push_back(TRhythm{});
    TReader in(bytes);
    ReadHeader(in);
    // Zero means the header could not be read or gives no usable division. Clear has already
    // reported the change, so the song simply stays empty.
    if (division_ == 0) return;
    rhythms_.front().ticksPerBeat = division_;
    size_t eventCount = 0;
    std::vector<TCursor> cursors = FindTracks(in, eventCount);
    // An event never stores more bytes than it takes in the file (its delta is never stored), so the store
    // never grows and the events may point into it.
    bytes_.reserve(bytes.size());
    events_.reserve(eventCount);
    MergeTracks(cursors);
    // Needs endTick_ and the signatures from FindTracks; the step after it also needs the event
    // times from MergeTracks.
    BuildGrid(bytes.size());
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
    // With the top bit set, 0xE728 holds -25 and 40: 25 frames of 40 ticks make 1000 ticks a
    // second, or 1 ms a tick, whatever the tempo.
    if (division & 0x8000) {
        // Time code: frames a second (stored negative) times ticks a frame.
        const int frames = -static_cast<int8_t>(division >> 8);
        const int perFrame = static_cast<int>(division & 0xFF);
        // Leaves division_ at 0, which makes LoadFromBytes stop.
        if (frames <= 0 || perFrame == 0) return;
        division_ = frames * perFrame;
        smpteMsPerTick_ = static_cast<float>(1000.0 / division_);
    } else {
        division_ = static_cast<int32_t>(division);
    }
    // Ticks per position unit of notes and grid, nominally 48 to a quarter. A division of 480
    // gives 10, so tick 960 is position 96; 24 would give 0 and is raised to 1. The division
    // truncates: 120 gives 2, hence 60 units to a quarter.
    divisor48_ = std::max(1, division_ / 48);
}

// The first walk over the tracks. It returns a cursor at the start of each track that has events,
// and in eventCount their total.
std::vector<TMidiV::TCursor> TMidiV::FindTracks(TReader& in, size_t& eventCount) {
    std::vector<TCursor> cursors;
    std::vector<uint8_t> scratch;
    TMidiMsgEvent event;
    // The running status carries over from one track to the next.
    uint8_t status = 0;
    uint32_t readNumber = 0;
    // Each chunk needs at least its tag and length.
    for (int32_t index = 0; index < trackCount_ && in.Remaining() >= 8; ++index) {
        // Made even for a chunk that is then skipped, so that a cursor's index always finds its
        // own entry in tracks_.
        TTrack& track = tracks_.emplace_back();
        uint32_t length;
        // The next track is read from wherever this one stopped.
        if (!in.Tag("MTrk") || !in.Int(4, length) || length == 0) continue;
        // Saved before the walk, so the second reading begins with the same running status and
        // read number and numbers its events the same way.
        const TCursor start(in, index, status, readNumber);
        TCursor walk = start;
        while (NextEvent<false>(walk, event, scratch)) {
        }
        in = walk.in;
        status = walk.status;
        readNumber = walk.readNumber;
        endTick_ = std::max(endTick_, walk.tick);
        for (size_t channel = 0; channel < 16; ++channel)
            track.channels[channel].notes.reserve(walk.noteOns[channel]);
        // A track without events gets no cursor and takes no part in the merge.
        if (readNumber > start.readNumber) cursors.push_back(start);
    }
    eventCount = readNumber;
    return cursors;
}

// Reads the cursor's next event and stamps it with tick, track and read number. The end-of-track
// event is itself returned, and the call after it gives false. Failed reads end the track for
// good.
template <bool kKeep>
bool TMidiV::NextEvent(TCursor& cursor, TMidiMsgEvent& event, std::vector<uint8_t>& store) {
    while (!cursor.ended) {
        uint32_t delta;
        if (!cursor.in.Quantity(delta)) break;
        // Added before the event is read, so the delta in front of a skipped data byte still moves
        // the track on.
        cursor.tick += delta;
        event = TMidiMsgEvent{};
        if (!ReadEvent<kKeep>(cursor, event, store)) break;
        if (event.size_ == 0) continue;  // a data byte before any status
        event.tick = cursor.tick;
        event.delta = static_cast<int32_t>(delta);
        event.track = cursor.index;
        event.readNumber = cursor.readNumber++;
        cursor.ended = event.type == mtEndOfTrack;
        return true;
    }
    cursor.ended = true;
    return false;
}

// With kKeep the bytes are appended to store for good and the notes are recorded; without it store
// is scratch space and only counts, names and signatures are taken. Returns false when the data
// runs out, and true with size_ 0 for a data byte that has no status to belong to.
template <bool kKeep>
bool TMidiV::ReadEvent(TCursor& cursor, TMidiMsgEvent& event, std::vector<uint8_t>& store) {
    TReader& in = cursor.in;
    uint8_t status;
    if (!in.Byte(status)) return false;
    uint8_t first = 0;
    bool haveFirst = false;
    // Running status: after 90 3C 40, an event 3E 40 is another note-on. The byte just read is
    // then data and must be handed out again.
    if (status < 0x80) {
        if (cursor.status == 0) return true;
        first = status;
        haveFirst = true;
        status = cursor.status;
    }
    cursor.status = status;
    auto next = [&](uint8_t& value) {
        if (haveFirst) {
            haveFirst = false;
            value = first;
            return true;
        }
        return in.Byte(value);
    };
    if (status < 0xF0) {
        // 0xC0 and 0xD0, program change and channel pressure, are the channel messages with a
        // single data byte.
        const int count = (status & 0xE0) == 0xC0 ? 1 : 2;
        uint8_t bytes[3] = {status, 0, 0};
        for (int i = 1; i <= count; ++i)
            if (!next(bytes[i])) return false;
        event.kind = TMidiKind::Channel;
        event.size_ = static_cast<uint32_t>(count + 1);
        event.type = ChannelTypeOf(status, bytes[2]);
        const int channel = status & 0x0F;
        if constexpr (kKeep) {
            if (store.capacity() - store.size() < event.size_) return false;  // see LoadFromBytes
            // Taken before the insert, pointing to where the bytes will land; this holds because
            // the check above rules out a reallocation.
            event.data_ = store.data() + store.size();
            store.insert(store.end(), bytes, bytes + event.size_);
            if (event.type == mtNoteOn)
                NoteOn(tracks_[cursor.index], channel, bytes[1], bytes[2], cursor.tick);
            else if (event.type == mtNoteOff)
                NoteOff(tracks_[cursor.index], channel, bytes[1], cursor.tick);
        } else if (event.type == mtNoteOn) {
            ++cursor.noteOns[channel];
        }
        return true;
    }
    uint8_t meta = 0;
    if (status == 0xFF) {
        if (!next(meta)) return false;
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
    // A meta event keeps its status and number in front of the data, a SysEx its status alone. The
    // length is dropped, and GetTempo, GetValue and GetText count on that layout.
    const size_t head = event.kind == TMidiKind::Meta ? 2 : 1;
    if constexpr (kKeep) {
        if (store.capacity() - store.size() < head + length) return false;  // see LoadFromBytes
    } else {
        store.clear();
    }
    const size_t offset = store.size();
    store.push_back(status);
    if (head == 2) store.push_back(meta);
    store.insert(store.end(), data.begin(), data.end());
    event.size_ = static_cast<uint32_t>(head + length);
    const std::span<const uint8_t> stored(store.data() + offset, event.size_);
    event.type = MidiTypeOf(stored);
    if constexpr (kKeep) {
        event.data_ = stored.data();
    } else if (event.type == mtTrackName) {
        tracks_[cursor.index].name.assign(reinterpret_cast<const char*>(stored.data()) + 2,
                                          stored.size() - 2);
    } else if (event.type == mtTimeSignature && stored.size() >= 6) {
        // Collected in the first walk alone, or each signature would be listed twice. For 6/8 the
        // data starts 06 03: the denominator is 1 << 3 = 8, and at a division of 480 a beat lasts
        // 480 * 4 / 8 = 240 ticks. The limit of 31 keeps the shift within 32 bits.
        TRhythm rhythm;
        rhythm.tick = cursor.tick;
        rhythm.numerator = stored[2];
        rhythm.denominator = uint32_t{1} << std::min<int>(stored[3], 31);
        rhythm.ticksPerBeat = int64_t{division_} * 4 / rhythm.denominator;
        rhythms_.push_back(rhythm);
    }
    return true;
}

// The note starts with end 0 and gets its real end from NoteOff, which finds it through latest.
// The key table is made at a channel's first note, so silent channels carry none.
void TMidiV::NoteOn(TTrack& track, int channel, uint8_t key, uint8_t velocity, int64_t tick) {
    TChannel& ch = track.channels[channel];
    if (!ch.keys) ch.keys = std::make_unique<TChannel::TKeys>();
    ch.keys->latest[key] = static_cast<int32_t>(ch.notes.size());
    ch.keys->held[key] = 1;
    ch.notes.push_back(TNote{velocity, key, tick / divisor48_, 0});
}

// Ends the note most recently started on this key. A note-off on a channel that has had no note
// yet is ignored.
void TMidiV::NoteOff(TTrack& track, int channel, uint8_t key, int64_t tick) {
    TChannel& ch = track.channels[channel];
    if (!ch.keys) return;
    if (ch.keys->latest[key] >= 0) ch.notes[ch.keys->latest[key]].end = tick / divisor48_;
    ch.keys->held[key] = 0;
}

void TMidiV::MergeTracks(std::vector<TCursor>& cursors) {
    // A heap of the tracks by their next event: the earliest tick first, at equal ticks the earlier track
    // (the lower read number); a track's own events keep their order, one read ahead at a time.
    std::vector<TCursor*> heap;
    // The heap holds pointers into cursors, so that vector must not change size during the merge.
    for (TCursor& cursor : cursors)
        if (NextEvent<true>(cursor, cursor.next, bytes_)) heap.push_back(&cursor);
    // The standard heap keeps its greatest element in front, so ordering by "later" puts the
    // earliest event there.
    const auto later = [](const TCursor* a, const TCursor* b) {
        return a->next.tick != b->next.tick ? a->next.tick > b->next.tick : a->index > b->index;
    };
    std::make_heap(heap.begin(), heap.end(), later);
    // The times, each interval at the tempo before it.
    const auto paceOf = [this](int32_t tempo) {
        // At tempo 500000 and division 480 a tick lasts 500000 / 480 / 1000 = about 1.0417 ms. A
        // time-code file has a fixed pace and ignores the tempo.
        return static_cast<float>(smpteMsPerTick_ != 0 ? smpteMsPerTick_ : 1.0 / division_ * tempo / 1000.0);
    };
    double time = 0;
    int64_t previous = 0;
    float msPerTick = paceOf(kDefaultTempo);
    while (!heap.empty()) {
        TCursor* first = heap.front();
        TMidiMsgEvent& event = events_.emplace_back(first->next);
        // Each interval is rounded to whole milliseconds before it is added: 100 ticks at 1.0417
        // ms add 104. Events on the same tick add 0 and share one time.
        time += std::nearbyint(static_cast<double>(event.tick - previous) * msPerTick);
        event.time = SaturatedTime(time);
        // A tempo of 0 would send the rest of the song in one burst.
        if (event.type == mtTempo)
            if (const int32_t t = event.GetTempo(); t > 0) msPerTick = paceOf(t);
        previous = event.tick;
        // Overwrites first->next, so the event has to be copied into events_ before this.
        if (!NextEvent<true>(*first, first->next, bytes_)) {
            std::pop_heap(heap.begin(), heap.end(), later);
            heap.pop_back();
            continue;
        }
        // The track read on sinks below every track now ahead of it.
        size_t at = 0;
        // Children sit at 2 * at + 1 and 2 * at + 2, the layout of the standard heap functions.
        // The earlier child moves up until neither is ahead of the track, which replaces a pop and
        // a push with one pass.
        for (;;) {
            size_t child = 2 * at + 1;
            if (child >= heap.size()) break;
            if (child + 1 < heap.size() && later(heap[child], heap[child + 1])) ++child;
            if (!later(first, heap[child])) break;
            heap[at] = heap[child];
            at = child;
        }
        heap[at] = first;
    }
    songLength_ = events_.empty() ? 0 : events_.back().time;
}

void TMidiV::BuildGrid(size_t fileSize) {
    // One delta can span 268435455 ticks, so a tiny file could otherwise demand an enormous grid.
    const size_t limit = std::min(kMaxBeats, fileSize * kBeatsPerByte);
    // Walked twice: once to count the beats, once to write them where they go.
    auto walk = [&](auto&& visit) {
        int64_t position = 0;
        int32_t beat = 0, bar = 0;
        size_t signature = 0, count = 0;
        for (; position < endTick_ && count < limit; ++count) {
            // Looks for the signature in force at this beat. One that falls inside a beat applies
            // from the next beat on: at tick 1000, with beats at 960 and 1440, it starts to count
            // at 1440.
            while (signature + 1 < rhythms_.size() && rhythms_[signature + 1].tick <= position)
                ++signature;
            const TRhythm& rhythm = rhythms_[signature];
            visit(count, TVibrant{position / divisor48_, 0, position, beat, bar});
            // Also closes the bar when a new signature has fewer beats than were already counted.
            if (++beat >= rhythm.numerator) {
                beat = 0;
                ++bar;
            }
            // At least one tick, since a very large denominator gives 0 ticks per beat and the
            // position would stand still.
            position += std::max<int64_t>(1, rhythm.ticksPerBeat);
        }
        return count;
    };
    vibrants_.resize(walk([](size_t, const TVibrant&) {}));
    walk([this](size_t index, const TVibrant& vibrant) { vibrants_[index] = vibrant; });
}

// Walks the beats and signatures alongside the events, giving each the time of the first event at
// or after its tick: a beat at 480 between events at 470 (490 ms) and 500 (521 ms) gets 521. Entry
// 0 of both lists is left as it was made.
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
