// Submitting runs to a board that re-simulates them with the game's rules:
// real run files (the golden runs), the board's own result ranked, edited and
// broken files refused, daily runs on their day's board while the day lasts.
#include "board_harness.h"
#include "golden_runs.h"
#include "rules_verifier.h"
#include "text_out.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace {

using board_test::asString;
using board_test::BoardHarness;
using board_test::goldenRun;
using board_test::Reply;

constexpr std::int64_t kDay = 86'400'000'000;
// Exactly 20819 times kDay, so adding kDay lands on the next UTC midnight.
constexpr std::int64_t k2027_01_01 = 1'798'761'600'000'000;  // 2027-01-01T00:00:00Z

// The clock stands still at the given moment, which lets a test sit exactly on a day's border. The
// limit is raised because one test posts many runs in a row. The lambda holds its own copy of
// micros, since it outlives this call.
board::ServerOptions at(std::int64_t micros) {
    board::ServerOptions o;
    o.submissionsPerMinute = 1000;
    o.clock = [micros] { return micros; };
    return o;
}

// Each test builds its own BoardHarness with its own clock. Several expect the first run to get id
// 1, so a harness has to start on an empty database.
class SubmissionTest : public testing::TestWithParam<std::string> {};

TEST_P(SubmissionTest, AVerifiedRunIsRankedWithTheBoardsOwnResult) {
    // One hour into the day.
    BoardHarness board(GetParam(), board::rulesVerifier(), at(k2027_01_01 + 3600'000'000));
    auto clear = goldenRun("four_stage_clear.krun");
    Reply first = board.post("/api/runs?name=Ace", asString(clear));
    ASSERT_EQ(first.status, 201) << first.body;
    EXPECT_EQ(first.body, "{\"id\":1,\"total\":900000,\"rank\":1,\"daily\":null}");
    EXPECT_EQ(first.headers["location"], "/runs/1");
    // Kept: the file, and the re-simulated scores on the boards.
    EXPECT_EQ(board.get("/api/runs/1").body, asString(clear));
    Reply all = board.get("/api/boards/all");
    // The stage scores add up to the total: 90000 + 180000 + 270000 + 360000 = 900000.
    EXPECT_NE(all.body.find("\"name\":\"Ace\",\"total\":900000,\"stageScores\":[90000,180000,270000,360000]"),
              std::string::npos)
        << all.body;
    // The same file again is already there.
    Reply again = board.post("/api/runs?name=Other", asString(clear));
    // A duplicate is answered with a conflict that names the run already kept, so the sender can
    // still find it.
    EXPECT_EQ(again.status, 409);
    EXPECT_NE(again.body.find("\"id\":1"), std::string::npos);
    // A lower run ranks below it; the same result sent later ranks after it.
    Reply lower = board.post("/api/runs?name=Low", asString(goldenRun("failed_stage.krun")));
    ASSERT_EQ(lower.status, 201) << lower.body;
    EXPECT_NE(lower.body.find("\"total\":5252,\"rank\":2,"), std::string::npos) << lower.body;
    // The clock has not moved since the first post, yet the earlier 900000 keeps rank 1. The new
    // run takes rank 2, ahead of the 5252 that held it.
    Reply tie = board.post("/api/runs?name=Tie", asString(board_test::startedAnotherTime(clear, 5)));
    ASSERT_EQ(tie.status, 201) << tie.body;
    EXPECT_NE(tie.body.find("\"total\":900000,\"rank\":2,"), std::string::npos) << tie.body;
}

