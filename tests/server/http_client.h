// A small HTTP/1.1 client over plain sockets, so the tests can also be the
// clients a server meets in the wild: slow, idle, oversized, malformed.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <stdexcept>
#include <string>

namespace board_test {

struct Reply {
    int status = 0;  // 0: the connection closed with no answer
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

// One TCP connection to a server on the loopback address, closed with the object. Bytes received
// beyond the current reply stay in buffer_, so read() can be called again on the same connection
// and starts where the last counted reply ended.
class Connection {
public:
    explicit Connection(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("cannot connect");
    }
    ~Connection() { if (fd_ >= 0) close(fd_); }
    // A copy would hold the same descriptor, and both destructors would close it.
    Connection(const Connection&) = delete;

    // One ::send may take only part of the bytes, so the loop goes on from what was accepted.
    // MSG_NOSIGNAL turns a write to a closed peer into a false result; without it SIGPIPE would
    // end the whole test process.
    bool send(const std::string& bytes) {
        std::size_t at = 0;
        while (at < bytes.size()) {
            ssize_t n = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += std::size_t(n);
        }
        return true;
    }

    // Reads one reply (Content-Length or to the close).
    Reply read(std::chrono::milliseconds patience = std::chrono::seconds(20)) {
        Reply r;
        // A single deadline covers head and body together, so a server that trickles bytes cannot
        // renew the wait with each one.
        auto deadline = std::chrono::steady_clock::now() + patience;
        std::size_t headEnd;
        // The whole buffer is searched again after each fill, so a blank line split over two
        // chunks is still found. If the head never completes, the reply goes back with status 0.
        while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos)
            if (!fill(deadline)) return r;
        std::string head = buffer_.substr(0, headEnd);
        buffer_.erase(0, headEnd + 4);
        std::size_t lineEnd = head.find("\r\n");
        std::string statusLine = head.substr(0, lineEnd);
        // In "HTTP/1.1 201 Created" the code starts after nine characters, so substr(9, 3) gives
        // "201". A line shorter than 12 characters leaves the status at 0.
        if (statusLine.size() >= 12) r.status = std::stoi(statusLine.substr(9, 3));
        std::size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (at < head.size()) {
            std::size_t end = head.find("\r\n", at);
            if (end == std::string::npos) end = head.size();
            std::string line = head.substr(at, end - at);
            std::size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string key = line.substr(0, colon);
                std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
                std::size_t v = line.find_first_not_of(' ', colon + 1);
                // Leading spaces are dropped, and a header sent twice keeps its last value.
                r.headers[key] = v == std::string::npos ? "" : line.substr(v);
            }
            at = end + 2;
        }
        if (r.headers.count("content-length")) {
            std::size_t length = std::stoul(r.headers["content-length"]);
            // If the connection ends or the time runs out first, the body is whatever arrived,
            // shorter than the announced length.
            while (buffer_.size() < length)
                if (!fill(deadline)) break;
            r.body = buffer_.substr(0, length);
            buffer_.erase(0, std::min(length, buffer_.size()));
        } else {
            // Without a length only the close marks the end, so a server that keeps the connection
            // open holds this loop until the deadline.
            while (fill(deadline)) {
            }
            r.body = std::move(buffer_);
            buffer_.clear();
        }
        return r;
    }

    // True once the server has closed its end.
    bool closedByServer(std::chrono::milliseconds patience) {
        auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            // Waits in steps of 50 ms. Data that arrives meanwhile is thrown away, so a later
            // read() will not see it; a receive error counts as closed too.
            if (poll(&p, 1, 50) > 0) {
                char c[256];
                ssize_t n = recv(fd_, c, sizeof c, 0);
                if (n <= 0) return true;
            }
        }
        return false;
    }

private:
    // Adds at most one chunk to buffer_. False covers timeout, close and error alike.
    bool fill(std::chrono::steady_clock::time_point deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Must come before poll(), which takes a negative timeout as "wait forever".
        if (left.count() <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0) return false;
        char chunk[16384];
        ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer_.append(chunk, std::size_t(n));
        return true;
    }

    int fd_ = -1;
    std::string buffer_;
};

// A POST states its length even when the body is empty. Text in extraHeaders must end each header
// with its own line break, because the next header or the blank line follows directly.
inline std::string requestText(const std::string& method, const std::string& target, const std::string& body = "",
                               const std::string& extraHeaders = "") {
    std::string r = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extraHeaders;
    if (method == "POST" || !body.empty())
        r += "Content-Type: application/octet-stream\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    return r + "\r\n" + body;
}

inline Reply request(int port, const std::string& method, const std::string& target, const std::string& body = "",
                     const std::string& extraHeaders = "") {
    Connection c(port);
    c.send(requestText(method, target, body, extraHeaders));
    return c.read();
}

}  // namespace board_test
