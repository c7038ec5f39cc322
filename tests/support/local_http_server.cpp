/*
 * Serves canned answers over loopback sockets. The acceptor thread records each connection and
 * starts a thread for it, which reads one request, looks its path up and sends the answer. One
 * mutex guards the answers, the counter, the socket and thread lists and both flags; held and
 * silent connections wait on the condition variable under it.
 */
#include "tests/support/local_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace kavo::test {

LocalHttpServer::LocalHttpServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left at zero, so the system picks a free one and getsockname reads it back.
    // Listening starts before the constructor returns, so clients can connect at once.
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no local listener");
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
}

LocalHttpServer::~LocalHttpServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        releasing_ = true;
        // Shutting the sockets down ends any recv or send still blocked. They are closed only
        // after the joins, so no thread is left using a descriptor number that the system could
        // hand out again.
        for (const int socket : sockets_) shutdown(socket, SHUT_RDWR);
    }
    released_.notify_all();
    shutdown(listener_, SHUT_RDWR);
    // Once the acceptor has ended, nothing adds to threads_ or sockets_, so both are read below
    // without the lock. Holding it while joining would block the connection threads that need it.
    acceptor_.join();
    close(listener_);
    for (auto& thread : threads_) thread.join();
    for (const int socket : sockets_) close(socket);
}

void LocalHttpServer::Serve(const std::string& path, LocalHttpAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_[path] = std::move(answer);
}

std::string LocalHttpServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void LocalHttpServer::Release() {
    {
        std::lock_guard lock(mutex_);
        // Stays set, so paths held later answer without waiting.
        releasing_ = true;
    }
    released_.notify_all();
}

int LocalHttpServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void LocalHttpServer::Accept() {
    for (;;) {
        const int socket = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) return;
        std::lock_guard lock(mutex_);
        // A connection accepted during shutdown missed the destructor's pass over sockets_, so it
        // is closed here.
        if (stopping_) {
            close(socket);
            return;
        }
        sockets_.push_back(socket);
        threads_.emplace_back([this, socket] { Answer(socket); });
    }
}

void LocalHttpServer::Answer(int socket) {
    std::string request;
    char buffer[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) return;
        request.append(buffer, static_cast<size_t>(got));
    }
    // The path lies between the first two spaces: in "GET /a HTTP/1.1" start is 4 and two
    // characters are taken.
    const size_t start = request.find(' ') + 1;
    const std::string path = request.substr(start, request.find(' ', start) - start);
    LocalHttpAnswer answer{404, "missing", {}, false, false};
    {
        std::unique_lock lock(mutex_);
        // Counted before any wait, so held and silent requests are included.
        ++requests_;
        // The answer is copied, so the lock need not be held while sending.
        if (auto found = answers_.find(path); found != answers_.end()) answer = found->second;
        if (answer.silent) {
            released_.wait(lock, [this] { return stopping_; });
            return;
        }
        if (answer.hold) released_.wait(lock, [this] { return releasing_; });
        if (stopping_) return;
    }
    std::string reply = "HTTP/1.0 " + std::to_string(answer.status) + " X\r\nContent-Length: " +
                        std::to_string(answer.body.size()) + "\r\n";
    if (!answer.location.empty()) reply += "Location: " + answer.location + "\r\n";
    reply += "Connection: close\r\n\r\n" + answer.body;
    // send may take only part of the reply, so the loop goes on from what was sent.
    for (size_t sent = 0; sent < reply.size();) {
        const ssize_t put = send(socket, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (put <= 0) return;
        sent += static_cast<size_t>(put);
    }
    shutdown(socket, SHUT_WR);
}

}  // namespace kavo::test