TEST_P(SubmissionTest, EditedAndBrokenRunsAreRefused) {
    BoardHarness board(GetParam(), board::rulesVerifier(), at(k2027_01_01));
    auto clear = goldenRun("four_stage_clear.krun");
    // Only the claimed result changes here. The file still reads as a run, so the refusal comes
    // from comparing the claim with the simulation; the expected message is therefore "differs"
    // and not "board can read".
    auto edited = board_test::rewritten(clear, [](runs::RunFile& r) { r.result.total += 1000; });
    auto stage = board_test::rewritten(clear, [](runs::RunFile& r) { r.result.stageScores[2] = 300000; });
    auto rules = board_test::rewritten(clear, [](runs::RunFile& r) { r.header.rules = runs::kRulesVersion + 1; });
    // Past the game's own limit: never simulated.
    auto endless = board_test::rewritten(clear, [](runs::RunFile& r) {
        r.result.frames = runs::kMaxFrames + 1;
    });
    auto flipped = clear;
    // Flips one bit in the middle and keeps the length, so size alone cannot give the change away.
    flipped[flipped.size() / 2] ^= 0x20;
    struct Case { const char* what; std::string body; const char* says; } cases[] = {
        {"footer total edited", asString(edited), "total differs"},
        {"a stage score edited", asString(stage), "differs"},
        {"another rules version", asString(rules), "board can read"},
        {"a byte changed", asString(flipped), "board can read"},
        {"over a million frames", asString(endless), "at most 1000000"},
        {"truncated to half", asString(clear).substr(0, clear.size() / 2), "board can read"},
        {"truncated by one", asString(clear).substr(0, clear.size() - 1), "board can read"},
        {"no magic", "hello, board", "board can read"},
        {"empty", "", "board can read"},
        {"zeros", std::string(4096, '\0'), "board can read"},
    };
    // Every refusal is a 422, down to the empty body, and the text must name the matching reason;
    // a file refused for the wrong reason fails too.
    for (const auto& c : cases) {
        Reply r = board.post("/api/runs?name=Cheat", c.body);
        EXPECT_EQ(r.status, 422) << c.what << ": " << r.body;
        EXPECT_NE(r.body.find(c.says), std::string::npos) << c.what << ": " << r.body;
    }
    // No refused file may leave an entry behind.
    EXPECT_EQ(board.get("/api/boards/all").body, "{\"entries\":[]}");
    // The board is still whole and takes the real run.
    EXPECT_EQ(board.post("/api/runs?name=Fair", asString(clear)).status, 201);
}

TEST_P(SubmissionTest, NamesWithMarkupQuotesAndSqlAreKeptAsText) {
    BoardHarness board(GetParam(), board::rulesVerifier(), at(k2027_01_01));
    // <b>'); DROP runs;--
    Reply r = board.post("/api/runs?name=%3Cb%3E%27%29%3B%20DROP%20runs%3B--",
                         asString(goldenRun("failed_stage.krun")));
    ASSERT_EQ(r.status, 201) << r.body;
    Reply all = board.get("/api/boards/all");
    EXPECT_NE(all.body.find("\"name\":\"\\u003cb\\u003e'); DROP runs;--\""), std::string::npos) << all.body;
    Reply page = board.get("/runs/1");
    EXPECT_NE(page.body.find("&lt;b&gt;&#39;); DROP runs;--"), std::string::npos);
    // Looks through the whole page, so a second place that printed the name without escaping would
    // be found even though the line above passed.
    EXPECT_EQ(page.body.find("<b>"), std::string::npos);
    // The store holds the plain name. Escaping belongs to each output, since JSON and HTML need
    // different forms; escaping before storing would show up twice on the page.
    EXPECT_EQ(board.store().run(1)->name, "<b>'); DROP runs;--");
}

TEST_P(SubmissionTest, ADailyRunRanksOnItsDayOnlyWhileTheDayLasts) {
    auto daily = goldenRun("daily.krun");  // the course of 2027-01-01
    {
        // One second before the day ends.
        BoardHarness board(GetParam(), board::rulesVerifier(), at(k2027_01_01 + kDay - 1'000'000));
        Reply r = board.post("/api/runs?name=OnTime", asString(daily));
        ASSERT_EQ(r.status, 201) << r.body;
        EXPECT_NE(r.body.find("\"daily\":\"2027-01-01\""), std::string::npos) << r.body;
        EXPECT_NE(board.get("/api/boards/daily/2027-01-01").body.find("\"OnTime\""), std::string::npos);
    }
    {
        // Exactly midnight, the first moment of 2027-01-02: the end of the day is exclusive. A new
        // harness is needed because the same file sent to the first one would be a duplicate.
        BoardHarness board(GetParam(), board::rulesVerifier(), at(k2027_01_01 + kDay));
        Reply r = board.post("/api/runs?name=Late", asString(daily));
        ASSERT_EQ(r.status, 201) << r.body;
        EXPECT_NE(r.body.find("\"daily\":null"), std::string::npos) << r.body;
        EXPECT_EQ(board.get("/api/boards/daily/2027-01-01").body, "{\"entries\":[]}");
        Reply all = board.get("/api/boards/all");
        EXPECT_NE(all.body.find("\"name\":\"Late\""), std::string::npos);
        // The reply's null says that the run is on no daily board; the all-time entry still names
        // the day whose course was played.
        EXPECT_NE(all.body.find("\"daily\":\"2027-01-01\""), std::string::npos);
    }
}

