// Downloads against a server of the test's own on 127.0.0.1: bodies, failures that leave no body, the
// limits, refused schemes and addresses, no proxy, and cancelling without waiting.
#include "platform/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/local_http_server.h"

namespace kavo::test {
namespace {

// Gives each test its own server and a client with tight limits, so that a body that is too long
// or a server that never answers fails within a fraction of a second.
class HttpClientTest : public ::testing::Test {
protected:
    HttpClientTest() {
        THttpLimits limits;
        limits.connectTimeoutMs = 2000;
        limits.totalTimeoutMs = 400;
        limits.maxBodyBytes = 1000;
        SetHttpLimits(limits);
    }
    // Runs before the members are destroyed, so the client shuts down while the server still
    // stands. The limits outlive the test; putting back the defaults keeps them from reaching
    // later ones.
    ~HttpClientTest() override {
        ShutdownHttp();
        SetHttpLimits({});
    }

    // Waits (a bound far above the time-outs, never reached by a passing test) for the end.
    static bool Finish(THttpDownload& download) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!download.IsDone() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Asked once more, so a download that ended during the last sleep still counts as
        // finished.
        return download.IsDone();
    }

    LocalHttpServer server;
};

TEST_F(HttpClientTest, AnswersTheBodyOnlyOfAWholeSuccessfulTransfer) {
    server.Serve("/ok", 200, "a\r\nb");
    server.Serve("/gone", 404, "not here");
    server.Serve("/broken", 500, "half");
    // One byte over the limit of 1,000 and, in the next line, exactly at it: /big must fail and
    // /fits must arrive whole.
    server.Serve("/big", 200, std::string(1001, 'x'));
    server.Serve("/fits", 200, std::string(1000, 'y'));
    server.Redirect("/hop", server.Url("/ok"));
    server.Redirect("/to-file", "file:///etc/hostname");
    server.Silent("/silent");
    // A chain from /loop0 to /loop6, each page pointing to the next. Entered at /loop1 it takes
    // five redirects to reach the end; entered at /loop0 it takes six, one more than the client
    // follows.
    for (int i = 0; i < 6; ++i)
        server.Redirect("/loop" + std::to_string(i), server.Url("/loop" + std::to_string(i + 1)));
    server.Serve("/loop6", 200, "end");
    struct Case {
        std::string address;
        bool ok;
        std::string body;
    };
    const Case cases[] = {
        {server.Url("/ok"), true, "a\r\nb"},
        {server.Url("/gone"), false, ""},
        {server.Url("/broken"), false, ""},
        {server.Url("/big"), false, ""},
        {server.Url("/fits"), true, std::string(1000, 'y')},
        {server.Url("/hop"), true, "a\r\nb"},
        {server.Url("/to-file"), false, ""},
        {server.Url("/silent"), false, ""},
        {server.Url("/loop1"), true, "end"},  // five redirects
        {server.Url("/loop0"), false, ""},    // six
        {"file:///etc/hostname", false, ""},
        {"ftp://127.0.0.1/", false, ""},
        {server.Url("/ok\r\nX: y"), false, ""},
        {"", false, ""},
        {"HTTP://127.0.0.1:1/", false, ""},  // allowed, but nobody listens
    };
    for (const Case& c : cases) {
        auto download = StartHttpGet(c.address);
        ASSERT_TRUE(Finish(*download)) << c.address;
        EXPECT_EQ(download->Succeeded(), c.ok) << c.address;
        // A failed transfer hands out nothing even where the server sent bytes: /gone carries "not
        // here", yet its case expects an empty body.
        EXPECT_EQ(download->TakeBody(), c.body) << c.address;
        EXPECT_EQ(download->TakeBody(), "") << "taken once";
    }
}

TEST_F(HttpClientTest, NeverGoesThroughAProxy) {
    server.Serve("/ok", 200, "direct");
    // Every proxy variable names a port where nobody listens.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"})
        setenv(name, "http://127.0.0.1:1", 1);
    // Started only after the variables are set: a client that heeded them would go to port 1 and
    // fail.
    auto download = StartHttpGet(server.Url("/ok"));
    ASSERT_TRUE(Finish(*download));
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"}) unsetenv(name);
    EXPECT_TRUE(download->Succeeded());
    EXPECT_EQ(download->TakeBody(), "direct");
}

TEST_F(HttpClientTest, RunsTransfersSideBySideAndCancelsWithoutWaiting) {
    server.Hold("/held", "late");
    server.Serve("/quick", 200, "quick");
    // Under the fixture's total of 400 ms the held transfer could time out and count as done
    // before the checks below.
    SetHttpLimits({});
    auto held = StartHttpGet(server.Url("/held"));
    auto quick = StartHttpGet(server.Url("/quick"));
    ASSERT_TRUE(Finish(*quick));
    EXPECT_EQ(quick->TakeBody(), "quick");
    EXPECT_FALSE(held->IsDone()) << "the held answer has not come";
    // Started before the first request is dropped, to show that cancelling one transfer leaves
    // another to the same address running.
    auto second = StartHttpGet(server.Url("/held"));
    held.reset();  // returns at once, the server still holding
    server.Release();
    ASSERT_TRUE(Finish(*second));
    EXPECT_EQ(second->TakeBody(), "late");
}

TEST_F(HttpClientTest, ShutDownEndsRunningTransfersAsFailed) {
    server.Hold("/held", "late");
    SetHttpLimits({});
    auto held = StartHttpGet(server.Url("/held"));
    while (server.Requests() == 0) std::this_thread::yield();
    // The server has counted a request by now, so the shut-down meets a transfer that is under
    // way.
    ShutdownHttp();
    EXPECT_TRUE(held->IsDone());
    EXPECT_FALSE(held->Succeeded());
    server.Release();
    // A download after the shut-down starts the client again.
    server.Serve("/ok", 200, "again");
    auto again = StartHttpGet(server.Url("/ok"));
    ASSERT_TRUE(Finish(*again));
    EXPECT_EQ(again->TakeBody(), "again");
}

}  // namespace
}  // namespace kavo::test
