#pragma once
// Films for tests: a stand-in track kind (its kind, one linked start and end pair, a transition type)
// installed for the label and transition kinds, and films read from written bytes.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "components/film_manager.h"
#include "components/frame_list.h"
#include "files/stream.h"
#include "script/vocabulary.h"
#include "tests/support/film_writer.h"

namespace kavo::test {

class TTestFrame : public TCustomFrame {
public:
    TTestFrame(TCustomFrameList& owner, int32_t duration) : TCustomFrame(owner), duration_(duration) {}
    int32_t GetDuration() const override { return duration_; }
    int32_t GetWidth() const override { return 7; }

private:
    int32_t duration_;
};

// Stands in for the kinds: keeps its kind, a start and end value (linked like the kinds' pairs) and,
// as a transition, a type.
class TStandInTrack : public TCustomFrameList {
public:
    TStandInTrack(TFilmManager& manager, uint8_t kind) : TCustomFrameList(manager), kind_(kind) {}
    uint8_t GetKind() const override { return kind_; }
    int32_t GetAlphaStart() const override { return LinkedStart(&TCustomFrameList::GetAlphaEnd, alphaStart); }
    int32_t GetAlphaEnd() const override { return alphaEnd; }
    uint8_t GetWipeType() const override { return WP_FADE; }
    bool ApplyAt(int32_t tick) override {
        applied.push_back(tick);
        return false;
    }
    // The protected computations, for the tests.
    using TCustomFrameList::TweenAlpha;
    using TCustomFrameList::TweenClip;

    int32_t alphaStart = 0;
    int32_t alphaEnd = 0;
    std::vector<int32_t> applied;

private:
    uint8_t kind_;
};

template <uint8_t Kind>
std::unique_ptr<TCustomFrameList> MakeStandIn(TFilmManager& manager) {
    return std::make_unique<TStandInTrack>(manager, Kind);
}

// Installs stand-ins for the label (1) and transition (3) kinds while a test runs.
class FilmTest : public ::testing::Test {
protected:
    FilmTest() : saved_(FrameListMakers) {
        FrameListMakers[TCustomFrameList::kLabel] = MakeStandIn<TCustomFrameList::kLabel>;
        FrameListMakers[TCustomFrameList::kWipe] = MakeStandIn<TCustomFrameList::kWipe>;
    }
    ~FilmTest() override { FrameListMakers = saved_; }

    void Read(const FilmFile& file, const std::string& name = "films\\a.kmt") {
        TMemoryStream stream;
        const std::string bytes = FilmFileBytes(file);
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        stream.SetPosition(0);
        film.LoadFromStream(stream, name);
    }
    TStandInTrack& Track(int index) { return dynamic_cast<TStandInTrack&>(*film.GetTrack(index)); }
    static FilmFile FilmOf(std::vector<FilmTrack> tracks) {
        FilmFile file;
        file.tracks = std::move(tracks);
        return file;
    }
    // A track of the stand-in label kind: no transition.
    static FilmTrack Plain(int32_t start, int32_t length) {
        FilmTrack track;
        track.kind = TCustomFrameList::kLabel;
        track.start = start;
        track.length = length;
        return track;
    }
    static FilmTrack Wipe(int32_t start, int32_t length) {
        FilmTrack track;
        track.kind = TCustomFrameList::kWipe;
        track.start = start;
        track.length = length;
        return track;
    }

    TFilmManager film;

private:
    std::array<TFrameListMaker, TCustomFrameList::kKindCount> saved_;
};

}  // namespace kavo::test
