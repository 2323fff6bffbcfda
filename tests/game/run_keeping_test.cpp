// Every run in which a stage was played is kept in runs/ at the close, and
// the file holds exactly the run: played again it comes to the same result
// and the same total as the score board entry of that run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game_harness.h"
#include "program_run.h"
#include "runs/run_file.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> runFiles() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(kRunsFolderName, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

runs::RunFile readRun(const std::string& name) {
    const std::vector<unsigned char> bytes = fileBytes((std::string(kRunsFolderName) + "/" + name).c_str());
    runs::RunFile run;
    std::string why;
    EXPECT_EQ(runs::readRunFile(bytes.data(), bytes.size(), run, why), runs::ReadStatus::Read) << why;
    return run;
}

// The board's last total line: "総合スコア:N".
std::string boardTotal() {
    const std::vector<unsigned char> board = fileBytes(kScoreBoardFileName);
    const std::string text(board.begin(), board.end());
    const std::string key = "\x91\x8d\x8d\x87\x83\x58\x83\x52\x83\x41:";
    const std::size_t at = text.rfind(key);
    if (at == std::string::npos) return {};
    std::size_t end = at + key.size();
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    return text.substr(at + key.size(), end - at - key.size());
}

// Enter on the title, no thrust (the player falls out of the band), the
// failed stage retried with Shift, then the window closed at `closeAt`.
headless::Options fallingRun(int closeAt) {
    headless::Options o;
    o.seed = 4242;
    o.dateTime = DateTime{2027, 3, 4, 5, 6, 7};
    o.closeAt = closeAt;
    return o;
}
void fallingKeys() {
    headless::setKeyScript({{1, 1, {kit::kKeyEnter}},
                            {420, 425, {kit::kKeyLeftShift}},
                            {700, 760, {kit::kKeySpace}},
                            {705, 705, {kit::kKeyV}}});
}

TEST(RunKeeping, ARunWithAStageIsKeptUnderTheBoardsTimeAndTotal) {
    GameHarness game(true, fallingRun(900));
    fallingKeys();
    ASSERT_EQ(gameMain(), 0);

    const std::vector<std::string> names = runFiles();
    ASSERT_EQ(names.size(), 1u);
    const std::string total = boardTotal();
    ASSERT_FALSE(total.empty());
    EXPECT_NE(total, "0");
    EXPECT_EQ(names[0], "2027-03-04_05-06-07_" + total + ".krun");

    const runs::RunFile run = readRun(names[0]);
    EXPECT_EQ(run.header.rules, runs::kRulesVersion);
    EXPECT_EQ(run.header.gameVersion, KESTRAVON_VERSION);
    EXPECT_EQ(run.header.seed, 4242u);
    EXPECT_EQ(runs::formatStartedAt(run.header.startedAt), "2027-03-04T05:06:07");
    EXPECT_TRUE(run.header.daily.empty());
    // The record as play began: a first run, its start counted.
    EXPECT_EQ(run.header.save[168], 1);
    // 899 iterations ran their scene step; the 900th found the window closed.
    EXPECT_EQ(run.result.frames, 899u);
    const std::vector<runs::KeyChange> expected = {{1, 1}, {2, 1}, {420, 2}, {426, 2}, {700, 0},
                                                   {705, 4}, {706, 4}, {761, 0}};
    EXPECT_EQ(run.changes, expected);
    EXPECT_EQ(std::to_string(static_cast<long long>(std::llround(run.result.total))), total);
}

TEST(RunKeeping, NoStagePlayedNoRun) {
    GameHarness game(true, fallingRun(40));   // closed on the title
    fallingKeys();
    ASSERT_EQ(gameMain(), 0);
    EXPECT_TRUE(fs::exists(kScoreBoardFileName));
    EXPECT_FALSE(fs::exists(kRunsFolderName));
}

TEST(RunKeeping, RunsEndingInTheSameSecondWithTheSameTotalAreBothKept) {
    GameHarness game(true, fallingRun(300));
    for (int i = 0; i < 2; ++i) {
        // A new process each time: its tables are zero.
        std::memset(&SaveRecord, 0, sizeof SaveRecord);
        std::memset(&CourseTable, 0, sizeof CourseTable);
        std::memset(&CoinTable, 0, sizeof CoinTable);
        std::memset(&TrailHistory, 0, sizeof TrailHistory);
        headless::reset(fallingRun(300));
        fallingKeys();
        ASSERT_EQ(gameMain(), 0);
    }
    const std::vector<std::string> names = runFiles();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1].substr(0, names[0].size() - 5) + ".krun", names[0]);
    EXPECT_NE(names[1].find("_2.krun"), std::string::npos) << names[1];
}

