#pragma once
// A small HTTP/1.0 server on 127.0.0.1 for the download tests: each path answers as the test set it,
// so no test reaches the network. One thread accepts; each connection has a thread of its own.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kavo::test {

struct LocalHttpAnswer {
    int status = 200;
    std::string body;
    std::string location;  // a Location header, for redirects
    bool hold = false;     // answers only after Release()
    bool silent = false;   // never answers
};

class LocalHttpServer {
public:
    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // Unknown paths answer 404.
    void Serve(const std::string& path, LocalHttpAnswer answer);
    void Serve(const std::string& path, int status, std::string body) {
        Serve(path, LocalHttpAnswer{status, std::move(body), {}, false, false});
    }
    void Redirect(const std::string& path, std::string location) {
        Serve(path, LocalHttpAnswer{302, {}, std::move(location), false, false});
    }
    void Hold(const std::string& path, std::string body) {
        Serve(path, LocalHttpAnswer{200, std::move(body), {}, true, false});
    }
    void Silent(const std::string& path) { Serve(path, LocalHttpAnswer{200, {}, {}, false, true}); }
    std::string Url(std::string_view path) const;
    // Lets held answers go.
    void Release();
    int Requests() const;

private:
    void Accept();
    void Answer(int socket);

    int listener_ = -1;
    uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool releasing_ = false;
    bool stopping_ = false;
    int requests_ = 0;
    std::map<std::string, LocalHttpAnswer> answers_;
    std::vector<int> sockets_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

}  // namespace kavo::test
