// Timers and downloads on the real scene: a timer's handler pages run once per period, a one-shot
// timer goes after its handler; downloads from a server of the test's own end in their handler page.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "components/component_props.h"
#include "components/kavo_http.h"
#include "graphics/custom_dibx.h"
#include "platform/http_client.h"
#include "script/param_value.h"
#include "tests/engine/scene_fixture.h"
#include "tests/support/local_http_server.h"

namespace kavo::test {
namespace {

const Base RT = Base().RunThrough();

Expr Inc(const std::string& name) {
    return Assign(name, ocPlus, Var(name), Int(1));
}

class SceneTimerTest : public SceneScriptTest {
protected:
    int Boxes() const {
        int count = 0;
        for (int i = 0; i < Bases->GetObjectCount(); ++i)
            if (Bases->GetObjectAt(i)->GetCompoType() == LT_BOX) ++count;
        return count;
    }
    void PlayTimer(PropertyExprs more) {
        PageWriter tick;
        tick.Component(CommandCode::BoxNew, {{PR_PARENT, Value(Text(""))}}, RT);
        WritePage("tick.ksb", tick);
        PropertyExprs timer{{PR_NAME, Value(Text("t"))},
                            {PR_DELAY, Value(Int(100))},
                            {PR_ONNOTIFY, Value(Text("tick.ksb"))}};
        timer.insert(timer.end(), more.begin(), more.end());
        PageWriter start;
        start.Component(CommandCode::Timer, timer, RT).Wait(None(), Value(Int(100000)));
        Play(start);
    }
};

TEST_F(SceneTimerTest, FiresOncePerPeriod) {
    PlayTimer({});
    // Made at 16 ms; the tenth period ends at 1016 ms, in the frame of 1024 ms, handled in the next.
    Frames(64);
    EXPECT_EQ(Boxes(), 9);
    Frames(1);
    EXPECT_EQ(Boxes(), 10);
    Frames(5);
    EXPECT_EQ(Boxes(), 10);
    ASSERT_NE(Bases->FindComponent("t"), nullptr);
    EXPECT_EQ(Bases->FindComponent("t")->GetCompoType(), LT_TIMER);
    // Paused, it fires no more; resumed, it counts its period from then.
    Bases->FindComponent("t")->SetPaused(true);
    Frames(20);
    EXPECT_EQ(Boxes(), 10);
    Bases->FindComponent("t")->SetPaused(false);
    Frames(6);
    EXPECT_EQ(Boxes(), 10);
    Frames(2);
    EXPECT_EQ(Boxes(), 11);
    Bases->FindComponent("t")->SetDelay(-1);
    Frames(100);
    EXPECT_EQ(Boxes(), 11);
}

TEST_F(SceneTimerTest, OneShotTimerGoesAfterItsHandler) {
    PlayTimer({{PR_AUTOSCRAP, Value(Flag(true))}});
    Frames(70);
    EXPECT_EQ(Boxes(), 1);
    EXPECT_EQ(Bases->FindComponent("t"), nullptr);
}

TEST_F(SceneTimerTest, OneShotTimerWithoutHandlerGoesAfterItsPeriod) {
    PageWriter start;
    start.Component(CommandCode::Timer, {{PR_NAME, Value(Text("t"))}, {PR_DELAY, Value(Int(100))},
                                         {PR_AUTOSCRAP, Value(Flag(true))}}, RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(6);
    EXPECT_NE(Bases->FindComponent("t"), nullptr);
    Frames(3);
    EXPECT_EQ(Bases->FindComponent("t"), nullptr);
}

class SceneHttpTest : public SceneScriptTest {
protected:
    SceneHttpTest() {
        THttpLimits limits;
        limits.totalTimeoutMs = 400;
        limits.maxBodyBytes = 1000;
        SetHttpLimits(limits);
        AddInt("ends");
        AddStr("got");
    }
    ~SceneHttpTest() override {
        ShutdownHttp();
        SetHttpLimits({});
    }

    // Starts the player on a page that only waits; end.ksb counts the end events and reads dl1's text.
    void PlayWaiting() {
        PageWriter end;
        end.Calc(Inc("ends"), RT).GetProp(Value(Text("dl1")), Value(Int(PR_TEXT)), "got", RT);
        WritePage("end.ksb", end);
        PageWriter start;
        start.Wait(None(), Value(Int(1000000)));
        Play(start);
        Frames(1);
    }
    // An HTTP component as the factory makes it, its properties set by id as scripts set them.
    TKavoObject& Download(const std::string& name, const std::string& source) {
        TKavoObject& http = *Bases->CreateComponent(LT_HTTP);
        Set(http, PR_NAME, name);
        Set(http, PR_ONPLAYEND, "end.ksb");
        Set(http, PR_SOURCE, source);
        return http;
    }
    static void Set(TKavoObject& object, uint8_t id, const std::string& text) {
        TParamStr value;
        value.SetAsStr(text);
        SetComponentProp(object, id, value);
    }
    std::string TextOf(const TKavoObject& object) const {
        TParamStr value;
        GetComponentProp(value, object, PR_TEXT);
        return value.GetAsStr();
    }
    // Frames until the count of end events reaches want (a bound far above every time-out).
    bool FramesUntilEnds(int want) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (IntVar("ends") < want && std::chrono::steady_clock::now() < limit) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return IntVar("ends") >= want;
    }
    std::string Got() const { return Find("got")->GetAsStr(); }

    LocalHttpServer server;
};

TEST_F(SceneHttpTest, LinesArriveJoinedAndEucJpAsShiftJis) {
    server.Serve("/lines", 200, "a\r\nb\nc\r\n");
    server.Serve("/euc", 200, "\xA4\xA2\r\n\x8E\xB1");
    PlayWaiting();
    TKavoObject& lines = Download("dl1", server.Url("/lines"));
    EXPECT_TRUE(dynamic_cast<TKavoHttp&>(lines).IsBusy());
    EXPECT_EQ(TextOf(lines), "") << "nothing while the download runs";
    ASSERT_TRUE(FramesUntilEnds(1));
    EXPECT_EQ(Got(), "a\x01" "b\x01" "c");
    TKavoObject& euc = Download("dl2", server.Url("/euc"));
    ASSERT_TRUE(FramesUntilEnds(2));
    EXPECT_EQ(TextOf(euc), "\x82\xA0\x01\xB1");
    EXPECT_EQ(Bases->FindComponent("dl2"), &euc) << "it never frees itself";
}

TEST_F(SceneHttpTest, BangSourceFetchesTheAddressInAnotherBody) {
    server.Serve("/address", 200, server.Url("/doc"));
    server.Serve("/doc", 200, "found");
    PlayWaiting();
    TKavoObject& first = Download("dl1", server.Url("/address"));
    ASSERT_TRUE(FramesUntilEnds(1));
    TKavoObject& second = Download("dl2", "!dl1");
    TParamStr source;
    GetComponentProp(source, second, PR_SOURCE);
    EXPECT_EQ(source.GetAsStr(), server.Url("/doc"));
    ASSERT_TRUE(FramesUntilEnds(2));
    EXPECT_EQ(TextOf(second), "found");
    TKavoObject& nobody = Download("dl3", "!nobody");
    ASSERT_TRUE(FramesUntilEnds(3));
    EXPECT_EQ(TextOf(nobody), "");
    // An empty name is the active screen, which holds no data: never a component whose name was cleared.
    Set(first, PR_NAME, "");
    TKavoObject& screen = Download("dl4", "!");
    GetComponentProp(source, screen, PR_SOURCE);
    EXPECT_EQ(source.GetAsStr(), "");
    ASSERT_TRUE(FramesUntilEnds(4));
    EXPECT_EQ(TextOf(screen), "");
}

TEST_F(SceneHttpTest, FailuresEndWithTheEventAndNoBody) {
    server.Redirect("/to-file", "file:///etc/hostname");
    server.Serve("/big", 200, std::string(2000, 'x'));
    server.Silent("/silent");
    PlayWaiting();
    const std::string sources[] = {"file:///etc/hostname", server.Url("/to-file"), server.Url("/big"),
                                   server.Url("/silent")};
    int ends = 0;
    for (const std::string& source : sources) {
        TKavoObject& http = Download("dl1", source);
        ASSERT_TRUE(FramesUntilEnds(++ends)) << source;
        EXPECT_EQ(Got(), "") << source;
        EXPECT_EQ(http.GetStream()->GetSize(), 0) << source;
    }
}

TEST_F(SceneHttpTest, FramesRunWhileTheServerHoldsAndFreeingReturnsAtOnce) {
    server.Hold("/held", "late");
    SetHttpLimits({});
    PlayWaiting();
    TKavoObject& held = Download("dl1", server.Url("/held"));
    Set(held, PR_SOURCE, server.Url("/other"));  // refused while one runs
    while (server.Requests() == 0) std::this_thread::yield();
    Frames(30);
    EXPECT_EQ(IntVar("ends"), 0);
    FreeObject(held);  // cancels; no handler runs
    Frames(5);
    TKavoObject& second = Download("dl1", server.Url("/held"));
    server.Release();
    ASSERT_TRUE(FramesUntilEnds(1));
    EXPECT_EQ(Got(), "late");
    EXPECT_EQ(TextOf(second), "late");
    EXPECT_EQ(IntVar("ends"), 1);
}

}  // namespace
}  // namespace kavo::test
