// kestravon-board --db board.sqlite|postgresql://... [--listen 127.0.0.1:8080]
//                 [--site build-web/site] [--rate 10] [--trusted-proxy ADDR]...
//                 [--verifiers N]
// Ranks only runs it re-simulated itself. SIGTERM or SIGINT: finish the
// requests in hand, then stop.
#include "board_server.h"
#include "rules_verifier.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>

namespace {

// Returns 2 so that main can hand it straight back as the exit status, apart from the 1 of a
// failure while running.
int usage() {
    std::fprintf(stderr,
                 "usage: kestravon-board --db FILE|postgresql://... [--listen HOST:PORT] [--site FOLDER]\n"
                 "                       [--rate PER_MINUTE] [--trusted-proxy ADDRESS]... [--verifiers N]\n");
    return 2;
}

// "127.0.0.1:8080", "[::1]:8080" or ":8080" (127.0.0.1).
bool parseListen(const std::string& s, board::ServerOptions& o) {
    // Splitting at the last colon keeps an IPv6 host whole: "[::1]:8080" gives "[::1]" and "8080",
    // and the brackets come off below.
    std::size_t colon = s.rfind(':');
    if (colon == std::string::npos) return false;
    std::string host = s.substr(0, colon), port = s.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (!host.empty()) o.host = host;
    char* end = nullptr;
    long p = std::strtol(port.c_str(), &end, 10);
    // strtol reads an empty string as 0 with nothing left over, so emptiness needs its own test; a
    // written 0 passes and asks for any free port.
    if (port.empty() || *end || p < 0 || p > 65535) return false;
    o.port = int(p);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string db;
    board::ServerOptions options;
    for (int k = 1; k < argc; ++k) {
        std::string a = argv[k];
        // Moves k on only when an argument follows. The option's name is compared first in each
        // branch, so a value is consumed only by the option that matched; an option left last
        // without one falls through to usage().
        auto value = [&]() -> const char* { return k + 1 < argc ? argv[++k] : nullptr; };
        const char* v = nullptr;
        if (a == "--db" && (v = value())) db = v;
        else if (a == "--listen" && (v = value())) {
            if (!parseListen(v, options)) return usage();
        } else if (a == "--site" && (v = value())) options.site = v;
        else if (a == "--rate" && (v = value())) {
            char* end = nullptr;
            options.submissionsPerMinute = std::strtod(v, &end);
            // The negated comparison turns away NaN along with zero and negative rates.
            if (*end || !(options.submissionsPerMinute > 0)) return usage();
        } else if (a == "--trusted-proxy" && (v = value())) options.trustedProxies.push_back(v);
        else if (a == "--verifiers" && (v = value())) options.verifiers = unsigned(std::atoi(v));
        else return usage();
    }
    if (db.empty()) return usage();

    // The signals are taken by this thread alone, through sigwait.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    // Must come before the server starts its threads, which inherit this mask; an unblocked thread
    // could take the signal and end the process before sigwait saw it.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    // Writing to a connection the client has closed then fails with an error instead of killing
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        auto store = board::openStore(db);
        // Declared after the store it refers to, so it is destroyed first, also when start()
        // throws.
        board::BoardServer server(*store, board::rulesVerifier(), options);
        server.start();
        std::printf("kestravon-board: %s on %s, listening on http://%s:%d/ (rules %u)\n", store->kind(),
                    db.rfind("postgres", 0) == 0 ? "PostgreSQL" : db.c_str(), options.host.c_str(),
                    server.port(), unsigned(board::rulesVersion()));
        std::fflush(stdout);
        int signal = 0;
        sigwait(&stop, &signal);
        std::printf("kestravon-board: %s, finishing the requests in hand\n", strsignal(signal));
        std::fflush(stdout);
        server.shutDown(std::chrono::seconds(30));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestravon-board: %s\n", e.what());
        return 1;
    }
    return 0;
}
