/*
 * Tests how a media manager frees, suspends and resumes its items, and how a file name decides the
 * kind of sound. The fake manager creates fake items that write to the same log string as each
 * other; the manager's own code then calls them, and a test compares the log with the exact text
 * expected, so the order of the calls counts as well as the calls. Tests clear the log where
 * earlier calls would blur the next comparison.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "media/media_managers.h"

namespace kavo {
namespace {

// An item whose state the test sets; it logs what it is asked and told.
class TFakeItem : public TDMediaItem {
public:
    TFakeItem(TMediaManager& manager, std::string& log, char name)
        : TDMediaItem(manager), log_(log), name_(name) {}
    // Written without a trailing space, so that "~a~b~c" shows which items were destroyed and in
    // what order.
    ~TFakeItem() override { log_ += std::string("~") + name_; }

    bool IsPlaying() override { return Ask("playing", playing); }
    bool IsPaused() override { return Ask("paused", paused); }
    bool IsEnd() override { return Ask("end", atEnd); }
    // Like the sound items: nothing but a mark while the manager is disabled.
    void Play() override {
        // A manager that resumes its items has to count as enabled before it calls them; otherwise
        // this line would only set the mark again and no play would be logged.
        if (!Manager().Enabled()) return SetPlayOnResume(true);
        log_ += std::string(1, name_) + ".play ";
        playing = true;
        paused = false;
    }
    void Pause() override {
        log_ += std::string(1, name_) + ".pause ";
        paused = true;
    }

    bool playing = false, paused = false, atEnd = false;

private:
    // The question is logged along with its item's name, so a test can also tell that a question
    // was not asked.
    bool Ask(const char* what, bool answer) {
        log_ += std::string(1, name_) + "." + what + "? ";
        return answer;
    }
    // A reference: the string must outlive the item, which writes to it even when destroyed. The
    // tests therefore declare the log before the managers.
    std::string& log_;
    char name_;
};

class TTestManager : public TMediaManager {
public:
    explicit TTestManager(std::string& log) : log_(log) {}
    TFakeItem& Add(char name) { return Append(std::make_unique<TFakeItem>(*this, log_, name)); }

private:
    std::string& log_;
};

TEST(MediaManager, FreesOnlyItsOwnItems) {
    std::string log;
    TTestManager manager(log), other(log);
    TFakeItem& a = manager.Add('a');
    manager.Add('b');
    TFakeItem& foreign = other.Add('x');
    // Neither an item of another manager nor a null pointer frees anything; both counts and the
    // empty log show it.
    manager.FreeItem(&foreign);
    manager.FreeItem(nullptr);
    EXPECT_EQ(manager.Count(), 2);
    EXPECT_EQ(other.Count(), 1);
    EXPECT_EQ(log, "");
    manager.FreeItem(&a);
    EXPECT_EQ(log, "~a");
    EXPECT_EQ(manager.Count(), 1);
    // With a gone, b has moved down to index 0, so index 1 is already out of range.
    EXPECT_EQ(manager.GetItem(1), nullptr);
    EXPECT_EQ(manager.GetItem(-1), nullptr);
    manager.Add('c');
    manager.Clear();
    EXPECT_EQ(log, "~a~b~c");
    EXPECT_EQ(manager.Count(), 0);
}

TEST(MediaManager, SuspendAsksNoFurtherThanTheFirstAnswerThatDecides) {
    std::string log;
    TTestManager manager(log);
    TFakeItem& playing = manager.Add('a');
    playing.playing = true;
    manager.Add('b');  // stopped
    TFakeItem& paused = manager.Add('c');
    paused.playing = paused.paused = true;
    TFakeItem& ended = manager.Add('d');
    ended.playing = ended.atEnd = true;
    paused.SetPlayOnResume(true);  // a stale mark is cleared

    manager.SuspendAll();
    // b is settled by its first answer, c by its second. Only a, which is playing and neither
    // paused nor at its end, gets paused and marked.
    EXPECT_EQ(log,
              "a.playing? a.paused? a.end? a.pause "
              "b.playing? "
              "c.playing? c.paused? "
              "d.playing? d.paused? d.end? ");
    EXPECT_TRUE(manager.Suspended());
    EXPECT_TRUE(playing.PlayOnResume());
    EXPECT_FALSE(paused.PlayOnResume());
    // A second deactivation pauses nothing more.
    log.clear();
    manager.SuspendAll();
    EXPECT_EQ(log, "");

    manager.ResumeAll();
    // Only a carried a mark. Resuming uses the mark up, which is why the second ResumeAll finds
    // nothing to do.
    EXPECT_EQ(log, "a.play ");
    EXPECT_FALSE(playing.PlayOnResume());
    EXPECT_FALSE(manager.Suspended());
    log.clear();
    manager.ResumeAll();
    EXPECT_EQ(log, "");
}

TEST(MediaManager, SoundTurnedOffWhileInactiveStaysPausedUntilTurnedOn) {
    std::string log;
    TTestManager manager(log);
    TFakeItem& item = manager.Add('a');
    item.playing = true;
    manager.SuspendAll();  // deactivation
    manager.SetEnabled(false);
    manager.ResumeAll();  // activation: the manager is disabled, so nothing plays
    EXPECT_TRUE(item.paused);
    // The suspension and the mark on the item outlast the ResumeAll, so that SetEnabled(true) can
    // finish the job without another activation.
    EXPECT_TRUE(manager.Suspended());
    log.clear();
    manager.SetEnabled(true);
    EXPECT_EQ(log, "a.play ");
    EXPECT_FALSE(item.paused);
}

TEST(MediaManager, PlayWhileDisabledStartsWhenEnabled) {
    std::string log;
    TTestManager manager(log);
    TFakeItem& item = manager.Add('a');
    manager.SetEnabled(false);
    // Disabling has already put a question to the item; without clearing it, the empty log below
    // would prove nothing.
    log.clear();
    manager.SetEnabled(false);  // unchanged: no suspension again
    EXPECT_EQ(log, "");
    item.Play();
    EXPECT_FALSE(item.playing);
    EXPECT_TRUE(item.PlayOnResume());
    manager.SetEnabled(true);
    EXPECT_TRUE(item.playing);
    EXPECT_FALSE(item.PlayOnResume());
}

TEST(MediaManager, MoviesAreSuspendedWhateverTheSound) {
    TVideoManager video;
    EXPECT_TRUE(video.Enabled());
    video.SuspendAll();
    EXPECT_TRUE(video.Suspended());
    video.ResumeAll();
    EXPECT_FALSE(video.Suspended());
}

// Extensions match in either case, but the CD_ prefix only in capitals. A known extension wins
// over the prefix: CD_1.ogg is Ogg, not Cdda.
TEST(MediaManager, ChoosesTheManagerByExtension) {
    const struct {
        const char* name;
        TSoundKind kind;
    } cases[] = {
        {"bgm\\a.MID", TSoundKind::Midi}, {"a.sgt", TSoundKind::Midi}, {"a.WMA", TSoundKind::Wmp},
        {"a.asf", TSoundKind::Wmp},       {"a.wmv", TSoundKind::Wmp},  {"se\\a.Ogg", TSoundKind::Ogg},
        {"a.WAV", TSoundKind::Ogg},       {"CD_3", TSoundKind::Cdda},  {"cd_3", TSoundKind::None},
        {"a.mp3", TSoundKind::None},      {"", TSoundKind::None},      {"CD_1.ogg", TSoundKind::Ogg},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SoundKindOf(c.name), c.kind) << c.name;
}

}  // namespace
}  // namespace kavo
