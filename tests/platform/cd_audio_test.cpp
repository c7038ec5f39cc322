// CD audio over libcdio on disc images the test writes: the table of contents, plays heard through an
// output of the test's own, the line's gain and the ends of a play.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/cd_audio.h"
#include "platform/sound_output.h"
#include "tests/support/cue_writer.h"
#include "tests/support/temp_dir.h"

namespace kavo::platform {
namespace {

using test::CdTrackSamples;
constexpr int32_t kSector = kCdFramesPerSector;

class CdAudio : public testing::Test {
protected:
    void SetUp() override {
        // Track 1: 2 s; track 2: 100.5 sectors (padded to 101); track 3: a data track.
        cue = test::WriteCueImage(dir.Path(), "disc",
                                  {{CdTrackSamples(1, 150 * kSector)},
                                   {CdTrackSamples(2, 100 * kSector + kSector / 2)},
                                   {CdTrackSamples(3, 20 * kSector), false}});
        audio = CreateCdioAudio(output, std::vector<std::string>{cue, dir.File("missing.cue")});
        device = audio->Open(cue);
        ASSERT_NE(device, nullptr);
    }

    std::function<void(TCdNotice)> Record() {
        return [this](TCdNotice notice) { notices.push_back(notice); };
    }
    // Pulls the output until the play ends and returns the frames heard; frames the reader had not
    // delivered yet come out silent and are left out (the tracks are never silent).
    std::vector<int16_t> Hear(size_t maxFrames = SIZE_MAX) {
        std::vector<int16_t> heard, block(64 * 2);
        for (int round = 0; round < 2'000'000 && notices.empty() && heard.size() / 2 < maxFrames; ++round) {
            const size_t frames = std::min<size_t>(64, maxFrames - heard.size() / 2);
            output.Mix(block.data(), frames);
            for (size_t i = 0; i < frames; ++i)
                if (block[i * 2] != 0 || block[i * 2 + 1] != 0)
                    heard.insert(heard.end(), &block[i * 2], &block[i * 2 + 2]);
            if (heard.empty()) std::this_thread::yield();
        }
        return heard;
    }

