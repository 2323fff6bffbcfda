/*
 * Runs the play scene frame by frame and checks the HUD through the recorded kit calls: texts,
 * progress bar boxes, countdown sounds and the session values behind them. A test writes the
 * values it needs into game.session or SaveRecord, calls frame, and then reads the calls back
 * through hudTexts and boxesOfFrame, which keep the draw order. Many checks pick an entry by its
 * position in those lists, so drawing the HUD in another order breaks them even if the picture is
 * the same. The expected bar positions rest on a stage length of 30000 and a bar from x 450 to
 * 800.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "game_harness.h"

namespace {

struct Text {
    std::string text;
    int x, y;
    Colour colour;
    int font;
};

Colour rgb(int r, int g, int b) { return kit::colourValue(r, g, b); }

// Texts of the frame just run from "LIFE" on (the distance labels come first).
std::vector<Text> hudTexts() {
    std::vector<Text> out;
    // Switches on at the first LIFE and never off again, so entry 0 of the result is the label.
    // With three stars after it the score is entry 4, the percentage 5 and the high score 6,
    // positions that hold only while lives is 2.
    bool inHud = false;
    for (const headless::Call* c : headless::callsOf("drawFormatText")) {
        if (c->text == "LIFE") inHud = true;
        if (inHud)
            out.push_back({c->text, int(c->arg(0)), int(c->arg(1)), Colour(c->arg(2)), int(c->arg(3))});
    }
    return out;
}

void expectTexts(const std::vector<Text>& got, const std::vector<Text>& want) {
    // Extra entries in got are accepted, so a caller that wants an exact list checks its size as
    // well. A list that is too short ends this helper before got[i] can run past the end, but the
    // calling test goes on.
    ASSERT_GE(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].text, want[i].text);
        EXPECT_EQ(got[i].x, want[i].x);
        EXPECT_EQ(got[i].y, want[i].y);
        EXPECT_EQ(got[i].colour, want[i].colour);
        EXPECT_EQ(got[i].font, want[i].font);
    }
}

struct Box {
    int x1, y1, x2, y2;
    Colour colour;
};

// Boxes of the frame just run before the first full-screen one (an overlay's
// darkening or the screenshot step's flash): the progress bar.
std::vector<Box> boxesOfFrame() {
    std::vector<Box> out;
    for (const headless::Call* c : headless::callsOf("drawBox")) {
        if (c->arg(0) == 0 && c->arg(1) == 0 && c->arg(2) == 1200 && c->arg(3) == 600) break;
        out.push_back({int(c->arg(0)), int(c->arg(1)), int(c->arg(2)), int(c->arg(3)), Colour(c->arg(4))});
    }
    return out;
}

using HudTest = InPlay;

TEST_F(HudTest, FreshStartShowsEveryElementInOrderAndOpaque) {
    frame();
    const AssetSet& a = game.assets;
    const Colour white = rgb(255, 255, 255);
    const std::vector<Text> texts = hudTexts();
    expectTexts(texts, {{"LIFE", 250, 0, rgb(255, 255, 0), a.font20a},
                        {"★", 300, 0, rgb(255, 0, 0), a.font20a},
                        {"★", 320, 0, rgb(255, 85, 0), a.font20a},
                        {"★", 340, 0, rgb(255, 170, 0), a.font20a},
                        {"SCORE:0+0", 0, 0, rgb(0, 255, 255), a.font20b},
                        {"0.00％クリア", 550, 19, white, a.font20a},
                        {"HIGHSCORE:0", 0, 39, white, a.font20a},
                        {"3", 600, 250, white, a.font40},
                        {"STAGE:1", 900, 20, white, a.font40}});
    EXPECT_EQ(texts.size(), 9u);
    for (const headless::Call* c : headless::callsOf("drawFormatText"))
        EXPECT_EQ(c->blendMode, kit::kBlendNone) << c->text;

    const std::vector<Box> boxes = boxesOfFrame();
    ASSERT_EQ(boxes.size(), 4u);
    // Without a save file the best-distance mark sits at the bar's start.
    const Box want[4] = {{450, 20, 800, 40, rgb(100, 100, 100)},
                         {450, 20, 450, 40, rgb(255, 255, 0)},
                         {449, 20, 451, 40, rgb(0, 255, 255)},
                         {449, 20, 451, 40, rgb(255, 0, 0)}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(boxes[i].x1, want[i].x1);
        EXPECT_EQ(boxes[i].y1, want[i].y1);
        EXPECT_EQ(boxes[i].x2, want[i].x2);
        EXPECT_EQ(boxes[i].y2, want[i].y2);
        EXPECT_EQ(boxes[i].colour, want[i].colour);
    }
}

// Score parts, bar positions (each truncated on its own) and the stored record.
TEST_F(HudTest, ScoreBarAndHighScoreFollowTheStageAndTheSaveRecord) {
    frame();
    struct Case {
        int stage;
        double distance, coins, best, high;
        int anchor;
        const char *score, *percent, *highText;
        int fill, markLeft, markRight, bestLeft, bestRight;
    };
    // The score is the distance times the stage index plus one, then the coins: 12000 on index 3
    // gives 48000+2000. A distance d lies at 450 + d * 350 / 30000 on the bar, and each edge is
    // truncated after its offset of one pixel. A best of 29999 lies at 799.99, so its mark runs
    // from 798 to 800.
    const Case cases[] = {
        {0, 30000.0, 0.0, 0.0, 0.0, 0, "SCORE:30000+0", "100.00％クリア", "HIGHSCORE:0", 800, 799,
         801, 449, 451},
        {2, 100.0, 1500.0, 15000.0, 12345.0, 77, "SCORE:300+1500", "0.33％クリア",
         "HIGHSCORE:12345", 451, 450, 452, 624, 626},
        {3, 12000.0, 2000.0, 29999.0, 99999.0, 640, "SCORE:48000+2000", "40.00％クリア",
         "HIGHSCORE:99999", 590, 589, 591, 798, 800},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.score);
        game.session.stageIndex = tc.stage;
        game.session.distance = tc.distance;
        game.session.coinBonus = tc.coins;
        game.session.stageClear = 0;
        SaveRecord.stageBestDistance[tc.stage] = tc.best;
        SaveRecord.stageHighScore[tc.stage] = tc.high;
        SaveRecord.textAnchor[4].x = tc.anchor;
        frame();
        const std::vector<Text> texts = hudTexts();
        ASSERT_GE(texts.size(), 7u);
        EXPECT_EQ(texts[4].text, tc.score);
        EXPECT_EQ(texts[5].text, tc.percent);
        EXPECT_EQ(texts[6].text, tc.highText);
        EXPECT_EQ(texts[6].x, tc.anchor);
        EXPECT_EQ(texts[6].y, 39);
        const std::vector<Box> boxes = boxesOfFrame();
        ASSERT_GE(boxes.size(), 4u);
        EXPECT_EQ(boxes[1].x2, tc.fill);
        EXPECT_EQ(boxes[2].x1, tc.markLeft);
        EXPECT_EQ(boxes[2].x2, tc.markRight);
        EXPECT_EQ(boxes[3].x1, tc.bestLeft);
        EXPECT_EQ(boxes[3].x2, tc.bestRight);
    }
}

TEST_F(HudTest, ADamagedBestDistanceDrawsItsMarkOffScreen) {
    // The save file is taken as it stands; whatever its best distance holds,
    // the frame goes on and the mark lands where no int can reach the screen.
    const double damaged[] = {std::nan(""), 1e300, -1e300, HUGE_VAL, 2.0e11};
    for (double best : damaged) {
        SCOPED_TRACE(best);
        SaveRecord.stageBestDistance[0] = best;
        frame();
        const std::vector<Box> boxes = boxesOfFrame();
        ASSERT_GE(boxes.size(), 4u);
        // 2.0e11 is finite, yet 2.0e11 * 350 / 30000 is about 2.3e9 and past INT_MAX, so the
        // outcome depends on the size of the bar position, not just on NaN or infinity. Both edges
        // are INT_MIN, which a one-pixel offset added after the conversion would not give.
        EXPECT_EQ(boxes[3].x1, INT_MIN);
        EXPECT_EQ(boxes[3].x2, INT_MIN);
    }
    SaveRecord.stageBestDistance[0] = -6.0e6;   // still an int: truncated as usual
    frame();
    // -6.0e6 * 350 / 30000 is -70000, and the left edge adds 450 - 1 to it.
    EXPECT_EQ(boxesOfFrame()[3].x1, -69551);
}

TEST_F(HudTest, OneStarPerLifePlusOne) {
    frame();
    struct Case {
        int lives;
        std::vector<Colour> stars;
    };
    // The green part rises by 85 a star. Zero lives still give one star; -1, the value a failed
    // stage leaves, gives none while the label stays.
    const Case cases[] = {{2, {rgb(255, 0, 0), rgb(255, 85, 0), rgb(255, 170, 0)}},
                          {0, {rgb(255, 0, 0)}},
                          {-1, {}}};
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.lives);
        game.session.lives = tc.lives;
        frame();
        std::vector<Colour> stars;
        bool label = false;
        for (const Text& t : hudTexts()) {
            if (t.text == "LIFE") label = true;
            if (t.text == "★") stars.push_back(t.colour);
        }
        EXPECT_TRUE(label);
        EXPECT_EQ(stars, tc.stars);
    }
}

// 3, 2, 1 over 180 frames with a beep at each step, GO with the last; the
// course moves from the next frame, which is the first to show "GO".
TEST_F(HudTest, CountdownGatesThePlay) {
    const int ready = game.assets.readySound;
    const int go = game.assets.goSound;
    ASSERT_NE(ready, go);
    for (int f = 1; f <= 181; ++f) {
        SCOPED_TRACE(f);
        frame();
        int readyPlays = 0, goPlays = 0;
        for (const headless::Call* c : headless::callsOf("playSound")) {
            if (c->arg(0) == ready) ++readyPlays;
            if (c->arg(0) == go) ++goPlays;
            if (c->arg(0) == ready || c->arg(0) == go) {
                EXPECT_EQ(c->arg(1), kit::kPlayOnce);
                EXPECT_EQ(c->arg(2), 1);
            }
        }
        EXPECT_EQ(readyPlays, (f % 60 == 0 && f <= 180) ? 1 : 0);
        EXPECT_EQ(goPlays, f == 180 ? 1 : 0);
        EXPECT_EQ(game.session.running, f >= 180 ? 1 : 0);

        const std::vector<Text> texts = hudTexts();
        ASSERT_GE(texts.size(), 8u);
        const Text& t = texts[texts.size() - 2];   // just before the stage number
        EXPECT_EQ(t.font, game.assets.font40);
        EXPECT_EQ(t.y, 250);
        if (f <= 180) {
            // Integer division holds each digit for 60 frames: f = 60 gives 3 - 59 / 60 = 3 and f
            // = 61 gives 2. The beep thus falls on the last frame of a digit, and frame 180 still
            // shows 1 although running is already set.
            EXPECT_EQ(t.text, std::to_string(3 - (f - 1) / 60));
            EXPECT_EQ(t.x, 600);
            EXPECT_EQ(game.session.distance, 0.0);
        } else {
            EXPECT_EQ(t.text, "GO");
            EXPECT_GT(game.session.distance, 0.0);
            EXPECT_EQ(t.x, static_cast<int>(600 - game.session.distance));
            // The first scroll step is 0.49999995, so the position is 599.50000005 before it is
            // truncated.
            EXPECT_EQ(t.x, 599);
        }
    }
    EXPECT_EQ(game.session.countdown, 0);
    EXPECT_EQ(game.session.countdownFrames, 180);
}

// The position is truncated toward zero once the text has left the screen.
TEST_F(HudTest, GoScrollsAwayWithTheCourse) {
    frame();
    // Set by hand to skip the 180 countdown frames: this is the state the countdown ends in, and
    // running lets the course scroll.
    game.session.running = 1;
    game.session.countdown = 0;
    game.session.speed = 0.0;
    game.session.distance = 640.75;   // the scroll of the next frame adds 0.49999995
    frame();
    const std::vector<Text> texts = hudTexts();
    ASSERT_GE(texts.size(), 2u);
    const Text& go = texts[texts.size() - 2];
    EXPECT_EQ(go.text, "GO");
    // 600 - 641.24999995 is -41.24999995; rounding down would give -42, so this value tells
    // truncation from floor.
    EXPECT_EQ(go.x, -41);
    EXPECT_EQ(go.y, 250);
}

}  // namespace
