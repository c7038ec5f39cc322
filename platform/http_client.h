#pragma once
// HTTP GET of one document. Every transfer runs on one thread of our own, started at the first download
// and driving libcurl's multi interface, so a download never holds up the tick: the caller polls.
// Only http and https, redirects included; never a proxy, whatever the environment says; the peer's
// certificate is verified.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kavo {

struct THttpLimits {
    int32_t connectTimeoutMs = 10'000;
    int32_t totalTimeoutMs = 60'000;
    int64_t maxBodyBytes = int64_t{16} << 20;
    int32_t maxRedirects = 5;
};

// A transfer takes the limits in force when it starts (tests shorten them).
void SetHttpLimits(const THttpLimits& limits);
THttpLimits GetHttpLimits();

struct THttpTransfer;

class THttpDownload {
public:
    explicit THttpDownload(std::shared_ptr<THttpTransfer> transfer);
    // Cancels a running transfer and returns at once.
    ~THttpDownload();
    THttpDownload(const THttpDownload&) = delete;
    THttpDownload& operator=(const THttpDownload&) = delete;

    bool IsDone() const;
    // A transfer that failed, timed out, passed the body limit or ended with a status of 400 or more
    // answers false and leaves no body.
    bool Succeeded() const;
    // The whole body once done and successful; empty before, after a failure and after the first call.
    std::string TakeBody();

private:
    std::shared_ptr<THttpTransfer> transfer_;
};

// An address that is not http or https, or that holds control bytes or blanks, gives a download that is
// already done and failed.
std::unique_ptr<THttpDownload> StartHttpGet(std::string_view address);

// Cancels and joins every transfer, then cleans libcurl up. A later download starts it all again.
void ShutdownHttp();

}  // namespace kavo
