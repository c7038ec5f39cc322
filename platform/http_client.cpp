/*
 * Runs HTTP downloads on one background thread while their owners poll for the outcome.
 * StartHttpGet makes a THttpTransfer shared by the returned THttpDownload and, once the address
 * has passed, by an engine created on demand. Add queues the transfer; the loop in Run sets it up
 * with Begin, drives curl and closes it from Finish or DropCancelled, both by way of End. The
 * release store of the atomic state publishes the body to the acquire loads in THttpDownload.
 * ShutdownHttp destroys the engine, which fails whatever is unfinished.
 */
#include "platform/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/shared_library.h"
#include "platform/thread_name.h"

namespace kavo {

// Held by shared_ptr on both sides, so curl can go on writing into it after the download that
// started it has been destroyed.
struct THttpTransfer {
    enum State : int { Running, Done, Failed };

    std::string address;
    THttpLimits limits;
    std::atomic<int> state{Running};
    // Relaxed order is enough: the flag publishes no other data, it only asks the transfer thread
    // to stop.
    std::atomic<bool> cancelled{false};
    // Written by the transfer thread alone until state leaves Running; read by the owner after that.
    std::string body;
    bool overLimit = false;
    // Set from Begin to End; Finish finds the transfer of a curl message by it.
    CURL* easy = nullptr;
};

namespace {

std::mutex limitsMutex;
THttpLimits currentLimits;

// Runs inside multi_perform on the transfer thread. Any return value other than the bytes offered
// makes curl abort, which is how both a cancel and the limit stop a transfer. A body of exactly
// maxBodyBytes passes: with the default 16777216, one more byte is refused before it is appended.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<THttpTransfer*>(user);
    const size_t bytes = size * count;
    if (transfer.cancelled.load(std::memory_order_relaxed)) return 0;
    if (static_cast<int64_t>(transfer.body.size() + bytes) > transfer.limits.maxBodyBytes) {
        transfer.overLimit = true;
        return 0;  // curl ends the transfer with a write error
    }
    transfer.body.append(data, bytes);
    return bytes;
}

bool IsAllowedAddress(std::string_view address) {
    if (std::any_of(address.begin(), address.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; }))
        return false;
    auto startsWith = [&](std::string_view prefix) {
        if (address.size() < prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(address[i])) != prefix[i]) return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

// libcurl and its dependencies (TLS, Kerberos, LDAP ...) are loaded at the first download: most projects
// use no HTTP, and loading them was a good part of the player's start-up.
struct TCurlApi {
    decltype(&curl_global_init) global_init;
    decltype(&curl_global_cleanup) global_cleanup;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_cleanup) multi_cleanup;
    decltype(&curl_multi_wakeup) multi_wakeup;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
};

// nullptr when the library or one of its functions cannot be found; downloads then fail.
const TCurlApi* Curl() {
    // The static is initialised once, even with several callers at a time, and a failure is
    // remembered too: the library is not looked for again in this process.
    static const TCurlApi* const loaded = []() -> const TCurlApi* {
        // Never unloaded: the transfer thread may still be in it while the process ends.
        static const platform::TSharedLibrary* const library =
            platform::TSharedLibrary::OpenSystem(KAVO_CURL_SONAME).release();
        static TCurlApi api{};
        if (!library) return nullptr;
        const bool found = library->Find("curl_global_init", api.global_init) &&
                           library->Find("curl_global_cleanup", api.global_cleanup) &&
                           library->Find("curl_multi_init", api.multi_init) &&
                           library->Find("curl_multi_cleanup", api.multi_cleanup) &&
                           library->Find("curl_multi_wakeup", api.multi_wakeup) &&
                           library->Find("curl_multi_perform", api.multi_perform) &&
                           library->Find("curl_multi_info_read", api.multi_info_read) &&
                           library->Find("curl_multi_poll", api.multi_poll) &&
                           library->Find("curl_multi_add_handle", api.multi_add_handle) &&
                           library->Find("curl_multi_remove_handle", api.multi_remove_handle) &&
                           library->Find("curl_easy_init", api.easy_init) &&
                           library->Find("curl_easy_cleanup", api.easy_cleanup) &&
                           library->Find("curl_easy_setopt", api.easy_setopt) &&
                           library->Find("curl_easy_getinfo", api.easy_getinfo);
        // The table is handed out only when complete, so callers need not test single pointers.
        return found ? &api : nullptr;
    }();
    return loaded;
}

