/*
 * Runs the game's start-up, frame loop and whole program against a headless kit, then compares the
 * recorded kit calls, the session state, the files left in the folder and the exit code with what
 * is expected. The loop tests step a GameHarness by hand through start, frame and stop, so the
 * state between steps can be read; the Program tests call gameMain and judge the run from outside.
 * The call log is shared state that keeps growing, so a test interested in one step clears it just
 * before that step. Options such as a failed initialisation must be in place before the harness is
 * built.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game_harness.h"
#include "program_run.h"

namespace {

// Reduces the log to call names in the order made, so a whole sequence is compared in one
// expectation and a mismatch prints both lists.
std::vector<std::string> opsOf(const std::vector<headless::Call>& calls) {
    std::vector<std::string> ops;
    for (const headless::Call& c : calls) ops.emplace_back(c.op);
    return ops;
}

}  // namespace

TEST(StartUp, ConfiguresTheKitBeforeInitialisingAndLoadsEveryAssetInOrder) {
    GameHarness game;
    game.start();
    const auto& calls = headless::calls();
    const std::vector<std::string> ops = opsOf(calls);
    // An entry has the same index here and in calls, so calls[2] below is setGraphicsMode and
    // calls[8] is setDrawTarget; a call added or moved among these nine shifts the indices of the
    // checks that follow.
    const std::vector<std::string> head(ops.begin(), ops.begin() + 9);
    EXPECT_EQ(head, (std::vector<std::string>{"lockFile", "prefetchAssets", "setGraphicsMode", "setLogFile",
                                              "setWindowText", "setWindowIcon", "ChangeWindowMode",
                                              "initKit", "setDrawTarget"}));
    EXPECT_EQ(calls[0].text, "SD.kestravon.lock");
    EXPECT_EQ(calls[2].arg(0), 1200);
    EXPECT_EQ(calls[2].arg(1), 600);
    EXPECT_EQ(calls[2].arg(2), 32);
    EXPECT_EQ(calls[2].arg(3), 60);
    EXPECT_EQ(calls[4].text, "KESTRAVON バージョン情報：" KESTRAVON_VERSION);
    EXPECT_EQ(calls[5].arg(0), kit::kWindowIcon);
    EXPECT_EQ(calls[8].arg(0), -2);

    // Models, sounds and images go into one list, which pins their order across the kinds and not
    // just within each kind.
    std::vector<std::string> loads;
    for (const headless::Call& c : calls) {
        if (std::strcmp(c.op, "loadModel") == 0 || std::strcmp(c.op, "loadSound") == 0 ||
            std::strcmp(c.op, "loadImage") == 0)
            loads.push_back(c.text);
    }
    EXPECT_EQ(loads, (std::vector<std::string>{
                         "DATA/block.mqo", "DATA/block2.mqo", "DATA/block3.mqo", "DATA/block4.mqo",
                         "DATA/back.mqo", "DATA/back2.mqo", "DATA/back3.mqo", "DATA/back4.mqo",
                         "DATA/coinlite.mqo", "DATA/ready.wav", "DATA/go.wav", "DATA/start.wav",
                         "DATA/reflectable.wav", "DATA/KESTRAVONTITLE.png", "DATA/titleback.jpg",
                         "DATA/EnterToStart.png", "DATA/getcoin.wav", "DATA/over.wav",
                         "DATA/space1.wav", "DATA/space2.wav", "DATA/space3.wav",
                         "DATA/space4.wav"}));
    // Every file loaded was handed to the kit to read ahead, in the order loaded.
    std::string loadList;
    // The newline goes before each path except the first, so the joined text has none at its end,
    // and the count passed with it is 22 for the files listed above.
    for (const std::string& path : loads) loadList += (loadList.empty() ? "" : "\n") + path;
    EXPECT_EQ(calls[1].text, loadList);
    EXPECT_EQ(calls[1].arg(0), static_cast<double>(loads.size()));
    for (const auto* c : headless::callsOf("loadSound")) {
        EXPECT_EQ(c->arg(0), 3);
        EXPECT_EQ(c->arg(1), -1);
    }

    const auto fonts = headless::callsOf("CreateFontToHandle");
    ASSERT_EQ(fonts.size(), 5u);
    // Each row holds the first two numbers passed for one font, in creation order. The row 20, 5
    // stands twice on purpose: two fonts are asked for with equal values.
    const int sizes[5][2] = {{12, 5}, {16, 8}, {20, 5}, {20, 5}, {40, 15}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(fonts[i]->text, "Meiryo UI");
        EXPECT_EQ(fonts[i]->arg(0), sizes[i][0]);
        EXPECT_EQ(fonts[i]->arg(1), sizes[i][1]);
        EXPECT_EQ(fonts[i]->arg(2), 35);
        EXPECT_EQ(fonts[i]->arg(3), -1);
        EXPECT_EQ(fonts[i]->arg(4), -1);
    }
    // The two requests are identical in the log, so comparing the handles is what shows that
    // neither font stands in for the other.
    EXPECT_NE(game.assets.font20a, game.assets.font20b);

    // Music loops from start-up at full volume, before the first course is drawn.
    const auto plays = headless::callsOf("playSound");
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0]->arg(0), game.assets.musicSound);
    EXPECT_EQ(plays[0]->arg(1), 3);
    EXPECT_EQ(plays[0]->arg(2), 1);

    EXPECT_TRUE(headless::depthTest());
    EXPECT_TRUE(headless::depthWrite());
    EXPECT_EQ(headless::cameraNear(), 10.0f);
    EXPECT_EQ(headless::cameraFar(), 20000.0f);
    EXPECT_EQ(game.session.scene, kSceneTitle);
    EXPECT_EQ(game.session.lives, 2);
    EXPECT_EQ(game.session.countdown, 3);
    EXPECT_EQ(game.session.columnCount, 1000);
}

// Failed loads leave -1 in the handles and do not stop the start; the game must still get from the
// title into play with them.
TEST(StartUp, MissingDataFolderLeavesEveryHandleInvalid) {
    GameHarness game(/*withData=*/false);
    game.start();
    EXPECT_EQ(game.assets.coinModel, -1);
    EXPECT_EQ(game.assets.musicSound, -1);
    EXPECT_EQ(game.assets.titleBackImage, -1);
    for (int m : game.assets.blockModels) EXPECT_EQ(m, -1);
    // Fonts do not come from DATA.
    EXPECT_GE(game.assets.font40, 0);
    EXPECT_EQ(game.frames(100, {kit::kKeyEnter}), FrameResult::Continue);
    EXPECT_EQ(game.session.scene, kScenePlay);
}

