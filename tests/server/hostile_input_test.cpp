// What a board gets from the open network: bad paths, bad names, bodies too
// large, slow and idle clients, floods. None of it reaches the verifier, and
// the board keeps answering everyone else.
#include "board_harness.h"
#include "names.h"
#include "routes.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using board_test::BoardHarness;
using board_test::Connection;
using board_test::Reply;
using board_test::requestText;

// Counts the runs that reached verification; refuses them all.
struct VerifierProbe {
    std::atomic<int> calls{0};
    board::VerifyFn fn() {
        return [this](const std::uint8_t*, std::size_t, board::Verified&, std::string& why) {
            ++calls;
            why = "refused by the test";
            return 2;
        };
    }
};

board::ServerOptions rate(double perMinute) {
    board::ServerOptions o;
    o.submissionsPerMinute = perMinute;
    return o;
}

board::ServerOptions deadline(std::chrono::seconds body) {
    board::ServerOptions o;
    o.bodyDeadline = body;
    return o;
}

class HostileInputTest : public testing::TestWithParam<std::string> {
protected:
    VerifierProbe probe;
};

TEST_P(HostileInputTest, PathsOutsideTheApiAreNotFound) {
    BoardHarness board(GetParam(), probe.fn());
    struct Case { const char* method; const char* target; int status; } cases[] = {
        {"GET", "/api/runs/1", 404},                       // no such run
        {"GET", "/api/runs/0", 404},
        {"GET", "/api/runs/01", 404},
        {"GET", "/api/runs/-1", 404},
        {"GET", "/api/runs/1.krun", 404},
        {"GET", "/api/runs/99999999999999999999999", 404},
        {"GET", "/api/runs/../../etc/passwd", 404},
        {"GET", "/api/runs/%2e%2e%2f%2e%2e%2fetc%2fpasswd", 404},
        {"GET", "/api/runs/1%00", 404},
        {"GET", "/api/runs//1", 404},
        {"GET", "/runs/1", 404},
        {"GET", "/play/index.html", 404},                  // no site given
        {"GET", "/board-send.js", 404},
        {"GET", "/play/../../etc/passwd", 404},
        {"GET", "/api/boards/daily/2027-02-29", 404},
        {"GET", "/api/boards/daily/2027-1-01", 404},
        {"GET", "/api/boards/daily/2028-02-29", 200},
        {"GET", "/api/boards/stage/0", 404},
        {"GET", "/api/boards/stage/5", 404},
        {"GET", "/api/boards/stage/1", 200},
        {"GET", "/api/boards/all/", 404},
        {"GET", "/api/boards/all?limit=0", 400},
        {"GET", "/api/boards/all?limit=ten", 400},
        {"GET", "/api/boards/all?offset=-3", 400},
        {"GET", "/api/boards/all?around=1", 404},          // not on the board
        {"GET", "/api/boards/all?around=x", 400},
        {"GET", "/api/runs", 405},
        {"DELETE", "/api/runs/1", 405},
        {"PUT", "/api/runs", 405},
        {"POST", "/api/boards/all", 405},
        {"GET", "/nothing", 404},
    };
    for (auto c : cases) {
        Reply r = board_test::request(board.port(), c.method, c.target);
        EXPECT_EQ(r.status, c.status) << c.method << " " << c.target;
    }
    EXPECT_EQ(probe.calls, 0);
}

TEST_P(HostileInputTest, NamesThatAreNotNamesAreRefusedBeforeTheBody) {
    BoardHarness board(GetParam(), probe.fn(), rate(1000));
    const char* names[] = {
        "",                                           // empty
        "?",                                          // no name at all (below)
        "abcdefghijklmnopqrstu",                      // 21 characters
        "%01abc", "a%0Ab", "a%00b", "tab%09", "%7F",  // control characters
        "a%E2%80%8Bb",                                // zero-width space (formatting)
        "%E2%80%AEevil",                              // right-to-left override
        "a%E2%80%A8b",                                // line separator
        "%FF%FE",                                     // not UTF-8
        "%C0%AF",                                     // overlong '/'
        "%ED%A0%80",                                  // a surrogate
        "%EE%80%80",                                  // private use
        "%20%20%20",                                  // nothing to show
    };
    for (const char* n : names) {
        std::string target = std::string(n) == "?" ? "/api/runs" : std::string("/api/runs?name=") + n;
        Reply r = board.post(target, "KRUN");
        EXPECT_EQ(r.status, 400) << n;
        EXPECT_NE(r.body.find("\"error\":"), std::string::npos) << n;
    }
    EXPECT_EQ(probe.calls, 0);
}

TEST(Names, AreKeptInNfcAndCountedInCharacters) {
    std::string why;
    // "e" + combining acute becomes one character.
    EXPECT_EQ(board::normaliseName("Jose\xcc\x81", why), "Jos\xc3\xa9");
    // Twenty characters of three bytes each are allowed.
    std::string twenty;
    for (int k = 0; k < 20; ++k) twenty += "\xe3\x82\xb1";
    EXPECT_EQ(board::normaliseName(twenty, why), twenty);
    EXPECT_FALSE(board::normaliseName(twenty + "a", why));
    EXPECT_EQ(board::normaliseName("<b>'\"; DROP", why), "<b>'\"; DROP");
    EXPECT_EQ(board::normaliseName("a b", why), "a b");
}