TEST_P(SubmissionTest, TheFormOfTheHomePageSendsARun) {
    BoardHarness board(GetParam(), board::rulesVerifier(), at(k2027_01_01));
    auto run = asString(goldenRun("failed_stage.krun"));
    // Builds the multipart body a browser would send. Each delimiter is "--" plus the boundary,
    // and the last has "--" after it as well. It uses a Connection directly because requestText()
    // sets a different content type. The boundary must not occur in the name or the file.
    auto form = [&](const std::string& name, const std::string& file) {
        std::string b = "----kestravon";
        std::string body = "--" + b + "\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\n" + name + "\r\n--" +
                           b + "\r\nContent-Disposition: form-data; name=\"run\"; filename=\"a.krun\"\r\n"
                               "Content-Type: application/octet-stream\r\n\r\n" + file + "\r\n--" + b + "--\r\n";
        board_test::Connection c(board.port());
        c.send("POST /submit HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Type: multipart/form-data; "
               "boundary=" + b + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
        return c.read();
    };
    Reply sent = form("Desk <top>", run);
    // 303 makes a browser fetch the run's page with GET, so reloading that page does not send the
    // form again.
    EXPECT_EQ(sent.status, 303) << sent.body;
    EXPECT_EQ(sent.headers["location"], "/runs/1");
    EXPECT_EQ(board.store().run(1)->name, "Desk <top>");
    Reply refused = form("Desk", "not a run");
    EXPECT_EQ(refused.status, 422);
    // A refused form is answered with a page to read, unlike the API.
    EXPECT_NE(refused.headers["content-type"].find("text/html"), std::string::npos);
    // This run is already kept, yet the answer is 400 and not a conflict: the control character in
    // the name decides first.
    EXPECT_EQ(form("\x01", run).status, 400);
}

TEST_P(SubmissionTest, ARunPageLinksToWatchingAndRacingIt) {
    namespace fs = std::filesystem;
    // The process id keeps test processes that run side by side out of each other's folder.
    fs::path site = fs::temp_directory_path() / ("kestravon-site-run-" + std::to_string(getpid()));
    fs::create_directories(site);
    // The temporary stream closes at the end of this statement, so the page is on disk before the
    // board starts.
    std::ofstream(site / "index.html") << "<html><body></body></html>";
    board::ServerOptions options = at(k2027_01_01);
    options.site = site.string();
    {
        // The inner block ends the board before its site folder is deleted.
        BoardHarness board(GetParam(), board::rulesVerifier(), options);
        auto run = goldenRun("failed_stage.krun");
        ASSERT_EQ(board.post("/api/runs?name=W", asString(run)).status, 201);
        Reply page = board.get("/runs/1");
        // The whole run travels in the link. The base64url alphabet has no "+", "/" or quotes, so
        // it can stand in the href as it is, and browsers do not send the part after "#" to a
        // server.
        std::string link = board::base64url(run);
        EXPECT_NE(page.body.find("href=\"/play/index.html#run=" + link + "\">Watch</a>"), std::string::npos) << page.body;
        EXPECT_NE(page.body.find("Race this run"), std::string::npos);
    }
    fs::remove_all(site);
}

// Both databases must give the same ids, ranks and replies.
INSTANTIATE_TEST_SUITE_P(Databases, SubmissionTest, testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
