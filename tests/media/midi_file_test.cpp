/*
 * Tests the loader that turns a Standard MIDI File into one merged event list with times, plus
 * tracks, notes, time signatures and a beat grid. Files are built in memory by the track and chunk
 * writers, loaded through a stream, and the resulting model is compared with values worked out by
 * hand or, for one large generated song, with a digest of its fields. Damaged and extreme files
 * are covered too, where the loader has to stop early or keep its numbers within bounds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "media/midi_file.h"
#include "tests/support/smf_writer.h"

namespace kavo {
namespace {

using test::SmfChunk;
using test::SmfHeader;
using test::TSmfTrack;
using test::Vlq;
using test::WriteSmf;
using namespace std::string_literals;

// The stream is gone when this returns, so whatever a test reads later must be held by the loader
// itself.
void Load(TMidiV& midi, const std::string& file) {
    TMemoryStream stream(file);
    midi.LoadFromStream(stream);
}

// One time per event, end-of-track events included, which is why the expected lists often repeat
// their last value.
std::vector<int32_t> Times(const TMidiV& midi) {
    std::vector<int32_t> times;
    for (const TMidiMsgEvent& e : midi.Events())
        times.push_back(e.time);
    return times;
}

// Ticks are kept in 64 bits because one test runs past 2^31 of them.
std::vector<int64_t> Ticks(const TMidiV& midi) {
    std::vector<int64_t> ticks;
    for (const TMidiMsgEvent& e : midi.Events())
        ticks.push_back(e.tick);
    return ticks;
}

// With 96 ticks a quarter and no tempo event, a quarter lasts 500 ms. A tempo event is itself
// timed at the old tempo: in the second case it falls at 500, and the next 96 ticks take 250 ms,
// giving 750. In the rounding case one tick is 5.21 ms, rounded to 5, so three make 15, where
// rounding the sum would give 16.
TEST(MidiFile, TimesEachIntervalAtTheTempoBeforeIt) {
    struct {
        const char* name;
        TSmfTrack track;
        std::vector<int32_t> times;
    } cases[] = {
        {"no tempo", TSmfTrack().NoteOn(96, 0, 60, 100).NoteOff(96, 0, 60).End(), {500, 1000, 1000}},
        {"tempo at 96", TSmfTrack().Tempo(96, 250000).NoteOn(96, 0, 60, 100).End(), {500, 750, 750}},
        // Each interval of 5.21 ms is rounded by itself.
        {"rounding", TSmfTrack().NoteOn(1, 0, 60, 1).NoteOn(1, 0, 61, 1).NoteOn(1, 0, 62, 1).End(), {5, 10, 15, 15}},
        {"tempo of 2 bytes ignored", TSmfTrack().Meta(0, 0x51, std::string("\x03\xD0", 2)).NoteOn(96, 0, 60, 1).End(),
         {0, 500, 500}},
        {"tempo 0 ignored", TSmfTrack().Tempo(0, 0).NoteOn(96, 0, 60, 1).End(), {0, 500, 500}},
    };
    for (const auto& c : cases) {
        TMidiV midi;
        Load(midi, WriteSmf(96, {c.track}));
        EXPECT_EQ(Times(midi), c.times) << c.name;
        EXPECT_EQ(midi.SongLength(), c.times.back()) << c.name;
    }
}

// Deltas add up within each track: track 0 has events at 10 and 20 and ends at 20, track 1 has
// them at 0 and 20 and ends at 25. At tick 20 the events of track 0 come first, its end included,
// then those of tracks 1 and 2.
TEST(MidiFile, MergesTracksByTickEarlierTracksFirst) {
    TMidiV midi;
    Load(midi, WriteSmf(96, {TSmfTrack().NoteOn(10, 0, 60, 1).NoteOn(10, 0, 61, 1).End(),
                             TSmfTrack().NoteOn(0, 1, 62, 1).NoteOn(20, 1, 63, 1).End(5),
                             TSmfTrack().NoteOn(20, 2, 64, 1).End()}));
    std::vector<std::pair<int64_t, int32_t>> order;
    for (const TMidiMsgEvent& e : midi.Events())
        order.emplace_back(e.tick, e.track);
    const std::vector<std::pair<int64_t, int32_t>> expected{{0, 1},  {10, 0}, {20, 0}, {20, 0}, {20, 1},
                                                            {20, 2}, {20, 2}, {25, 1}};
    EXPECT_EQ(order, expected);
    // The song ends with the latest event of any track, here the end of track 1, not with the last
    // track in the file.
    EXPECT_EQ(midi.EndTick(), 25);
    EXPECT_EQ(midi.Tracks().size(), 3u);
}

TEST(MidiFile, StoresEventsWholeUnderRunningStatus) {
    TMidiV midi;
    // The explicit lengths and the s suffix keep the zero bytes in these literals; without them a
    // string would end at the first zero. The second and third notes have no status byte of their
    // own and take 0x90 from the first.
    Load(midi, WriteSmf(96, {TSmfTrack().Raw(std::string("\x00\x90\x3C\x40\x00\x3E\x40\x10\x3C\x00", 10))
                                 .SysEx(0, "\x41\x10\x42\x12\x40\x00\x7F\x00\x41\xF7"s)
                                 .Meta(0, 0x03, std::string(200, 'n'))
                                 .End()}));
    const auto& events = midi.Events();
    ASSERT_EQ(events.size(), 6u);
    const std::vector<uint8_t> on{0x90, 0x3E, 0x40};
    EXPECT_EQ(std::vector<uint8_t>(events[1].Bytes().begin(), events[1].Bytes().end()), on);
    // The status is the lowest byte, followed by the key and then the velocity: 90 3C 40 becomes
    // 0x403C90.
    EXPECT_EQ(events[0].GetShortMessage(), 0x403C90u);
    EXPECT_EQ(events[0].type, mtNoteOn);
    // Velocity 0 is a note-off and ends the key's note.
    EXPECT_EQ(events[2].type, mtNoteOff);
    const auto& notes = midi.Tracks()[0].channels[0].notes;
    ASSERT_EQ(notes.size(), 2u);
    // The release comes 16 ticks in, and notes are kept in 48ths of a quarter, hence the division.
    EXPECT_EQ(notes[0].end, 16 / midi.Divisor48());
    // Key 3E is never released, so its end stays 0.
    EXPECT_EQ(notes[1].end, 0);
    EXPECT_EQ(events[3].type, mtGsReset);
    EXPECT_EQ(events[3].kind, TMidiKind::SysEx);
    // The type byte and FF are stored with the 200 characters, but the length field is not: 2 +
    // 200 = 202.
    EXPECT_EQ(events[4].Size(), 202u);
    EXPECT_EQ(midi.Tracks()[0].name, std::string(200, 'n'));
    EXPECT_EQ(events[5].type, mtEndOfTrack);
}

// Five tracks of every kind of event, meeting at the same ticks, with running status carried from one
// track into the next, a time signature of a later track before one of an earlier track, and the last
// track cut short.
std::string MixedSong() {
    // The seed is fixed because the digest expected below belongs to one particular song.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245 + 12345;
        return (seed >> 16) % range;
    };
    std::vector<TSmfTrack> tracks(5);
    tracks[0]
        .Meta(0, 0x03, "lead")
        .Tempo(0, 400000)
        .TimeSignature(960, 3, 2)
        .SysEx(0, "\x41\x10\x42\x12\x40\x00\x7F\x00\x41\xF7"s);
    // Running status FF from the end of track 0: the first byte is a meta type, then its length and data.
    tracks[1].Raw("\x00\x01\x02hi"s);
    tracks[2].TimeSignature(0, 6, 3).Meta(0, 0x03, "a").Meta(5, 0x03, "b");
    for (int t = 0; t < 5; ++t) {
        for (int i = 0; i < 60; ++i) {
            const int channel = (t + i) % 3;
            // Steps are 0, 8 or 16 ticks, and about half of them are 0, so that many events share
            // a tick and the order among equals is put to the test.
            const uint32_t delta = next(4) == 0 ? 0 : next(3) * 8;
            switch (next(8)) {
                case 0:
                    tracks[t].Control(delta, channel, 7, static_cast<int>(next(128)));
                    break;
                case 1:
                    tracks[t].Program(delta, channel, static_cast<int>(next(128)));
                    break;
                case 2:
                    tracks[t].Event(
                        delta, {static_cast<uint8_t>(0xE0 | channel), 0, static_cast<uint8_t>(next(128))});
                    break;
                case 3:
                    tracks[t].Event(delta,
                                    {static_cast<uint8_t>(0xD0 | channel), static_cast<uint8_t>(next(128))});
                    break;
                case 4:
                    tracks[t].Tempo(delta, 300000 + next(400000));
                    break;
                case 5:
                    tracks[t].NoteOff(delta, channel, static_cast<int>(40 + next(12)));
                    break;
                // Velocities are 0, 50 or 100. A zero makes the event a note-off, and with just
                // twelve keys in use, releases often meet a sounding note.
                default:
                    tracks[t].NoteOn(delta, channel, static_cast<int>(40 + next(12)),
                                     static_cast<int>(next(3) * 50));
                    break;
            }
        }
        if (t < 4) tracks[t].End();
    }
    const std::string file = WriteSmf(96, tracks);
    // Dropping two bytes cuts into the last event, and the last chunk now claims more data than
    // the file holds. That track also has no end event.
    return file.substr(0, file.size() - 2);
}

// An FNV-1a hash over the eight bytes of each value, lowest byte first. Which fields are added,
// and in what order, is part of the result: changing either here changes the expected number in
// the test, even if the loader stays the same.
uint64_t Digest(const TMidiV& midi) {
    uint64_t hash = 14695981039346656037u;
    auto add = [&hash](int64_t value) {
        for (int i = 0; i < 8; ++i) {
            hash ^= static_cast<uint8_t>(value >> (i * 8));
            hash *= 1099511628211u;
        }
    };
    add(midi.EndTick());
    add(midi.SongLength());
    for (const TMidiMsgEvent& e : midi.Events()) {
        for (int64_t v : {e.tick, int64_t{e.time}, int64_t{e.delta}, int64_t{e.readNumber}, int64_t{e.track},
                          int64_t{static_cast<uint8_t>(e.kind)}, int64_t{e.type}, int64_t{e.Size()}})
            add(v);
        for (uint8_t b : e.Bytes())
            add(b);
    }
    for (const TTrack& track : midi.Tracks()) {
        for (char c : track.name)
            add(c);
        for (const TChannel& channel : track.channels)
            for (const TNote& note : channel.notes)
                for (int64_t v : {int64_t{note.velocity}, int64_t{note.key}, note.start, note.end})
                    add(v);
    }
    for (const TRhythm& r : midi.Rhythms())
        for (int64_t v :
             {int64_t{r.time}, r.tick, r.ticksPerBeat, int64_t{r.numerator}, int64_t{r.denominator}})
            add(v);
    for (const TVibrant& v : midi.Vibrants())
        for (int64_t x : {v.position48, int64_t{v.time}, v.tick, int64_t{v.beat}, int64_t{v.bar}})
            add(x);
    return hash;
}

TEST(MidiFile, LoadsAMixedSongWhole) {
    TMidiV midi;
    Load(midi, MixedSong());
    // The list is the events in read order, sorted by tick and stable.
    std::vector<const TMidiMsgEvent*> read;
    for (const TMidiMsgEvent& e : midi.Events())
        read.push_back(&e);
    // Read numbers must run from 0 without gaps, so sorting by them restores the order of reading.
    // A stable sort by tick must then lead back to the loader's own list, compared by address and
    // not by content.
    std::sort(read.begin(), read.end(), [](auto* a, auto* b) { return a->readNumber < b->readNumber; });
    for (size_t i = 0; i < read.size(); ++i)
        ASSERT_EQ(read[i]->readNumber, i);
    std::stable_sort(read.begin(), read.end(), [](auto* a, auto* b) { return a->tick < b->tick; });
    for (size_t i = 0; i < read.size(); ++i)
        ASSERT_EQ(read[i], &midi.Events()[i]) << i;
    EXPECT_EQ(midi.Tracks().size(), 5u);
    EXPECT_EQ(midi.Tracks()[0].name, "lead");
    // Track 2 has two names; the later one replaces the earlier.
    EXPECT_EQ(midi.Tracks()[2].name, "b");
    ASSERT_EQ(midi.Rhythms().size(), 3u);
    // The first rhythm is the default one. The rest keep the order of reading: track 0's signature
    // at tick 960 stands before track 2's at tick 0.
    EXPECT_EQ(midi.Rhythms()[1].tick, 960);
    // Every field of the model, as the loader that merged whole lists made it.
    EXPECT_EQ(Digest(midi), 10905056670706786721u);
}

// The type depends on the bytes alone. Channel messages go by the upper half of the status,
// whatever the channel, and a note-on of velocity 0 counts as a note-off. The second byte is
// looked at after F0 as well as FF, so F0 51 is typed as a tempo.
TEST(MidiFile, TypesEventsByTheirBytes) {
    struct {
        std::vector<uint8_t> bytes;
        TMidiType type;
    } cases[] = {
        {{0x91, 60, 1}, mtNoteOn},       {{0x91, 60, 0}, mtNoteOff},         {{0x8F, 60, 9}, mtNoteOff},
        {{0xA0, 1, 2}, mtKeyPressure},   {{0xB3, 7, 100}, mtControl},        {{0xC0, 5}, mtProgram},
        {{0xD0, 5}, mtChannelPressure},  {{0xE0, 0, 64}, mtPitchBend},       {{0x40, 1}, mtOther},
        {{0xFF, 0x51, 7, 0xA1, 0x20}, mtTempo}, {{0xF0, 0x51}, mtTempo},     {{0xFF, 0x00}, mtSequenceNumber},
        {{0xFF, 0x03, 'a'}, mtTrackName}, {{0xFF, 0x07}, static_cast<TMidiType>(17)},
        {{0xFF, 0x2F}, mtEndOfTrack},    {{0xFF, 0x52}, mtMeta52},           {{0xFF, 0x58, 4, 2, 24, 8}, mtTimeSignature},
        {{0xFF, 0x59, 0, 0}, mtKeySignature}, {{0xFF, 0x7F}, mtOther},       {{0xF0}, mtOther},
        {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}, mtGsReset},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MidiTypeOf(c.bytes), c.type) << int{c.bytes[0]} << " " << c.bytes.size();
}

std::vector<std::pair<int32_t, int32_t>> BarsAndBeats(const TMidiV& midi) {
    std::vector<std::pair<int32_t, int32_t>> grid;
    for (const TVibrant& v : midi.Vibrants())
        grid.emplace_back(v.bar, v.beat);
    return grid;
}

TEST(MidiFile, LaysTheBeatGridByTheTimeSignatures) {
    TMidiV plain;
    Load(plain, WriteSmf(96, {TSmfTrack().NoteOn(96 * 5, 0, 60, 1).End()}));
    // Without a signature a bar has four beats, and bars and beats count from 0. The song ends at
    // tick 480, and a beat falling exactly there is left out, so the last one is at 384.
    EXPECT_EQ(BarsAndBeats(plain), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}}));
    ASSERT_EQ(plain.Vibrants().size(), 5u);
    EXPECT_EQ(plain.Vibrants()[4].tick, 384);
    EXPECT_EQ(plain.Vibrants()[4].position48, 384 / 2);
    // A beat takes the time of the first event at or after it.
    EXPECT_EQ(plain.Vibrants()[1].time, 2500);

    TMidiV waltz;
    Load(waltz, WriteSmf(96, {TSmfTrack().TimeSignature(0, 3, 2).NoteOn(96 * 4, 0, 60, 1).End()}));
    EXPECT_EQ(BarsAndBeats(waltz), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}, {0, 2}, {1, 0}}));
    ASSERT_EQ(waltz.Rhythms().size(), 2u);
    // The file holds the denominator as a power of two: 2 is stored as 4, a quarter.
    EXPECT_EQ(waltz.Rhythms()[1].denominator, 4u);

    // Eighths: 48 ticks a beat.
    TMidiV eighths;
    Load(eighths, WriteSmf(96, {TSmfTrack().TimeSignature(0, 6, 3).NoteOn(96, 0, 60, 1).End()}));
    EXPECT_EQ(eighths.Vibrants().size(), 2u);
}

// A bad header or division leaves the model empty, while trouble further on keeps what was read
// before it. In the last case the three bytes cut off are the end event without its delta, so the
// note alone remains. A header that claims too many tracks gives only those found in the file.
TEST(MidiFile, ReadsNothingButAMidiFile) {
    const std::string track = SmfChunk(TSmfTrack().NoteOn(96, 0, 60, 1).End().Body());
    struct {
        const char* name;
        std::string file;
        size_t tracks, events;
    } cases[] = {
        {"no header", "RIFF" + SmfHeader(1, 1, 96).substr(4) + track, 0, 0},
        {"division 0", SmfHeader(1, 1, 0) + track, 0, 0},
        {"time code of 0 ticks a frame", SmfHeader(1, 1, 0xE700) + track, 0, 0},
        // The next track is read from where this one stopped: at the length, which is no chunk either.
        {"a chunk that is no track", SmfHeader(1, 2, 96) + "MTrX" + track.substr(4) + track, 2, 0},
        {"a track of length 0", SmfHeader(1, 2, 96) + SmfChunk("", 0) + track, 2, 2},
        {"a header claiming 65,535 tracks", SmfHeader(1, 65535, 96) + track, 1, 2},
        {"cut inside an event", SmfHeader(1, 1, 96) + track.substr(0, track.size() - 3), 1, 1},
    };
    for (const auto& c : cases) {
        TMidiV midi;
        Load(midi, c.file);
        EXPECT_EQ(midi.Tracks().size(), c.tracks) << c.name;
        EXPECT_EQ(midi.Events().size(), c.events) << c.name;
        if (c.events == 0) {
            EXPECT_EQ(midi.SongLength(), 0) << c.name;
        }
    }
}

// Events before the damage stay, and the rest of the track is dropped. A quantity may have four
// bytes at most, so one of five counts as damage. A stray data byte does not: reading goes on, and
// the note and the end event after it make two.
TEST(MidiFile, EndsATrackAtDamage) {
    struct {
        const char* name;
        std::string body;
        size_t events;
    } cases[] = {
        {"a quantity of five bytes", TSmfTrack().NoteOn(0, 0, 60, 1).Raw(Vlq(1, 5) + "\x80\x3C\x00"s).End().Body(), 1},
        {"a meta length beyond the data", TSmfTrack().NoteOn(0, 0, 60, 1).Raw("\x00\xFF\x01"s + Vlq(0x0FFFFFFF)).Body(), 1},
        {"a SysEx length beyond the data", TSmfTrack().NoteOn(0, 0, 60, 1).Raw("\x00\xF0"s + Vlq(1 << 20) + "x").Body(), 1},
        // A data byte before any status makes no event.
        {"data before any status", TSmfTrack().Raw("\x00\x3C"s).NoteOn(0, 0, 60, 1).End().Body(), 2},
    };
    for (const auto& c : cases) {
        TMidiV midi;
        // The header announces one track, so the second chunk must not be read; its end event
        // would raise each count by one.
        Load(midi, SmfHeader(0, 1, 96) + SmfChunk(c.body, 4) + SmfChunk(TSmfTrack().End().Body()));
        EXPECT_EQ(midi.Events().size(), c.events) << c.name;
    }
}

TEST(MidiFile, KeepsOddTimingsBounded) {
    // Below 48 ticks a quarter, 48ths are ticks.
    TMidiV coarse;
    Load(coarse, WriteSmf(24, {TSmfTrack().NoteOn(24, 0, 60, 1).NoteOff(24, 0, 60).End()}));
    ASSERT_EQ(coarse.Tracks()[0].channels[0].notes.size(), 1u);
    EXPECT_EQ(coarse.Tracks()[0].channels[0].notes[0].start, 24);
    EXPECT_EQ(coarse.Tracks()[0].channels[0].notes[0].end, 48);
    EXPECT_EQ(Times(coarse), (std::vector<int32_t>{500, 1000, 1000}));

    // Time code: 25 frames of 40 ticks are 1,000 ticks a second, whatever the tempo.
    TMidiV smpte;
    Load(smpte, SmfHeader(0, 1, 0xE728) +
                    SmfChunk(TSmfTrack().Tempo(0, 250000).NoteOn(500, 0, 60, 1).End(1500).Body()));
    // The tempo event is listed but has no effect: 500 ticks take 500 ms, and 1,500 more lead to
    // 2000.
    EXPECT_EQ(Times(smpte), (std::vector<int32_t>{0, 500, 2000}));

    // Ticks past 2^31 stay in order; the times saturate.
    TMidiV late;
    // Ten steps of 268,435,455 ticks add up to 2,684,354,550. Each step lasts about 1.4 billion
    // ms, so the second already passes the 32-bit limit, and a time that wrapped round would break
    // the sorted order checked below.
    TSmfTrack far;
    far.NoteOn(0, 0, 60, 1);
    for (int i = 0; i < 10; ++i)
        far.NoteOn(0x0FFFFFFF, 0, 60, 1);
    const std::string lateFile = WriteSmf(96, {far.End()});
    Load(late, lateFile);
    EXPECT_EQ(Ticks(late).back(), int64_t{10} * 0x0FFFFFFF);
    EXPECT_EQ(late.SongLength(), INT32_MAX);
    const auto ticks = Ticks(late);
    const auto times = Times(late);
    EXPECT_TRUE(std::is_sorted(ticks.begin(), ticks.end()));
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    // ... and the grid stops at its limit.
    EXPECT_EQ(late.Vibrants().size(), lateFile.size() * TMidiV::kBeatsPerByte);

    // A signature of 0 ticks a beat (2^31 in the denominator), and one of three bytes, which is ignored.
    TMidiV dense;
    Load(dense, WriteSmf(96, {TSmfTrack()
                                  .Meta(0, 0x58, std::string("\x04\x02\x18", 3))
                                  .TimeSignature(0, 4, 40)
                                  .NoteOn(200, 0, 60, 1)
                                  .End()}));
    ASSERT_EQ(dense.Rhythms().size(), 2u);
    // The exponent 40 is capped at 31. A quarter-based beat of 384 / 2^31 ticks then comes to 0 in
    // whole numbers.
    EXPECT_EQ(dense.Rhythms()[1].denominator, 1u << 31);
    EXPECT_EQ(dense.Rhythms()[1].ticksPerBeat, 0);
    // With 0 ticks a beat the grid still moves on by one tick each time, which gives 200 beats up
    // to the end at tick 200 instead of a loop that never advances.
    EXPECT_EQ(dense.Vibrants().size(), 200u);
}

}  // namespace
}  // namespace kavo