// The transfer thread and its multi handle. Every curl call after the start is made on that thread.
class THttpEngine {
public:
    explicit THttpEngine(const TCurlApi& curl) : curl_(curl) {
        // The order matters: curl's global set-up comes before the first handle, and the thread
        // starts last because Run uses multi_ at once.
        curl_.global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_.multi_init();
        thread_ = std::thread([this] { Run(); });
    }

    // The wake-up cuts short a poll that could last a second. Run removes its easy handles before
    // it returns, so the multi handle is cleaned up only after the join.
    ~THttpEngine() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        curl_.multi_wakeup(multi_);
        thread_.join();
        curl_.multi_cleanup(multi_);
        curl_.global_cleanup();
    }

    void Add(std::shared_ptr<THttpTransfer> transfer) {
        {
            std::lock_guard lock(mutex_);
            pending_.push_back(std::move(transfer));
        }
        // multi_wakeup may be called from another thread. If the loop is not polling yet, its next
        // poll returns at once, so a transfer queued just before the poll is not left waiting.
        curl_.multi_wakeup(multi_);
    }

    void Wake() { curl_.multi_wakeup(multi_); }

private:
    // Each turn takes in new transfers, drops cancelled ones, lets curl work, collects the
    // finished and then sleeps. The lock is held only to swap the queue out, so Add never waits
    // for curl's network work.
    void Run() {
        platform::NameThisThread("http-transfers");
        for (;;) {
            std::vector<std::shared_ptr<THttpTransfer>> added;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) break;
                added.swap(pending_);
            }
            for (auto& transfer : added)
                Begin(std::move(transfer));
            DropCancelled();
            int running = 0;
            curl_.multi_perform(multi_, &running);
            while (CURLMsg* message = curl_.multi_info_read(multi_, &running)) {
                if (message->msg != CURLMSG_DONE) continue;
                // Both values are read before the call because Finish destroys the easy handle,
                // and the message does not outlive it.
                Finish(message->easy_handle, message->data.result);
            }
            // Sleeps until a socket is ready, a curl timer is due, a wake-up comes or 1000 ms have
            // passed.
            curl_.multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        // Shut-down: every transfer still running ends as failed before curl goes.
        for (auto& transfer : active_)
            End(*transfer, false);
        active_.clear();
        std::lock_guard lock(mutex_);
        // Transfers queued after the last swap never reached Begin and have no easy handle, so
        // only their state is set.
        for (auto& transfer : pending_)
            transfer->state.store(THttpTransfer::Failed, std::memory_order_release);
        pending_.clear();
    }

    void Begin(std::shared_ptr<THttpTransfer> transfer) {
        CURL* easy = curl_.easy_init();
        if (!easy) {
            transfer->state.store(THttpTransfer::Failed, std::memory_order_release);
            return;
        }
        const THttpLimits& limits = transfer->limits;
        curl_.easy_setopt(easy, CURLOPT_URL, transfer->address.c_str());
        curl_.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_.easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(limits.maxRedirects));
        // An empty proxy turns off the one the environment names as well.
        curl_.easy_setopt(easy, CURLOPT_PROXY, "");
        curl_.easy_setopt(easy, CURLOPT_NOPROXY, "*");
        curl_.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        // 2 requires the certificate to name the host that was asked for.
        curl_.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        // Keeps curl from using signals for its timeouts, which would not suit a process with
        // several threads.
        curl_.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeoutMs));
        curl_.easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalTimeoutMs));
        // Stops a body whose announced size is already too large; WriteBody counts the bytes for
        // servers that announce none.
        curl_.easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
        curl_.easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
        // A raw pointer is enough: active_ keeps the transfer alive until End has cleaned up the
        // easy handle.
        curl_.easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_.easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
        transfer->easy = easy;
        curl_.multi_add_handle(multi_, easy);
        active_.push_back(std::move(transfer));
    }

    void Finish(CURL* easy, CURLcode result) {
        auto found = std::find_if(active_.begin(), active_.end(),
                                  [&](const auto& transfer) { return transfer->easy == easy; });
        if (found == active_.end()) return;
        long status = 0;
        curl_.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        // Curl reports CURLE_OK for an error page as well, so a 404 with a complete body fails
        // only by the status test. The status has to be read before End destroys the handle.
        const bool ok = result == CURLE_OK && !(*found)->overLimit && status < 400;
        End(**found, ok);
        active_.erase(found);
    }

    // Moves the cancelled transfers behind the others, ends them and cuts them off: a, b
    // (cancelled), c becomes a, c and then b. The order of the rest is kept.
    void DropCancelled() {
        auto cancelled = std::stable_partition(active_.begin(), active_.end(), [](const auto& transfer) {
            return !transfer->cancelled.load(std::memory_order_relaxed);
        });
        for (auto it = cancelled; it != active_.end(); ++it)
            End(**it, false);
        active_.erase(cancelled, active_.end());
    }

    // The handle leaves the multi handle before it is destroyed. The state is stored last, since
    // from then on the owner may take the body; nothing here may touch the transfer's body after
    // that.
    void End(THttpTransfer& transfer, bool ok) {
        curl_.multi_remove_handle(multi_, transfer.easy);
        curl_.easy_cleanup(transfer.easy);
        transfer.easy = nullptr;
        // The swap releases the memory, which clear() need not do, while the owner may keep the
        // failed download for long.
        if (!ok) std::string().swap(transfer.body);
        transfer.state.store(ok ? THttpTransfer::Done : THttpTransfer::Failed, std::memory_order_release);
    }

    const TCurlApi& curl_;
    // Guards stopping_ and pending_. Add takes it while StartHttpGet holds engineMutex, so
    // engineMutex must not be taken under it.
    std::mutex mutex_;
    bool stopping_ = false;
    std::vector<std::shared_ptr<THttpTransfer>> pending_;
    std::vector<std::shared_ptr<THttpTransfer>> active_;  // the transfer thread's alone
    CURLM* multi_ = nullptr;
    std::thread thread_;
};

