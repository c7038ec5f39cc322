#pragma once
// A Standard MIDI File read into memory: every event of every track in one list in time order, each with
// its absolute tick and its millisecond time from the start of the song; per track and channel the notes;
// the time signatures; and a grid of bars and beats. The sequencer (midi_player.h) derives from it and
// plays the list by its times.
//
// Damaged files load what they hold: reading a track stops at the end of the data, at a quantity longer
// than four bytes or at a length beyond the data; tracks the data lacks are not made. The model stays
// within a fixed multiple of the file's size.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "files/stream.h"

namespace kavo {

enum class TMidiKind : uint8_t { Channel = 0, SysEx = 1, Meta = 2 };

// An event's type, decided by its stored bytes.
enum TMidiType : uint8_t {
    mtOther = 0,
    mtNoteOn = 1,
    mtNoteOff = 2,
    mtKeyPressure = 3,
    mtControl = 4,
    mtProgram = 5,
    mtChannelPressure = 6,
    mtPitchBend = 7,
    mtGsReset = 8,
    mtTempo = 9,
    mtSequenceNumber = 10,  // 10 .. 17: meta types 0x00 .. 0x07
    mtTrackName = 13,
    mtEndOfTrack = 18,
    mtMeta52 = 19,
    mtTimeSignature = 20,
    mtKeySignature = 21,
};

TMidiType MidiTypeOf(std::span<const uint8_t> bytes);

// One event. Its stored bytes: a channel message's status and data bytes (also under running status), a
// meta event as FF, type and data, a SysEx as its status byte and data; never a length.
struct TMidiMsgEvent {
    int64_t tick = 0;  // absolute, within its track
    int32_t time = 0;  // ms from the start of the song, saturated
    int32_t delta = 0;  // ticks since the previous event of its track (a quantity holds 28 bits)
    uint32_t readNumber = 0;
    int32_t track = 0;
    TMidiKind kind = TMidiKind::Channel;
    TMidiType type = mtOther;

    std::span<const uint8_t> Bytes() const { return {data_, size_}; }
    uint32_t Size() const { return size_; }
    // status | data1 << 8 | data2 << 16; status | data1 << 8 for fewer than three bytes.
    uint32_t GetShortMessage() const {
        if (size_ >= 3) return data_[0] | uint32_t{data_[1]} << 8 | uint32_t{data_[2]} << 16;
        return size_ == 2 ? data_[0] | uint32_t{data_[1]} << 8 : size_ == 1 ? data_[0] : 0;
    }
    // Microseconds per quarter note for FF 51 with three data bytes; else -1.
    int32_t GetTempo() const;
    // The bytes after the first two as one big-endian integer (wrapping); 0 for fewer than three bytes.
    uint32_t GetValue() const;
    std::string GetText() const;

private:
    friend class TMidiV;
    uint32_t size_ = 0;
    // In the model's byte store, which is made big enough for the whole file before reading.
    const uint8_t* data_ = nullptr;
};

// Start and end in 48ths of a quarter note; the end stays 0 until the note-off.
struct TNote {
    uint8_t velocity = 0;
    uint8_t key = 0;
    int64_t start = 0;
    int64_t end = 0;
};

struct TChannel {
    std::vector<TNote> notes;
    // For each key byte its latest note and whether it is held; made at the channel's first note.
    struct TKeys {
        std::array<int32_t, 256> latest;
        std::array<uint8_t, 256> held{};
        TKeys() { latest.fill(-1); }
    };
    std::unique_ptr<TKeys> keys;
};

struct TTrack {
    std::string name;  // of its last track-name event
    std::array<TChannel, 16> channels;
};

// A time signature.
struct TRhythm {
    int32_t time = 0;
    int64_t tick = 0;
    int64_t ticksPerBeat = 0;
    int32_t numerator = 4;
    uint32_t denominator = 4;
};

// One beat of the grid.
struct TVibrant {
    int64_t position48 = 0;
    int32_t time = 0;
    int64_t tick = 0;
    int32_t beat = 0;
    int32_t bar = 0;
};

class TMidiV {
public:
    static constexpr int32_t kDefaultTempo = 500000;
    // The grid ends at this many beats, or at this many beats a byte of the file, on a late end of
    // song; nothing looks beats up that far.
    static constexpr size_t kMaxBeats = size_t{1} << 20;
    static constexpr size_t kBeatsPerByte = 16;

    TMidiV() = default;
    virtual ~TMidiV() = default;
    TMidiV(const TMidiV&) = delete;
    TMidiV& operator=(const TMidiV&) = delete;

    // Reads a MIDI file from the stream's position to its end; what was loaded before is cleared first.
    void LoadFromStream(TMemoryStream& stream);
    void LoadFromBytes(std::span<const uint8_t> bytes);
    void Clear();

    int Format() const { return format_; }
    // As the header claims.
    int TrackCount() const { return trackCount_; }
    // Ticks per quarter note; for a time-code file, ticks per second.
    int32_t Division() const { return division_; }
    // The divisor of the 48ths positions: division div 48, at least 1.
    int32_t Divisor48() const { return divisor48_; }
    int64_t EndTick() const { return endTick_; }
    // The time of the last event.
    int32_t SongLength() const { return songLength_; }

    const std::vector<TMidiMsgEvent>& Events() const { return events_; }
    const std::vector<TTrack>& Tracks() const { return tracks_; }
    const std::vector<TRhythm>& Rhythms() const { return rhythms_; }
    const std::vector<TVibrant>& Vibrants() const { return vibrants_; }

protected:
    // Called after every clear and load, for what a derived class keeps beside the event list.
    virtual void EventsChanged() {}

private:
    class TReader;
    struct TCursor;
    void ReadHeader(TReader& in);
    // Walks the tracks once, keeping no event: where each one's events start, how many there are, its
    // notes counted, its name, the time signatures in file order and the end tick.
    std::vector<TCursor> FindTracks(TReader& in, size_t& eventCount);
    // Reads the tracks side by side, each event straight into its place in the time-ordered list.
    void MergeTracks(std::vector<TCursor>& cursors);
    // kKeep false: the walk of FindTracks; true: the reading of MergeTracks. False at the track's end.
    template <bool kKeep>
    bool NextEvent(TCursor& cursor, TMidiMsgEvent& event, std::vector<uint8_t>& store);
    // False when the event cannot be read whole: the track ends.
    template <bool kKeep>
    bool ReadEvent(TCursor& cursor, TMidiMsgEvent& event, std::vector<uint8_t>& store);
    void NoteOn(TTrack& track, int channel, uint8_t key, uint8_t velocity, int64_t tick);
    void NoteOff(TTrack& track, int channel, uint8_t key, int64_t tick);
    void BuildGrid(size_t fileSize);
    void TimeGridAndRhythms();

    int format_ = 0;
    int trackCount_ = 0;
    int32_t division_ = 0;
    int32_t divisor48_ = 1;
    double smpteMsPerTick_ = 0;  // a time-code file's fixed pace; 0 for tempo-based files
    int64_t endTick_ = 0;
    int32_t songLength_ = 0;
    std::vector<uint8_t> bytes_;
    std::vector<TMidiMsgEvent> events_;
    std::vector<TTrack> tracks_;
    std::vector<TRhythm> rhythms_;
    std::vector<TVibrant> vibrants_;
};

}  // namespace kavo