    test::TempDir dir;
    std::string cue;
    TSoundOutput output{false};
    std::unique_ptr<ICdAudio> audio;
    std::unique_ptr<ICdDevice> device;
    std::vector<TCdNotice> notices;  // written on the test's thread: Mix renders there
};

TEST_F(CdAudio, ReadsTheTableOfContents) {
    EXPECT_EQ(audio->Drives(), (std::vector<std::string>{cue, dir.File("missing.cue")}));
    EXPECT_EQ(audio->Open(dir.File("missing.cue")), nullptr);
    EXPECT_TRUE(device->Ready());
    EXPECT_EQ(device->Mode(), TCdMode::Stopped);
    EXPECT_EQ(device->TrackCount(), 3);
    EXPECT_EQ(device->TrackSectors(1), 150);
    EXPECT_EQ(device->TrackSectors(2), 101);
    EXPECT_EQ(device->TrackSectors(3), 20);
    EXPECT_EQ(device->TrackSectors(0), std::nullopt);
    EXPECT_EQ(device->TrackSectors(4), std::nullopt);
    EXPECT_EQ(device->Position(), (TCdPlace{1, 0}));
}

TEST_F(CdAudio, PlaysTheSectorsAskedForAndEndsThere) {
    ASSERT_TRUE(device->Play({2, 10}, {2, 40}, Record()));
    EXPECT_EQ(device->Mode(), TCdMode::Playing);
    const std::vector<int16_t> heard = Hear();
    const std::vector<int16_t> track = CdTrackSamples(2, 40 * kSector);
    EXPECT_EQ(heard, std::vector<int16_t>(track.begin() + 10 * kSector * 2, track.end()));
    EXPECT_EQ(notices, std::vector<TCdNotice>{TCdNotice::Successful});
    EXPECT_EQ(device->Mode(), TCdMode::Stopped);
    EXPECT_EQ(device->Position(), (TCdPlace{2, 40}));
    EXPECT_EQ(output.SourceCount(), 1);
}

// The end of a play is told once the output has let go of its lock, so that the notice may add or remove
// sounds. Here the notice adds one from another thread, so that a lock still held fails the test rather
// than hanging it.
TEST_F(CdAudio, TheEndIsToldWithTheOutputFree) {
    struct TSilence : ISoundSource {
        void Render(int16_t* out, size_t frames) override { std::fill_n(out, frames * 2, int16_t{0}); }
    } extra;
    std::atomic<bool> added{false};
    bool addedInTime = false;
    std::thread adder;
    ASSERT_TRUE(device->Play({2, 0}, {2, 2}, [&](TCdNotice notice) {
        notices.push_back(notice);
        adder = std::thread([&] {
            output.AddSource(&extra);
            added = true;
        });
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!added && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        addedInTime = added;
    }));
    Hear();
    adder.join();
    EXPECT_EQ(notices, std::vector<TCdNotice>{TCdNotice::Successful});
    EXPECT_TRUE(addedInTime);
    EXPECT_EQ(output.SourceCount(), 2);
    output.RemoveSource(&extra);
}

TEST_F(CdAudio, ThePositionIsWhatWasHeard) {
    // A play may cross into the next track; the head follows the sectors heard.
    ASSERT_TRUE(device->Play({1, 140}, {2, 5}, Record()));
    EXPECT_EQ(device->Position(), (TCdPlace{1, 140}));
    EXPECT_EQ(Hear(5 * kSector).size(), size_t{5} * kSector * 2);
    EXPECT_EQ(device->Position(), (TCdPlace{1, 145}));
    EXPECT_EQ(Hear(6 * kSector).size(), size_t{6} * kSector * 2);
    EXPECT_EQ(device->Position(), (TCdPlace{2, 1}));
    device->Stop();
    EXPECT_EQ(notices, std::vector<TCdNotice>{TCdNotice::Aborted});
    EXPECT_EQ(device->Position(), (TCdPlace{2, 1}));
    EXPECT_TRUE(device->Seek({1, 30}));
    EXPECT_EQ(device->Position(), (TCdPlace{1, 30}));
}

TEST_F(CdAudio, RefusesPlacesOffTheDiscAndDataTracks) {
    EXPECT_FALSE(device->Play({4, 0}, {4, 1}, Record()));
    EXPECT_FALSE(device->Play({2, 20}, {2, 10}, Record()));
    EXPECT_FALSE(device->Play({3, 0}, {3, 10}, Record()));
    EXPECT_FALSE(device->Play({1, 0}, {3, 21}, Record()));
    EXPECT_FALSE(device->Seek({0, 0}));
    EXPECT_EQ(device->Mode(), TCdMode::Stopped);
    EXPECT_TRUE(notices.empty());
}

TEST_F(CdAudio, ANewerPlaySupersedesAndClosingAborts) {
    ASSERT_TRUE(device->Play({1, 0}, {1, 100}, Record()));
    ASSERT_TRUE(device->Play({1, 50}, {1, 60}, Record()));
    EXPECT_EQ(notices, std::vector<TCdNotice>{TCdNotice::Superseded});
    device.reset();
    EXPECT_EQ(notices, (std::vector<TCdNotice>{TCdNotice::Superseded, TCdNotice::Aborted}));
    EXPECT_EQ(output.SourceCount(), 0);
}

TEST_F(CdAudio, TheLineIsTheStreamsOwnGain) {
    EXPECT_EQ(audio->LineVolume(), (TCdLineVolume{65535, 65535, false}));
    audio->SetLineVolume({32768, 65535, false});
    ASSERT_TRUE(device->Play({2, 0}, {2, 1}, Record()));
    const std::vector<int16_t> heard = Hear();
    const std::vector<int16_t> track = CdTrackSamples(2, kSector);
    ASSERT_EQ(heard.size(), track.size());
    for (size_t i = 0; i < heard.size(); i += 2) {
        ASSERT_EQ(heard[i], static_cast<int16_t>(int64_t{track[i]} * 32768 / 65535)) << i;
        ASSERT_EQ(heard[i + 1], track[i + 1]) << i;
    }
    audio->SetLineVolume({70000, 70000, true});
    EXPECT_EQ(audio->LineVolume(), (TCdLineVolume{65535, 65535, true}));
}

TEST_F(CdAudio, AReadErrorEndsThePlayWhereTheSoundEnds) {
    // The disc "loses" everything after 20 sectors of track 1.
    std::filesystem::resize_file(dir.File("disc.bin"), 20 * 2352);
    ASSERT_TRUE(device->Play({1, 0}, {1, 100}, Record()));
    const std::vector<int16_t> heard = Hear();
    EXPECT_EQ(notices, std::vector<TCdNotice>{TCdNotice::Failure});
    EXPECT_LE(heard.size(), size_t{20} * kSector * 2);
    EXPECT_EQ(device->Mode(), TCdMode::Stopped);
    EXPECT_EQ(device->Position(), (TCdPlace{1, static_cast<int32_t>(heard.size() / 2 / kSector)}));
}

}  // namespace
}  // namespace kavo::platform