TEST_P(HostileInputTest, BodiesOverTheLimitAreRefused) {
    BoardHarness board(GetParam(), probe.fn(), rate(1000));
    // Said in advance.
    Reply declared = board.post("/api/runs?name=big", std::string(64 * 1024 + 1, 'x'));
    EXPECT_EQ(declared.status, 413);
    // Found while reading: chunked, no length given.
    Connection c(board.port());
    std::string head = "POST /api/runs?name=big HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                       "Transfer-Encoding: chunked\r\nContent-Type: application/octet-stream\r\n\r\n";
    std::string chunk(8192, 'y');
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    std::string body;
    for (int k = 0; k < 9; ++k) body += size + chunk + "\r\n";
    c.send(head + body + "0\r\n\r\n");
    EXPECT_EQ(c.read().status, 413);
    // And without end: cut off, not read forever.
    Connection endless(board.port());
    endless.send(head);
    bool cut = false;
    for (int k = 0; k < 400 && !cut; ++k) cut = !endless.send(size + chunk + "\r\n");
    EXPECT_TRUE(cut || endless.closedByServer(std::chrono::seconds(5)));
    EXPECT_EQ(probe.calls, 0);
}

TEST_P(HostileInputTest, AFloodFromOneAddressIsRefusedAndOthersAreServed) {
    board::ServerOptions options;
    options.trustedProxies = {"127.0.0.1"};
    BoardHarness board(GetParam(), probe.fn(), options);
    auto from = [](const char* a) { return std::string("X-Forwarded-For: ") + a + "\r\n"; };
    // Ten a minute by default; a bad name still spends a submission.
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(board.post("/api/runs?name=%01", "x", from("203.0.113.5")).status, 400) << k;
    Reply refused = board.post("/api/runs?name=%01", "x", from("203.0.113.5"));
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.headers["retry-after"], "60");
    // The proxy's own address in the chain does not hide the client.
    EXPECT_EQ(board.post("/api/runs?name=%01", "x", from("203.0.113.5, 127.0.0.1")).status, 429);
    // Another address, and reads from the flooding one, are answered.
    EXPECT_EQ(board.post("/api/runs?name=%01", "x", from("203.0.113.6")).status, 400);
    EXPECT_EQ(board_test::request(board.port(), "GET", "/api/boards/all", "", from("203.0.113.5")).status, 200);
}

TEST_P(HostileInputTest, ForwardedForIsIgnoredFromUntrustedPeers) {
    BoardHarness board(GetParam(), probe.fn(), rate(3));
    for (int k = 0; k < 3; ++k) {
        std::string xff = "X-Forwarded-For: 198.51.100." + std::to_string(k) + "\r\n";
        EXPECT_EQ(board.post("/api/runs?name=%01", "x", xff).status, 400);
    }
    EXPECT_EQ(board.post("/api/runs?name=%01", "x", "X-Forwarded-For: 198.51.100.99\r\n").status, 429);
    auto log = board.log(4);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find(" 127.0.0.1 "), std::string::npos) << log.back();
}

TEST_P(HostileInputTest, ASlowClientIsCutOffAndDoesNotHoldUpOthers) {
    BoardHarness board(GetParam(), probe.fn(), deadline(std::chrono::seconds(2)));
    Connection slow(board.port());
    slow.send("POST /api/runs?name=slow HTTP/1.1\r\nHost: x\r\nContent-Type: application/octet-stream\r\n"
              "Content-Length: 1000\r\n\r\n");
    bool cut = false;
    for (int second = 0; second < 6 && !cut; ++second) {
        // Others are answered while the slow one trickles.
        EXPECT_EQ(board.get("/api/boards/all").status, 200);
        cut = !slow.send("k") || slow.closedByServer(std::chrono::milliseconds(1000));
    }
    EXPECT_TRUE(cut);
    EXPECT_EQ(probe.calls, 0);
}

TEST_P(HostileInputTest, AThousandIdleConnectionsDoNotStarveTheBoard) {
    BoardHarness board(GetParam(), probe.fn());
    std::vector<std::unique_ptr<Connection>> idle;
    for (int k = 0; k < 1000; ++k) {
        idle.push_back(std::make_unique<Connection>(board.port()));
        // Half of them have had an answer and keep the connection open.
        if (k % 2) {
            idle.back()->send("GET /api/boards/all HTTP/1.1\r\nHost: x\r\n\r\n");
            ASSERT_EQ(idle.back()->read().status, 200) << k;
        }
    }
    for (int k = 0; k < 20; ++k) EXPECT_EQ(board.get("/api/boards/all?limit=5").status, 200);
    EXPECT_EQ(board.get("/").status, 200);
}

TEST_P(HostileInputTest, TheLogHasOneLinePerRequestAndNoInjectedLines) {
    BoardHarness board(GetParam(), probe.fn());
    // Each line is written just after its answer, by whichever of the board's
    // threads answered: wait for it before the next request, so the lines
    // come in the order asked.
    board.get("/api/boards/all");
    board.log(1);
    board.get("/x%0Ainjected%0D%0Aline");
    board.log(2);
    board.post("/api/runs?name=%01", "x");
    auto log = board.log(3);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[0].find("GET /api/boards/all 200"), std::string::npos) << log[0];
    EXPECT_EQ(log[1].find('\n'), std::string::npos);
    EXPECT_EQ(log[1].find('\r'), std::string::npos);
    EXPECT_NE(log[2].find("POST /api/runs 400"), std::string::npos) << log[2];
}

INSTANTIATE_TEST_SUITE_P(Databases, HostileInputTest, testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
