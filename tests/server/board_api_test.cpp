// Reading the board over HTTP: the JSON of each board, paging, the runs
// around one, the run files, and the pages with every name escaped.
#include "board_harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using board_test::BoardHarness;
using board_test::Reply;

// Runs in these tests go straight into the store through seed(), so any call of this verifier
// means a request took a wrong path. ADD_FAILURE marks the test failed without stopping it, and
// the 2 returned afterwards is a refusal, so the server still gets a usable answer.
board::VerifyFn neverCalled() {
    return [](const std::uint8_t*, std::size_t, board::Verified&, std::string& why) {
        ADD_FAILURE() << "nothing here is submitted";
        why = "not in this test";
        return 2;
    };
}

// Holds all five characters that HTML escaping has to deal with: both angle brackets, both kinds
// of quote and the ampersand.
const std::string kMarkup = "<script>alert('x')</script>\"&";

// Run n: total 1000 * n, accepted at n seconds, named "p<n>" (run 7 carries markup).
std::int64_t seed(board::Store& store, int n, const std::string& boardDay = "") {
    board::NewRun r;
    r.name = n == 7 ? kMarkup : "p" + std::to_string(n);
    r.contentSha256 = "sha" + std::to_string(n);
    // The zero and 0xff bytes would be lost or changed if the file were handled as text anywhere
    // on its way. The cast is needed because braces refuse to narrow an int; it keeps n only up to
    // 255.
    r.file = {'K', 'R', std::uint8_t(n), 0, 0xff};
    // The half is exact in a double, so the JSON can be compared as text: run 3 gives 3000.5.
    r.total = 1000.0 * n + 0.5;
    r.stageScores[0] = 1000.0 * n;
    r.stageScores[1] = 0.5;
    r.stageCleared[0] = 1;
    r.frames = 1234;
    r.startedAt = "2027-01-01T00:00:00";
    r.runDaily = r.boardDay = boardDay;
    // Widened before multiplying, since n * 1000000 in plain int would overflow from n = 2148.
    r.acceptedAtMicros = std::int64_t(n) * 1000000 + 1'798'761'600'000'000;  // 2027-01-01T00:00:0nZ
    return store.insert(r).id;
}

// The parameter is the kind of database; every test below runs once for each kind, on a fresh one.
class BoardApiTest : public testing::TestWithParam<std::string> {};

TEST_P(BoardApiTest, BoardsAreJsonEntriesInRankOrder) {
    BoardHarness board(GetParam(), neverCalled());
    std::vector<std::int64_t> ids;
    // Ids are kept in order of n, so ids[n - 1] belongs to run n. Only run 2 counts for a day.
    for (int n = 1; n <= 3; ++n) ids.push_back(seed(board.store(), n, n == 2 ? "2027-01-01" : ""));
    Reply all = board.get("/api/boards/all?limit=2");
    EXPECT_EQ(all.status, 200);
    EXPECT_EQ(all.headers["content-type"], "application/json");
    // The whole body is compared, so field order, number format (3000 without a decimal point) and
    // null for a run with no day are all fixed here. Run 1 is cut off by the limit of 2.
    EXPECT_EQ(all.body,
              "{\"entries\":[{\"rank\":1,\"id\":" + std::to_string(ids[2]) +
                  ",\"name\":\"p3\",\"total\":3000.5,\"stageScores\":[3000,0.5,0,0],"
                  "\"date\":\"2027-01-01T00:00:03Z\",\"daily\":null},"
                  "{\"rank\":2,\"id\":" + std::to_string(ids[1]) +
                  ",\"name\":\"p2\",\"total\":2000.5,\"stageScores\":[2000,0.5,0,0],"
                  "\"date\":\"2027-01-01T00:00:02Z\",\"daily\":\"2027-01-01\"}]}");
    Reply daily = board.get("/api/boards/daily/2027-01-01");
    // Ranks are counted within the day: run 2 is second on the whole board but first here.
    EXPECT_NE(daily.body.find("\"rank\":1,\"id\":" + std::to_string(ids[1]) + ","), std::string::npos);
    EXPECT_EQ(daily.body.find("\"p3\""), std::string::npos);
    EXPECT_EQ(board.get("/api/boards/daily/2027-01-02").body, "{\"entries\":[]}");
    // Rank comes from the place on the whole board, not on the page: skipping two entries leaves
    // run 1, still with rank 3.
    Reply page = board.get("/api/boards/all?limit=1&offset=2");
    EXPECT_NE(page.body.find("\"rank\":3,\"id\":" + std::to_string(ids[0]) + ","), std::string::npos);
    // All three runs are seeded with the same score in this stage, so they tie. The test asks only
    // that a third rank exists, not which run holds it.
    Reply stage = board.get("/api/boards/stage/2?limit=100");
    EXPECT_NE(stage.body.find("\"rank\":3,"), std::string::npos);
}

