#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game_harness.h"

namespace {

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
    const std::vector<std::string> head(ops.begin(), ops.begin() + 7);
    EXPECT_EQ(head, (std::vector<std::string>{"setGraphicsMode", "setLogFile", "setWindowText",
                                              "setWindowIcon", "ChangeWindowMode", "initKit",
                                              "setDrawTarget"}));
    EXPECT_EQ(calls[0].arg(0), 1200);
    EXPECT_EQ(calls[0].arg(1), 600);
    EXPECT_EQ(calls[0].arg(2), 32);
    EXPECT_EQ(calls[0].arg(3), 60);
    EXPECT_EQ(calls[2].text, "KESTRAVON バージョン情報：1.12");
    EXPECT_EQ(calls[3].arg(0), 101);
    EXPECT_EQ(calls[6].arg(0), -2);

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
    for (const auto* c : headless::callsOf("loadSound")) {
        EXPECT_EQ(c->arg(0), 3);
        EXPECT_EQ(c->arg(1), -1);
    }

    const auto fonts = headless::callsOf("CreateFontToHandle");
    ASSERT_EQ(fonts.size(), 5u);
    const int sizes[5][2] = {{12, 5}, {16, 8}, {20, 5}, {20, 5}, {40, 15}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(fonts[i]->text, "Meiryo UI");
        EXPECT_EQ(fonts[i]->arg(0), sizes[i][0]);
        EXPECT_EQ(fonts[i]->arg(1), sizes[i][1]);
        EXPECT_EQ(fonts[i]->arg(2), 35);
        EXPECT_EQ(fonts[i]->arg(3), -1);
        EXPECT_EQ(fonts[i]->arg(4), -1);
    }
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
    EXPECT_EQ(game.session.dateTime.year, 0);
    game.stop();
    EXPECT_EQ(headless::callsOf("shutdownKit").size(), 1u);
}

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

TEST(KeyLatch, ActsOncePerPressWhateverTheHoldLength) {
    std::int32_t latch = 0;
    const int levels[] = {0, 1, 1, 1, 0, 1, 0, 0, 1, 1};
    const bool acts[] = {false, true, false, false, false, true, false, false, true, false};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(actOncePerPress(levels[i], latch), acts[i]) << i;
}