TEST(FrameLoop, EachIterationPresentsProcessesClearsThenSetsVolumeAndReadsTheClock) {
    GameHarness game;
    game.start();
    // Set after start, so these values can reach the session only if the frame itself reads the
    // clock.
    headless::setDateTime(DateTime{2014, 3, 5, 21, 7, 9});
    headless::clearCalls();
    ASSERT_EQ(game.frame(), FrameResult::Continue);
    const std::vector<std::string> ops = opsOf(headless::calls());
    ASSERT_GE(ops.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(ops.begin(), ops.begin() + 4),
              (std::vector<std::string>{"presentFrame", "processMessages", "clearDrawScreen",
                                        "setSoundVolume"}));
    EXPECT_EQ(headless::soundVolume(game.assets.musicSound), 200);
    EXPECT_EQ(game.session.dateTime.year, 2014);
    EXPECT_EQ(game.session.dateTime.second, 9);
}

// The close is noticed while messages are processed, after the present, so the last iteration logs
// those two calls and neither clears nor draws.
TEST(FrameLoop, ClosingTheWindowEndsTheLoopAtTheNextHead) {
    GameHarness game;
    game.start();
    game.frames(3);
    headless::requestClose();
    headless::clearCalls();
    EXPECT_EQ(game.frame(), FrameResult::Closed);
    EXPECT_EQ(opsOf(headless::calls()), (std::vector<std::string>{"presentFrame", "processMessages"}));
}