TEST_P(BoardApiTest, PagesAreAtMostAHundredAndAroundGivesTenEachSide) {
    BoardHarness board(GetParam(), neverCalled());
    std::vector<std::int64_t> ids;
    // Totals rise with n, so run n of 130 ranks 131 - n.
    for (int n = 1; n <= 130; ++n) ids.push_back(seed(board.store(), n));
    // Counts entries by their rank field. The search position moves one past each match, or find
    // would return the same one forever.
    auto count = [](const std::string& body) {
        std::size_t k = 0, at = 0;
        while ((at = body.find("\"rank\":", at)) != std::string::npos) ++k, ++at;
        return k;
    };
    // Too large a limit is cut to 100 rather than refused; with no limit given a page has 20.
    EXPECT_EQ(count(board.get("/api/boards/all?limit=1000").body), 100u);
    EXPECT_EQ(count(board.get("/api/boards/all").body), 20u);
    // Run 100 of 130 ranks 31st: ranks 21 to 41.
    Reply around = board.get("/api/boards/all?around=" + std::to_string(ids[99]));
    // Ten above, the run itself and ten below.
    EXPECT_EQ(count(around.body), 21u);
    // Offset 13 is just past the opening {"entries":[{ so this also proves that rank 21 is the
    // first entry.
    EXPECT_EQ(around.body.find("\"rank\":21,"), 13u);
    EXPECT_NE(around.body.find("\"rank\":31,\"id\":" + std::to_string(ids[99]) + ","), std::string::npos);
    EXPECT_NE(around.body.find("\"rank\":41,"), std::string::npos);
    // At the top there is nothing above.
    Reply top = board.get("/api/boards/all?around=" + std::to_string(ids[129]));
    EXPECT_EQ(count(top.body), 11u);
    EXPECT_EQ(top.body.find("\"rank\":1,"), 13u);
    // At the bottom, nothing below.
    EXPECT_EQ(count(board.get("/api/boards/all?around=" + std::to_string(ids[0])).body), 11u);
}

TEST_P(BoardApiTest, ARunFileComesBackByteForByte) {
    BoardHarness board(GetParam(), neverCalled());
    std::int64_t id = seed(board.store(), 9);
    Reply r = board.get("/api/runs/" + std::to_string(id));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.headers["content-type"], "application/octet-stream");
    // The length is given because the literal contains a zero byte; without it the string would
    // end after three characters.
    EXPECT_EQ(r.body, std::string("KR\x09\x00\xff", 5));
    EXPECT_NE(r.headers["content-disposition"].find(".krun"), std::string::npos);
}