std::mutex engineMutex;
std::unique_ptr<THttpEngine> engine;

}  // namespace

void SetHttpLimits(const THttpLimits& limits) {
    std::lock_guard lock(limitsMutex);
    currentLimits = limits;
}

THttpLimits GetHttpLimits() {
    std::lock_guard lock(limitsMutex);
    return currentLimits;
}

THttpDownload::THttpDownload(std::shared_ptr<THttpTransfer> transfer) : transfer_(std::move(transfer)) {}

// The flag is set before the wake-up so that the loop finds it on its next turn. Holding
// engineMutex keeps ShutdownHttp from taking the engine away during Wake.
THttpDownload::~THttpDownload() {
    if (transfer_->state.load(std::memory_order_acquire) != THttpTransfer::Running) return;
    transfer_->cancelled.store(true, std::memory_order_relaxed);
    std::lock_guard lock(engineMutex);
    if (engine) engine->Wake();
}

bool THttpDownload::IsDone() const {
    return transfer_->state.load(std::memory_order_acquire) != THttpTransfer::Running;
}

bool THttpDownload::Succeeded() const {
    return transfer_->state.load(std::memory_order_acquire) == THttpTransfer::Done;
}

std::string THttpDownload::TakeBody() {
    std::string body;
    // The swap leaves the transfer's body empty, hence the empty answer to a second call.
    if (Succeeded()) body.swap(transfer_->body);
    return body;
}

// Never returns null: each failure to start gives a download whose state is already Failed.
std::unique_ptr<THttpDownload> StartHttpGet(std::string_view address) {
    auto transfer = std::make_shared<THttpTransfer>();
    transfer->address = address;
    transfer->limits = GetHttpLimits();
    auto download = std::make_unique<THttpDownload>(transfer);
    if (!IsAllowedAddress(address)) {
        transfer->state.store(THttpTransfer::Failed, std::memory_order_release);
        return download;
    }
    // Held from the test to Add, so that two first downloads cannot create two engines and a
    // shutdown cannot come between.
    std::lock_guard lock(engineMutex);
    if (!engine) {
        const TCurlApi* curl = Curl();
        if (!curl) {
            transfer->state.store(THttpTransfer::Failed, std::memory_order_release);
            return download;
        }
        engine = std::make_unique<THttpEngine>(*curl);
    }
    engine->Add(std::move(transfer));
    return download;
}

void ShutdownHttp() {
    // The engine is moved out under the lock but joined outside it, so other callers do not wait
    // for the join.
    std::unique_ptr<THttpEngine> ending;
    {
        std::lock_guard lock(engineMutex);
        ending = std::move(engine);
    }
    ending.reset();
}

}  // namespace kavo