TEST(FrameLoop, FailedInitialisationEndsBeforeTheFirstFrameAndStillShutsDown) {
    headless::Options options;
    options.failInit = true;
    GameHarness game(true, options);
    game.start();
    EXPECT_EQ(game.frame(), FrameResult::Closed);
    // The year is still 0 because no frame got as far as reading the clock.
    EXPECT_EQ(game.session.dateTime.year, 0);
    game.stop();
    EXPECT_EQ(headless::callsOf("shutdownKit").size(), 1u);
}

// The whole program, as main runs it: what it leaves in the folder and its exit code.
TEST(Program, ASecondCopyLeavesAtOnceAndWritesNothing) {
    // Each case changes one option from its default, so either sign of another copy must be enough
    // by itself.
    struct Case {
        const char* name;
        headless::Options options;
    } cases[] = {
        {"another copy holds the folder", [] {
             headless::Options o;
             o.lockResult = kit::kAnotherCopy;
             return o;
         }()},
        {"another copy has the window on this desktop", [] {
             headless::Options o;
             o.anotherWindow = true;
             return o;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameHarness game(true, c.options);
        std::vector<unsigned char> save(240, 0);
        // Byte 168 is the low byte of the play count; had this start been counted, the file would
        // hold 42 here.
        save[168] = 41;
        writeBytes(kSaveFileName, save);
        // With the close already requested, a run that wrongly reached the loop would end at its
        // head instead of hanging the test, and its presentFrame would show below.
        headless::requestClose();
        EXPECT_EQ(gameMain(), 0);
        EXPECT_EQ(fileBytes(kSaveFileName), save);
        EXPECT_FALSE(std::filesystem::exists(kScoreBoardFileName));
        EXPECT_TRUE(headless::callsOf("presentFrame").empty());
        EXPECT_TRUE(headless::callsOf("tellPlayer").empty());
    }
}

// Counterpart of the test above: a lock that fails for another reason than a second copy must not
// end the program. The close requested beforehand ends the run at the first loop head, yet it
// still counts as a play and leaves a full 240-byte save and a score board.
TEST(Program, AFolderThatCannotBeLockedStillPlays) {
    headless::Options options;
    options.lockResult = -1;   // a read-only folder, a file system without locks
    GameHarness game(true, options);
    headless::requestClose();
    EXPECT_EQ(gameMain(), 0);
    EXPECT_EQ(fileBytes(kSaveFileName).size(), 240u);
    EXPECT_TRUE(std::filesystem::exists(kScoreBoardFileName));
}

// A start without a window is no play: the save keeps its bytes (no start is
// counted), no score board entry is added and the folder gains nothing. The
// exit code says it failed; the kit has told the player why.
TEST(Program, AFailedStartWritesNothing) {
    headless::Options options;
    options.failInit = true;
    GameHarness game(true, options);
    std::vector<unsigned char> save(240, 0);
    save[168] = 41;
    writeBytes(kSaveFileName, save);
    std::vector<std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(".")) before.push_back(e.path().filename().string());

    EXPECT_EQ(gameMain(), kExitStartFailed);
    EXPECT_EQ(fileBytes(kSaveFileName), save);
    EXPECT_FALSE(std::filesystem::exists(kScoreBoardFileName));
    std::vector<std::string> after;
    for (const auto& e : std::filesystem::directory_iterator(".")) after.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so both listings are sorted before they are
    // compared.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    EXPECT_TRUE(headless::callsOf("presentFrame").empty());
    EXPECT_TRUE(headless::callsOf("writeWholeFile").empty());
    EXPECT_EQ(headless::callsOf("shutdownKit").size(), 1u);
}

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
// The display lost under a running game (the kit ends the process from
// inside its message pump) ends the run as a close: the save counts the
// start and the board gains one whole entry, dated by the last frame. Each
// run is a process of its own (fork, which Emscripten does not have).
TEST(Program, ALostDisplayWritesWhatACloseWrites) {
    struct Case {
        const char* what;
        int lostAt;          // loop iteration whose message pump finds the display gone
        // The literals below are split after a hex escape wherever a digit follows, because an
        // escape takes in every hex digit after it: \x4E and 12 in one literal would be read as
        // the single escape \x4E12.
        std::string date;    // as the entry prints it
    } cases[] = {
        {"during play", 40, "2026\x94\x4E" "12\x8C\x8E" "17\x93\xFA" "1\x8E\x9E" "2\x95\xAA" "3\x95\x62"},
        // No frame has read the clock yet.
        {"in the first frame", 1, "0\x94\x4E" "0\x8C\x8E" "0\x93\xFA" "0\x8E\x9E" "0\x95\xAA" "0\x95\x62"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless::Options options;
        options.loseDisplayAt = c.lostAt;
        // The first case expects this date with its numbers unpadded: 1, 2 and 3, not 01, 02 and
        // 03.
        options.dateTime = DateTime{2026, 12, 17, 1, 2, 3};
        GameHarness game(true, options);
        std::vector<unsigned char> save(240, 0);
        save[168] = 7;
        writeBytes(kSaveFileName, save);
        // The child inherits a copy of unflushed stdio buffers; emptying them first keeps earlier
        // output from being printed twice.
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            headless::reset(options);
            // Enter falls in iterations 10 to 12, well before 40, so the first case has left the
            // title when the display goes; the second case ends before any key arrives.
            headless::setKeyScript({{10, 12, {kit::kKeyEnter}}});
            gameMain();
            // Leaving through _Exit skips destructors and exit handlers, so the child never runs
            // the harness's clean-up or the remaining tests. Its 0 also differs from the 1
            // expected below, which exposes a gameMain that returned.
            std::_Exit(0);   // not reached when the display is lost
        }
        // The child changes its own copy of memory, so the parent learns of the run from the exit
        // status and the files alone, and must wait for its end before reading them.
        int status = 0;
        ::waitpid(child, &status, 0);
        // An exit code exists only if the child exited by itself, so a death by signal has to be
        // ruled out first.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        save[168] = 8;
        EXPECT_EQ(fileBytes(kSaveFileName), save);
        const std::vector<unsigned char> board = fileBytes(kScoreBoardFileName);
        const std::string text(board.begin(), board.end());
        // A find limited to position 0 is a prefix test: the board must open with this entry,
        // numbered 8 like the raised play count.
        EXPECT_EQ(text.rfind("\r\n\r\n-----8\x89\xF1\x96\xDA-----" + c.date + "\r\n", 0), 0u) << text;
        // The entry's own leading blank lines start at 0, so a match from 1 onwards would be the
        // start of a second entry.
        EXPECT_EQ(text.find("\r\n\r\n", 1), std::string::npos) << "one entry";
        EXPECT_NE(text.find("\x91\x8D\x8D\x87\x83\x58\x83\x52\x83\x41:0"), std::string::npos)
            << "the entry is whole";
    }
}
#endif

// Ten title frames and the way into play leave the index at 0; the first play frame makes it 1 and
// 99 more make it 100.
TEST(FrameLoop, FrameIndexCountsPlayFramesOnly) {
    GameHarness game;
    game.start();
    game.frames(10);
    EXPECT_EQ(game.session.frameIndex, 0);
    game.toPlay();
    EXPECT_EQ(game.session.frameIndex, 0);
    game.frame();
    EXPECT_EQ(game.session.frameIndex, 1);
    game.frames(99);
    EXPECT_EQ(game.session.frameIndex, 100);
}

// The latch carries the key's state from one call to the next, so the caller must keep it between
// frames. Traced through the table, the press held over steps 1 to 3 acts at 1 alone, the release
// at 4 arms it again, and the presses at 5 and 8 act once each.
TEST(KeyLatch, ActsOncePerPressWhateverTheHoldLength) {
    std::int32_t latch = 0;
    const int levels[] = {0, 1, 1, 1, 0, 1, 0, 0, 1, 1};
    const bool acts[] = {false, true, false, false, false, true, false, false, true, false};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(actOncePerPress(levels[i], latch), acts[i]) << i;
}
