/*
 * Runs the whole program against a score board file and compares the bytes it appends at shutdown
 * with entries built by hand. The helpers compose an entry from the same pieces the game prints: a
 * header with run number and date, four stage lines and a total line. Stored records come from a
 * save file written before the run, and scores are set through the callback given to runProgram.
 * An entry opens with its own line breaks and ends without one, so expected boards are plain
 * concatenations of entries. The later tests cover a failed start-up, a board that cannot be
 * opened and one that cannot grow.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game_harness.h"
#include "process_limits.h"
#include "program_run.h"

namespace {

namespace fs = std::filesystem;

// Shift-JIS words of the entry, from their code table.
const std::string kKaime = "\x89\xF1\x96\xDA";    // 回目
const std::string kNen = "\x94\x4E";              // 年
const std::string kTsuki = "\x8C\x8E";            // 月
const std::string kHi = "\x93\xFA";               // 日
const std::string kJi = "\x8E\x9E";               // 時
const std::string kFun = "\x95\xAA";              // 分
const std::string kByou = "\x95\x62";             // 秒
const std::string kStage = "\x83\x58\x83\x65\x81\x5B\x83\x57";               // ステージ
const std::string kTotal = "\x91\x8D\x8D\x87\x83\x58\x83\x52\x83\x41";       // 総合スコア
const std::string kStar = "\x81\x9A";                                       // ★
const std::string kClear = " [ " + kStar + "CLEAR!" + kStar + " ]";
const std::string kHigh = " [ " + kStar + "HIGHSCORE!" + kStar + " ]";
const std::string kCrLf = "\r\n";

// Goes through raw bytes, so CR LF pairs and Shift-JIS text are compared exactly as they lie on
// disk.
std::string board() {
    const std::vector<unsigned char> bytes = fileBytes(kScoreBoardFileName);
    return std::string(bytes.begin(), bytes.end());
}

// Numbers are printed without padding: 5 March 2014, 21:07:09 gives 3, 5, 21, 7 and 9. The two
// leading line breaks belong to the entry itself, also when it is the first in the file.
std::string header(int run, int y, int mo, int d, int h, int mi, int s) {
    return kCrLf + kCrLf + "-----" + std::to_string(run) + kKaime + "-----" + std::to_string(y) +
           kNen + std::to_string(mo) + kTsuki + std::to_string(d) + kHi + std::to_string(h) + kJi +
           std::to_string(mi) + kFun + std::to_string(s) + kByou;
}

std::string stageLine(int stage, const std::string& value) {
    return kCrLf + kStage + std::to_string(stage) + ":" + value;
}

// Without a save the stored records are all 0, and an unplayed score of 0 equals them, so even the
// noplay lines carry the high score marker.
std::string firstRunEntry() {
    std::string e = header(1, 2000, 1, 1, 0, 0, 0);
    for (int s = 1; s <= 4; ++s) e += stageLine(s, "noplay") + kHigh;
    return e + kCrLf + kTotal + ":0" + kHigh;
}

// Stored record of an earlier run: every high score non-zero.
void prepareSave(std::int32_t playCount, double total, const double stages[4]) {
    SaveRecordData record{};
    record.playCount = playCount;
    record.totalHighScore = total;
    for (int s = 0; s < 4; ++s) record.stageHighScore[s] = stages[s];
    std::vector<unsigned char> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    writeBytes(kSaveFileName, bytes);
}

}  // namespace

TEST(ScoreBoard, WorkedEntryByteForByte) {
    GameHarness game;
    const double stored[4] = {80000.0, 70000.0, 60000.0, 50000.0};
    // The run raises the stored count of 11 before printing, hence 12 in the header.
    prepareSave(11, 300000.0, stored);
    headless::Options options;
    options.dateTime = DateTime{2014, 3, 5, 21, 7, 9};
    runProgram(
        4,
        [](GameSession& s) {
            // Stage 1 cleared with a new high score, window closed during stage 2.
            s.stageScores[0] = 91500.0;
            s.stageCleared[0] = 1;
            // The marker is earned by equality with the stored record, so the record has to be
            // raised together with the score. The total of 91500 stays unmarked because the stored
            // total is still 300000.
            SaveRecord.stageHighScore[0] = 91500.0;
            s.stageIndex = 1;
        },
        options);

    // The literals are split wherever a digit or a letter from A to F follows a hex escape: such
    // an escape takes in every hex digit after it, so \x4E followed directly by 3 would be read as
    // one oversized character.
    const std::string expected =
        "\r\n\r\n-----12\x89\xF1\x96\xDA-----2014\x94\x4E" "3\x8C\x8E" "5\x93\xFA" "21\x8E\x9E"
        "7\x95\xAA" "9\x95\x62"
        "\r\n\x83\x58\x83\x65\x81\x5B\x83\x57" "1:91500 [ \x81\x9A" "CLEAR!\x81\x9A ] [ \x81\x9A"
        "HIGHSCORE!\x81\x9A ]"
        "\r\n\x83\x58\x83\x65\x81\x5B\x83\x57" "2:noplay"
        "\r\n\x83\x58\x83\x65\x81\x5B\x83\x57" "3:noplay"
        "\r\n\x83\x58\x83\x65\x81\x5B\x83\x57" "4:noplay"
        "\r\n\x91\x8D\x8D\x87\x83\x58\x83\x52\x83\x41:91500";
    EXPECT_EQ(board(), expected);
}

TEST(ScoreBoard, FirstRunOnTheTitleScreenMarksEveryZeroRecord) {
    GameHarness game;
    runProgram(10);
    EXPECT_EQ(board(), firstRunEntry());
}

TEST(ScoreBoard, RunsAppendWithoutATrailingLineBreak) {
    GameHarness game;
    runProgram(2);
    headless::Options later;
    later.dateTime = DateTime{2001, 12, 31, 23, 59, 58};
    runProgram(2, {}, later);

    // The first run saved a play count of 1 and zero scores, so the second entry is number 2 and
    // again fully marked.
    std::string second = header(2, 2001, 12, 31, 23, 59, 58);
    for (int s = 1; s <= 4; ++s) second += stageLine(s, "noplay") + kHigh;
    second += kCrLf + kTotal + ":0" + kHigh;
    EXPECT_EQ(board(), firstRunEntry() + second);
    // No bare LF anywhere: every line break is CR LF.
    const std::string text = board();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << i;
        }
    }
}

TEST(ScoreBoard, ScoresRoundHalvesAwayFromZeroAndMarkersCompareExactly) {
    struct Case {
        const char* name;
        double scores[4];
        double storedStages[4];
        double storedTotal;
        // A trailing H stands for the high score marker and is expanded below.
        const char* lines[5];   // stage 1..4 values with markers, then the total
    } cases[] = {
        {"halves", {2.5, 0.5, 0.0, 0.0}, {9, 9, 9, 9}, 9,
         {"3", "1", "noplay", "noplay", "3"}},
        {"just under a half", {2.4, 0.49999999999999994, 0.4, 0.0}, {9, 9, 9, 9}, 9,
         {"2", "0", "0", "noplay", "3"}},
        {"equal, not above, earns the marker", {1000.0, 2000.0, 3000.0, 4000.0},
         {1000.0, 2000.0, 3000.0, 4000.0}, 10000.0,
         {"1000H", "2000H", "3000H", "4000H", "10000H"}},
        {"one unit in the last place below prints the same but earns nothing",
         {std::nextafter(1000.0, 0.0), 2000.0, 0.0, 0.0}, {1000.0, 2000.5, 0.0, 7.0},
         std::nextafter(3000.0, 0.0),
         {"1000", "2000", "noplayH", "noplay", "3000"}},
        {"total summed left to right", {0.1, 0.2, 0.3, 0.0}, {9, 9, 9, 9},
         (0.1 + 0.2) + 0.3, {"0", "0", "0", "noplay", "1H"}},
    };
    // What the cases pin down: 0.49999999999999994 must print 0, although adding 0.5 and
    // truncating would give 1. A score of 0.4 prints 0, not noplay, which is kept for exactly
    // zero. In the last-place case the total rounds to exactly 3000.0, one step above the stored
    // total, and so gets no marker: above is as unequal as below. Summing 0.1, 0.2 and 0.3 in
    // another order can give 0.6 instead of 0.6000000000000001 and would lose the marker.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameHarness game;
        prepareSave(4, c.storedTotal, c.storedStages);
        // Only the session's scores are set. SaveRecord keeps the values loaded from the file, so
        // those are what the scores are compared with.
        runProgram(1, [&c](GameSession& s) {
            for (int i = 0; i < 4; ++i) s.stageScores[i] = c.scores[i];
        });
        auto value = [](const char* v) {
            std::string text = v;
            const bool marked = !text.empty() && text.back() == 'H';
            if (marked) text.pop_back();
            return text + (marked ? kHigh : "");
        };
        std::string expected = header(5, 2000, 1, 1, 0, 0, 0);
        for (int s = 0; s < 4; ++s) expected += stageLine(s + 1, value(c.lines[s]));
        expected += kCrLf + kTotal + ":" + value(c.lines[4]);
        EXPECT_EQ(board(), expected);
    }
}

TEST(ScoreBoard, FailedStartUpPrintsAZeroDate) {
    GameHarness game;
    headless::Options options;
    options.failInit = true;
    runProgram(1, {}, options);
    // Only the header is compared; the rest of the entry is left open here.
    EXPECT_EQ(board().substr(0, header(1, 0, 0, 0, 0, 0, 0).size()), header(1, 0, 0, 0, 0, 0, 0));
}

TEST(ScoreBoard, BoardThatCannotBeOpenedIsToldAndShutdownGoesOn) {
    GameHarness game;
    // A folder under the board's name makes opening it for appending fail, even for root.
    fs::create_directory(kScoreBoardFileName);
    runProgram(1);
    EXPECT_TRUE(fs::is_directory(kScoreBoardFileName));
    EXPECT_EQ(fileBytes(kSaveFileName).size(), 240u);
    EXPECT_EQ(headless::callsOf("shutdownKit").size(), 1u);
    const auto told = headless::callsOf("tellPlayer");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0]->text.rfind("kestravon: cannot add this run to the score board " +
                                      std::string(kScoreBoardFileName), 0),
              0u)
        << told[0]->text;
}

// An entry is appended whole or not at all. When the disk fills up part way
// through (here a file size limit just past the board's end), the board is cut
// back to its earlier bytes, or removed when this run created it, and the
// player is told why. The next run that can write appends after the last
// whole entry.
TEST(ScoreBoard, AnEntryThatCannotBeWrittenWholeLeavesTheBoardAsItWas) {
    // A first-run entry is 221 bytes long, so none of the limits below has room for it. The limit
    // of 40 ends exactly after the header.
    const std::string earlier(4050, 'x');
    struct Case {
        const char* what;
        std::string board;      // before the run; empty: no board yet
        long limit;             // the largest file the run may write
    } cases[] = {
        {"a board that ends 46 bytes before the limit", earlier, 4096},
        {"a board at the limit", earlier, 4050},
        {"no board yet, room for part of an entry", "", 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameHarness game;
        if (!c.board.empty()) writeBytes(kScoreBoardFileName, {c.board.begin(), c.board.end()});
        headless::Options options;
        // Set only after the earlier board is written, and lifted before the second run, which
        // must be able to write.
        if (!limitFileSize(c.limit)) GTEST_SKIP() << "no file size limit on this system";
        runProgram(1, {}, options);
        liftFileSizeLimit();

        if (c.board.empty()) EXPECT_FALSE(fs::exists(kScoreBoardFileName));
        else EXPECT_EQ(board(), c.board);
        // Filtered by text because a limit of 40 also stops the 240-byte save, which can bring a
        // message of its own.
        std::vector<std::string> aboutTheBoard;
        for (const headless::Call* t : headless::callsOf("tellPlayer"))
            if (t->text.rfind("kestravon: cannot add this run to the score board", 0) == 0)
                aboutTheBoard.push_back(t->text);
        ASSERT_EQ(aboutTheBoard.size(), 1u);
        EXPECT_NE(aboutTheBoard[0].find(std::strerror(EFBIG)), std::string::npos) << aboutTheBoard[0];

        // Otherwise a save stored by the limited run would make the next entry number 2.
        fs::remove(kSaveFileName);   // the next run is a first run again
        runProgram(1);
        EXPECT_EQ(board(), c.board + firstRunEntry());
    }
}

TEST(ScoreBoard, EarlierContentIsNeverRead) {
    GameHarness game;
    // With no line break at its end, the junk shows that the entry follows directly after the last
    // byte, whatever that is.
    const std::string junk = "\xFF\xFE no line break at the end";
    writeBytes(kScoreBoardFileName, std::vector<unsigned char>(junk.begin(), junk.end()));
    runProgram(1);
    EXPECT_EQ(board(), junk + firstRunEntry());
}