TEST(RunKeeping, AFailedWriteIsToldAndLosesNothingElse) {
    GameHarness game(true, fallingRun(500));
    fallingKeys();
    // A file where the folder belongs.
    writeBytes(kRunsFolderName, {'x'});
    ASSERT_EQ(gameMain(), 0);
    EXPECT_EQ(fileBytes(kSaveFileName).size(), 240u);
    EXPECT_FALSE(boardTotal().empty());
    EXPECT_EQ(fileBytes(kRunsFolderName), std::vector<unsigned char>{'x'});
    int told = 0;
    for (const auto* c : headless::callsOf("tellPlayer")) {
        told += c->text.find("kestravon: cannot write the run file runs/2027-03-04_05-06-07_") == 0 ? 1 : 0;
        EXPECT_NE(c->text.find("the save and the score board are kept"), std::string::npos) << c->text;
    }
    EXPECT_EQ(told, 1);
}

TEST(RunKeeping, AFailedWriteClaimsNoSaveThatWasNotKept) {
    // Neither the save nor the run can be written.
    headless::Options options = fallingRun(500);
    options.failFileWrites = true;
    GameHarness game(true, options);
    fallingKeys();
    ASSERT_EQ(gameMain(), 0);
    int told = 0;
    for (const auto* c : headless::callsOf("tellPlayer")) {
        if (c->text.find("kestravon: cannot write the run file") != 0) continue;
        ++told;
        EXPECT_EQ(c->text.find("are kept"), std::string::npos) << c->text;
    }
    EXPECT_EQ(told, 1);
}

#ifdef KESTRAVON_REPLAY
}  // namespace

#include <sys/wait.h>

namespace {

// The kept file, played again by the rules alone, comes to the same result.
TEST(RunKeeping, AKeptRunVerifiesToItsBoardTotal) {
    GameHarness game(true, fallingRun(1200));
    fallingKeys();
    ASSERT_EQ(gameMain(), 0);
    const std::vector<std::string> names = runFiles();
    ASSERT_EQ(names.size(), 1u);
    const std::string command = std::string("'") + KESTRAVON_REPLAY + "' --verify '" +
                                (fs::current_path() / kRunsFolderName / names[0]).string() + "' > verdict.json";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::vector<unsigned char> verdict = fileBytes("verdict.json");
    const std::string json(verdict.begin(), verdict.end());
    EXPECT_NE(json.find("\"seed\":4242,\"daily\":null,\"frames\":1199,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"total\":" + boardTotal() + "}"), std::string::npos) << json;
}
#endif

}  // namespace

namespace {

// Today's course is the date's: two players on one day meet the same course,
// whatever their clocks seeded; the run file marks the date.
TEST(RunKeeping, TheDailyCourseIsTheDatesAndItsRunSaysSo) {
    std::vector<std::int32_t> courses[2];
    for (int player = 0; player < 2; ++player) {
        headless::Options options = fallingRun(400);
        options.seed = 1000u + static_cast<std::uint32_t>(player);   // their clocks differ
        GameHarness game(true, options);
        fallingKeys();
        GameStart start;
        start.daily = "2027-01-01";
        ASSERT_EQ(gameMain(start), 0);
        courses[player].assign(CourseTable.row1, CourseTable.row1 + 1000);
        const std::vector<std::string> names = runFiles();
        ASSERT_EQ(names.size(), 1u);
        const runs::RunFile run = readRun(names[0]);
        EXPECT_EQ(run.header.daily, "2027-01-01");
        EXPECT_EQ(run.header.seed, runs::dailySeed("2027-01-01"));
    }
    EXPECT_EQ(courses[0], courses[1]);

    // A plain start keeps the kit's own seed.
    GameHarness game(true, fallingRun(400));
    fallingKeys();
    ASSERT_EQ(gameMain(), 0);
    EXPECT_NE(std::vector<std::int32_t>(CourseTable.row1, CourseTable.row1 + 1000), courses[0]);
    const runs::RunFile run = readRun(runFiles().at(0));
    EXPECT_TRUE(run.header.daily.empty());
    EXPECT_EQ(run.header.seed, 4242u);
}

}  // namespace
