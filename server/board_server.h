// The board's HTTP server: libmicrohttpd with its own epoll threads (never a
// thread per connection), submissions suspended while a verifier re-simulates
// them, reads answered beside them.
#pragma once

#include "store.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace board {

// What the re-simulation of a run found.
struct Verified {
    std::uint32_t format = 0, rules = 0, seed = 0, frames = 0;
    std::string daily;      // "YYYY-MM-DD", or empty when not a daily run
    std::string startedAt;  // the header's local time
    double stageScores[4] = {};
    std::int32_t stageCleared[4] = {};
    double total = 0;
};
// 0: the run's footer matches its re-simulation; 1: it differs; 2: not a run
// of these rules. `why` says what, for 1 and 2.
using VerifyFn = std::function<int(const std::uint8_t*, std::size_t, Verified&, std::string&)>;

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8080;                      // 0: any free port (see BoardServer::port)
    std::string site;                     // the browser build, served under /play/
    double submissionsPerMinute = 10;     // per address
    std::vector<std::string> trustedProxies;
    unsigned verifiers = 0;               // 0: one fewer than the cores, at least one
    unsigned readThreads = 0;             // 0: from the cores, 2 to 4
    std::size_t maxRunBytes = 64 * 1024;
    std::chrono::seconds idleTimeout{15};   // a connection with nothing to say is closed
    std::chrono::seconds bodyDeadline{30};  // a body still arriving after this is cut off
    std::function<std::int64_t()> clock;    // microseconds since 1970, UTC; default: the system's
    std::function<void(const std::string&)> log;  // one line per request; default: stdout
};

class BoardServer {
public:
    BoardServer(Store& store, VerifyFn verify, ServerOptions options);
    ~BoardServer();
    void start();  // throws std::runtime_error when it cannot listen
    int port() const;
    // Turns new requests away (503) and waits (at most `patience`) for the
    // requests already begun, verifications included; then stops.
    void shutDown(std::chrono::seconds patience);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace board