TEST_P(BoardApiTest, NamesAreEscapedEverywhereTheyAreShown) {
    BoardHarness board(GetParam(), neverCalled());
    std::int64_t id = seed(board.store(), 7, "2027-01-01");
    // Run 7 is the one named with markup; it shows on the front page and on its own page.
    for (const std::string& target : {std::string("/"), "/runs/" + std::to_string(id)}) {
        Reply page = board.get(target);
        EXPECT_EQ(page.status, 200) << target;
        EXPECT_EQ(page.headers["content-type"], "text/html; charset=utf-8");
        // Looks for any opening script tag, so these two pages can't carry one of their own either
        // without failing here.
        EXPECT_EQ(page.body.find("<script"), std::string::npos) << target;
        EXPECT_EQ(page.body.find("alert('x')"), std::string::npos) << target;
        EXPECT_NE(page.headers["content-security-policy"].find("default-src 'none'"), std::string::npos);
    }
    Reply run = board.get("/runs/" + std::to_string(id));
    EXPECT_NE(run.body.find("<h1>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&quot;&amp;</h1>"), std::string::npos);
    // Here the name sits inside an attribute, where a raw double quote would end the value early.
    EXPECT_NE(run.body.find("og:title\" content=\"&lt;script&gt;"), std::string::npos);
    EXPECT_NE(run.body.find("<strong>7000</strong>"), std::string::npos);
    Reply json = board.get("/api/boards/all");
    EXPECT_NE(json.body.find("\"name\":\"\\u003cscript\\u003ealert('x')\\u003c/script\\u003e\\\"\\u0026\""),
              std::string::npos)
        << json.body;
    EXPECT_EQ(board.get("/runs/999999").status, 404);
}

TEST_P(BoardApiTest, TheSiteIsServedFromItsFolderOnly) {
    namespace fs = std::filesystem;
    // The process id keeps test programs running at the same time out of each other's folder;
    // anything left under the same name is removed first.
    fs::path site = fs::temp_directory_path() / ("kestravon-site-" + std::to_string(getpid()));
    fs::remove_all(site);
    fs::create_directories(site / "sub");
    // Each stream is a temporary, closed at the end of its statement, so the files are complete
    // before the board starts.
    std::ofstream(site / "index.html") << "<html><body><p>game</p></body></html>";
    std::ofstream(site / "game.wasm") << "wasm";
    std::ofstream(site / "sub" / "a.js") << "js";
    std::ofstream(site / ".hidden") << "secret";
    fs::create_symlink("/etc/passwd", site / "passwd.txt");
    board::ServerOptions options;
    options.site = site.string();
    {
        // The inner block stops the board before the folder it serves is removed.
        BoardHarness board(GetParam(), neverCalled(), options);
        // A null type means the content type is not checked.
        struct Case { const char* target; int status; const char* type; } cases[] = {
            {"/play/", 200, "text/html; charset=utf-8"},
            {"/play", 200, "text/html; charset=utf-8"},
            {"/play/index.html", 200, "text/html; charset=utf-8"},
            {"/play/game.wasm", 200, "application/wasm"},
            {"/play/sub/a.js", 200, "text/javascript"},
            {"/play/sub", 404, nullptr},
            {"/play/.hidden", 404, nullptr},
            {"/play/passwd.txt", 404, nullptr},     // a link out of the site
            {"/play/sub/../index.html", 404, nullptr},
            {"/play/%2e%2e/%2e%2e/etc/passwd", 404, nullptr},
            {"/play/missing.js", 404, nullptr},
        };
        for (auto c : cases) {
            Reply r = board.get(c.target);
            EXPECT_EQ(r.status, c.status) << c.target;
            if (c.type) {
                EXPECT_EQ(r.headers["content-type"], c.type) << c.target;
            }
            // Checked whatever the status, so a password file sent with an error code would be
            // noticed too.
            EXPECT_EQ(r.body.find("root:"), std::string::npos) << c.target;
        }
        EXPECT_EQ(board.get("/play/game.wasm").body, "wasm");
        // The game's page as the board serves it loads the board's part.
        EXPECT_EQ(board.get("/play/").body,
                  "<html><body><p>game</p><script src=\"/board-send.js\" defer></script>\n</body></html>");
        // This script lives outside /play/, but is served only when a site folder is given;
        // hostile_input_test.cpp expects 404 without one.
        Reply script = board.get("/board-send.js");
        EXPECT_EQ(script.status, 200);
        EXPECT_EQ(script.headers["content-type"], "text/javascript");
        EXPECT_NE(script.body.find("Send to the board"), std::string::npos);
    }
    fs::remove_all(site);
}

// The last argument names each instance after its database, so a failure shows which one it came
// from.
INSTANTIATE_TEST_SUITE_P(Databases, BoardApiTest, testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
