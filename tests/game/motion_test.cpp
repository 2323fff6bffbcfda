/*
 * Drives whole game frames with chosen keys and checks how height, velocity, scroll, twist and
 * lives change, which sounds are requested and what the trail keeps. A test writes its starting
 * state into game.session, runs frames through GameHarness and reads the same session back. State
 * left over from earlier frames matters, because resetAttempt restores just part of it and the
 * tests set the other flags by hand. Recorded calls are cleared before a frame whose sounds are
 * counted. Many expected doubles are compared exactly, so they repeat the arithmetic of the game
 * step by step.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game_harness.h"

namespace {

int playsOf(int sound) {
    int n = 0;
    for (const auto* c : headless::callsOf("playSound")) n += c->arg(0) == sound ? 1 : 0;
    return n;
}

headless::Options lightRecording() {
    headless::Options options;
    // The tests here run many thousands of frames and read back playSound calls alone, so the
    // model draws need not be kept.
    options.recordModelDraws = false;
    return options;
}

}  // namespace

// In play with the first play frame done and a course without blocks (the
// coins sit in cell 20), so nothing but the motion rules moves the player.
class Motion : public ::testing::Test {
protected:
    Motion() : game(true, lightRecording()) {}

    void SetUp() override {
        game.start();
        game.toPlay();
        game.frame();
        for (int i = 0; i < 1000; ++i) {
            CourseTable.kind[i] = 0;
            CourseTable.row1[i] = 20;
            CourseTable.row2[i] = 19;
        }
        headless::clearCalls();
    }

    // Jump sound indexes requested in one frame, in order.
    std::vector<int> jumpSoundsOfFrame(std::initializer_list<int> keys) {
        headless::clearCalls();
        game.frame(keys);
        std::vector<int> out;
        for (const auto* c : headless::callsOf("playSound")) {
            for (int k = 0; k < 4; ++k) {
                if (c->arg(0) == game.assets.jumpSounds[k]) {
                    EXPECT_EQ(c->arg(1), kit::kPlayOnce);
                    EXPECT_EQ(c->arg(2), 1);
                    out.push_back(k);
                }
            }
        }
        return out;
    }

    GameHarness game;
};

TEST_F(Motion, LeavingTheBandFromRestTakesSeventyNineFallingStepsOrSevenRising) {
    struct Case {
        bool space;
        int exitStep;
    };
    // Gravity adds 0.196133 to the velocity before the height moves, so the height after n falling
    // steps is 0.196133 * n * (n + 1) / 2: 604.3 at step 78 and 619.8 at step 79. Held Space turns
    // the net change into -0.196133, which gives -4.1 at step 6 and -5.5 at step 7.
    for (const Case c : {Case{false, 79}, Case{true, 7}}) {
        SCOPED_TRACE(c.space ? "Space held" : "free fall");
        GameSession& s = game.session;
        resetAttempt(s);
        s.gameOver = 0;
        s.overSoundPlayed = 0;
        s.running = 1;
        int step = 0;
        int overSounds = 0;
        while (s.lives != -1 && step < 200) {
            ++step;
            headless::clearCalls();
            game.frame(c.space ? std::initializer_list<int>{kit::kKeySpace}
                               : std::initializer_list<int>{});
            overSounds += playsOf(game.assets.overSound);
            if (s.lives != -1) {
                ASSERT_EQ(s.gameOver, 0) << "step " << step;
                ASSERT_GE(s.height, -5.0);
                ASSERT_LT(s.height, 605.0);
            }
        }
        EXPECT_EQ(step, c.exitStep);
        EXPECT_EQ(s.gameOver, 1);
        EXPECT_EQ(overSounds, 1);
        if (c.space) EXPECT_LT(s.height, -5.0);
        else EXPECT_GE(s.height, 605.0);

        // Further frames outside set the flags again but stay silent.
        for (int n = 0; n < 10; ++n) {
            headless::clearCalls();
            // A wrong value is planted here, so finding -1 again shows that the rule ran in this
            // frame and that the value is not left over from the first exit.
            s.lives = 1;
            game.frame(c.space ? std::initializer_list<int>{kit::kKeySpace}
                               : std::initializer_list<int>{});
            EXPECT_EQ(s.lives, -1);
            EXPECT_EQ(playsOf(game.assets.overSound), 0);
        }
    }
}

TEST_F(Motion, BandLimitsAreMinusFiveInclusiveAndSixHundredFiveExclusive) {
    struct Case {
        double height;
        bool fails;
    };
    // Each failing height follows one inside, so each is a new stay outside.
    const Case cases[] = {{-5.0, false}, {-5.000001, true},  {0.0, false},  {604.999999, false},
                          {605.0, true}, {300.0, false},     {-30.0, true}};
    GameSession& s = game.session;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "height " << c.height);
        s.height = c.height;
        s.gameOver = 0;
        s.lives = 2;
        headless::clearCalls();
        game.frame();   // running is 0: the height stays put
        EXPECT_EQ(s.height, c.height);
        EXPECT_EQ(s.gameOver, c.fails ? 1 : 0);
        EXPECT_EQ(s.lives, c.fails ? -1 : 2);
        EXPECT_EQ(playsOf(game.assets.overSound), c.fails ? 1 : 0);
        EXPECT_EQ(s.overSoundPlayed, c.fails ? 1 : 0);
    }
}

TEST_F(Motion, TheOverSoundPlaysOncePerStayOutsideTheBand) {
    GameSession& s = game.session;
    // The step from 700 to -10 stays silent although the player changes sides, because no frame in
    // between was inside the band. A single frame at 300 is enough to arm the sound again.
    const double heights[] = {700, 700, 700, 300, 700, -10, -10, 300, -10};
    const int sounds[] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int n = 0; n < 9; ++n) {
        s.height = heights[n];
        headless::clearCalls();
        game.frame();
        EXPECT_EQ(playsOf(game.assets.overSound), sounds[n]) << "frame " << n;
    }
}

TEST_F(Motion, StagesClearInTheirScrollStepWithTheDistanceExactly30000) {
    struct Case {
        int stage;
        int steps;
        double divisor;
    };
    // The speed follows v = (v + a) * 0.9 and tends to 9 * a, just under the divisor, with about
    // nine steps lost to the start. On stage index 0 this gives 4.9999995 * (6009 - 9) = 29999.997
    // after 6009 steps, so step 6010 crosses the end.
    const Case cases[] = {{0, 6010, 5.0}, {1, 6010, 5.0}, {2, 4295, 7.0}, {3, 3010, 10.0}};
    GameSession& s = game.session;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage index " << c.stage);
        resetAttempt(s);
        s.stageIndex = c.stage;
        s.stageClear = 0;
        s.gameOver = 0;
        s.running = 1;
        s.speedDivisor = 99.0;
        int step = 0;
        double before = 0.0;
        while (s.stageClear == 0 && step < 10000) {
            // Hold the player in the middle of the band.
            s.height = 300.0;
            s.verticalVelocity = 0.0;
            before = s.distance;
            headless::clearCalls();
            game.frame();
            ++step;
            ASSERT_EQ(s.gameOver, 0) << "step " << step;
        }
        EXPECT_EQ(step, c.steps);
        EXPECT_LT(before, 30000.0);
        EXPECT_EQ(s.distance, 30000.0);
        EXPECT_EQ(s.speedDivisor, c.divisor);
        EXPECT_EQ(s.lives, 2);
        // The speed approaches nine times the increment.
        EXPECT_NEAR(s.speed, c.divisor, 1e-5);

        // No further scroll while the cleared overlay shows.
        game.frame();
        EXPECT_EQ(s.distance, 30000.0);
    }
}

TEST_F(Motion, ScrollRunsOnlyWhileRunningWithNoOverlay) {
    struct Case {
        int running, gameOver, stageClear;
        bool scrolls;
    };
    const Case cases[] = {{1, 0, 0, true}, {0, 0, 0, false}, {1, 1, 0, false}, {1, 0, 1, false}};
    GameSession& s = game.session;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.running << c.gameOver << c.stageClear);
        resetAttempt(s);
        s.distance = 100.0;
        s.speed = 2.0;
        s.running = c.running;
        s.gameOver = c.gameOver;
        s.stageClear = c.stageClear;
        s.stageIndex = 2;
        game.frame();
        if (c.scrolls) {
            // 0.7777777 is the increment of stage index 2. The comparison is exact, so the order
            // of operations counts: add the increment, damp by 0.9, then move by the new speed,
            // about 2.5 here.
            EXPECT_EQ(s.speed, (2.0 + 0.7777777) * 0.9);
            EXPECT_EQ(s.distance, 100.0 + (2.0 + 0.7777777) * 0.9);
        } else {
            EXPECT_EQ(s.speed, 2.0);
            EXPECT_EQ(s.distance, 100.0);
        }
    }
}

TEST_F(Motion, StageEndClearsOnlyAStageThatHasNotFailed) {
    GameSession& s = game.session;
    for (int failed = 0; failed <= 1; ++failed) {
        SCOPED_TRACE(failed ? "failed" : "not failed");
        resetAttempt(s);
        // With the scroll off, the cut from 30004.5 to 30000 shows that the stage end is also
        // checked in a frame without a scroll step.
        s.running = 0;
        s.stageClear = 0;
        s.gameOver = failed;
        s.lives = failed ? -1 : 2;
        s.distance = 30004.5;
        s.height = failed ? 700.0 : 100.0;
        game.frame();
        EXPECT_EQ(s.distance, 30000.0);
        EXPECT_EQ(s.stageClear, failed ? 0 : 1);
        EXPECT_EQ(s.gameOver, failed);
    }
}

TEST_F(Motion, JumpSoundsOfAOneFramePressAndOfAHeldKey) {
    GameSession& s = game.session;
    s.running = 1;
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(testing::Message() << "jumpSoundIndex " << k);
        s.height = 300.0;
        s.verticalVelocity = 0.0;
        s.jumpSoundIndex = k;
        // The press plays the current sound and moves the index on, then the held-key rule plays
        // the new one in the same frame. From index 3 the result is {3, 0}, as the index wraps at
        // four. The frame without keys that follows releases the key, so the next round counts as
        // a new press.
        EXPECT_EQ(jumpSoundsOfFrame({kit::kKeySpace}), (std::vector<int>{k, (k + 1) % 4}));
        EXPECT_EQ(s.jumpSoundIndex, (k + 1) % 4);
        EXPECT_EQ(s.jumpKeyHeld, 1);
        EXPECT_TRUE(jumpSoundsOfFrame({}).empty());
        EXPECT_EQ(s.jumpKeyHeld, 0);
    }

    // Held five frames: the press frame plays both, every held frame the new one.
    s.height = 300.0;
    s.verticalVelocity = 0.0;
    s.jumpSoundIndex = 3;
    EXPECT_EQ(jumpSoundsOfFrame({kit::kKeySpace}), (std::vector<int>{3, 0}));
    for (int n = 2; n <= 5; ++n) EXPECT_EQ(jumpSoundsOfFrame({kit::kKeySpace}), (std::vector<int>{0}));
    EXPECT_EQ(s.jumpSoundIndex, 0);

    // No motion, no sound, while the countdown runs.
    s.running = 0;
    // Clearing the flag makes the next frame look like a fresh press, which would request two
    // sounds if the player were moving.
    s.jumpKeyHeld = 0;
    EXPECT_TRUE(jumpSoundsOfFrame({kit::kKeySpace}).empty());
}

TEST_F(Motion, ThrustAndGravityChangeTheVelocityEachFrame) {
    GameSession& s = game.session;
    s.running = 1;
    s.height = 300.0;
    s.verticalVelocity = 0.0;
    game.frame({kit::kKeySpace});
    // Thrust is twice gravity and points the other way, so the net change is -0.196133; heights
    // grow downwards. The height moves by the velocity just updated, not by the old one.
    EXPECT_EQ(s.verticalVelocity, 0.0 - 0.392266 + 0.196133);
    EXPECT_EQ(s.height, 300.0 + (0.0 - 0.392266 + 0.196133));
    const double v = s.verticalVelocity;
    const double h = s.height;
    game.frame();
    EXPECT_EQ(s.verticalVelocity, v + 0.196133);
    EXPECT_EQ(s.height, h + (v + 0.196133));
}

TEST_F(Motion, TwistGrowsWithThrustDecaysWithoutAndCoastsDuringTheCountdown) {
    GameSession& s = game.session;
    s.running = 1;
    s.twistAngle = 0.0;
    s.twistSpeed = 0.0;
    s.height = 300.0;
    game.frame({kit::kKeySpace});
    EXPECT_EQ(s.twistSpeed, 0.008726646250000001);
    EXPECT_EQ(s.twistAngle, 0.008726646250000001);
    game.frame({kit::kKeySpace});
    EXPECT_EQ(s.twistSpeed, 0.008726646250000001 + 0.008726646250000001);
    const double speed = s.twistSpeed;
    const double angle = s.twistAngle;
    game.frame();
    EXPECT_EQ(s.twistSpeed, speed * 0.9);
    // Without thrust both values lose a tenth, and the angle then gains the speed already reduced:
    // 0.0174532925 becomes 0.01570796325 before it is added.
    EXPECT_EQ(s.twistAngle, angle * 0.9 + speed * 0.9);

    // With running at 0 neither Space nor the decay touches the twist speed, so two frames add it
    // to the angle twice.
    s.running = 0;
    const double coast = s.twistSpeed;
    const double start = s.twistAngle;
    game.frame({kit::kKeySpace});
    game.frame();
    EXPECT_EQ(s.twistSpeed, coast);
    EXPECT_EQ(s.twistAngle, start + coast + coast);
}

TEST_F(Motion, WaitingOnTheClearedOverlayNeverFailsTheStage) {
    GameSession& s = game.session;
    for (int space = 0; space <= 1; ++space) {
        SCOPED_TRACE(space ? "Space held" : "no key");
        resetAttempt(s);
        s.running = 1;
        s.gameOver = 0;
        s.stageClear = 1;
        s.distance = 30000.0;
        // The hold has to drop this leftover velocity in the first frame. Without the hold, a fall
        // from rest alone would leave the band after 79 of the 600 frames.
        s.verticalVelocity = 3.0;
        const int lives = s.lives;
        headless::clearCalls();
        for (int n = 1; n <= 600; ++n) {
            game.frame(space ? std::initializer_list<int>{kit::kKeySpace}
                             : std::initializer_list<int>{});
            // The hold zeroes height and velocity; one motion step follows.
            ASSERT_LE(std::abs(s.height), 0.196134) << "frame " << n;
            ASSERT_LE(std::abs(s.verticalVelocity), 0.196134) << "frame " << n;
            ASSERT_EQ(s.gameOver, 0) << "frame " << n;
            ASSERT_EQ(s.stageClear, 1);
        }
        EXPECT_EQ(s.lives, lives);
        EXPECT_EQ(s.distance, 30000.0);
        EXPECT_EQ(playsOf(game.assets.overSound), 0);
        // The trail holds the height after the motion step: one gravity step down from zero, or
        // one net thrust step up.
        EXPECT_EQ(trailHeight(s.frameIndex), space ? -0.196133 : 0.196133);
    }
}

TEST_F(Motion, TheTrailRecordsCoursePositionAndHeightAtTheFrameIndex) {
    GameSession& s = game.session;
    // Negative indexes read as zero. Looking back 301 entries from an early frame index leads
    // below zero, so such reads need a defined result.
    EXPECT_EQ(trailX(-1), 0.0);
    EXPECT_EQ(trailHeight(-301), 0.0);
    s.running = 1;
    s.height = 200.0;
    for (int n = 0; n < 5; ++n) {
        game.frame({kit::kKeySpace});
        EXPECT_EQ(trailX(s.frameIndex), 300.0 + s.distance);
        EXPECT_EQ(trailHeight(s.frameIndex), s.height);
    }
    EXPECT_GT(s.distance, 0.0);
    EXPECT_EQ(trailX(s.frameIndex + 1), 0.0);   // not yet written
}

TEST_F(Motion, TheTrailKeepsRecordingPastItsCapacity) {
    GameSession& s = game.session;
    s.running = 1;
    // The first frame records index capacity - 199, so written[199] falls on the capacity itself
    // and lands in slot 0. After 520 frames the index is capacity + 320, and the last 302 entries
    // fill slots 19 to 320.
    s.frameIndex = kTableCapacity - 200;
    struct Entry {
        std::int32_t index;
        double x, height;
    };
    std::vector<Entry> written;
    for (int n = 0; n < 520; ++n) {
        // Keep the player in the band; the path still changes every frame.
        if (s.height > 500.0) s.verticalVelocity = -4.0;
        // Three thrust frames against four of gravity leave a slow net fall, 0.196133 more
        // velocity in each cycle of seven, hence the push upwards above 500.
        game.frame(n % 7 < 3 ? std::initializer_list<int>{kit::kKeySpace}
                             : std::initializer_list<int>{});
        ASSERT_EQ(s.gameOver, 0);
        written.push_back(Entry{s.frameIndex, 300.0 + s.distance, s.height});
    }
    ASSERT_GT(s.frameIndex, kTableCapacity + 300);
    // Entry k lives at k mod capacity: the newest frames sit at the front again.
    EXPECT_EQ(TrailHistory.x[s.frameIndex % kTableCapacity], written.back().x);
    EXPECT_EQ(TrailHistory.x[0], written[199].x);
    ASSERT_EQ(written[199].index, kTableCapacity);
    // The ribbon's window: the newest entry and the 301 before it.
    for (std::size_t k = written.size() - 302; k < written.size(); ++k) {
        ASSERT_EQ(trailX(written[k].index), written[k].x) << "frame index " << written[k].index;
        ASSERT_EQ(trailHeight(written[k].index), written[k].height);
    }
}

TEST_F(Motion, ResetForANewAttemptClearsTheWholeTrailAndTheCoins) {
    GameSession& s = game.session;
    s.running = 1;
    s.frameIndex = 50000;
    s.height = 100.0;
    for (int n = 0; n < 30; ++n) game.frame();
    // Marks at both ends of the table and between them would expose a reset that covers just a
    // part of it.
    CoinTable.taken[0] = 1.0;
    CoinTable.taken[980] = 1.0;
    CoinTable.taken[kTableCapacity - 1] = 1.0;
    s.lives = 0;
    s.speed = 4.0;
    s.invincible = 1;
    s.invincibleFrames = 12;
    s.twistSpeed = 0.25;
    s.twistAngle = 1.5;
    s.jumpSoundIndex = 2;
    s.overSoundPlayed = 1;
    const std::int32_t frameIndex = s.frameIndex;
    // Makes sure there is something to clear; otherwise the zero checks below would pass on an
    // empty trail.
    ASSERT_NE(trailX(frameIndex), 0.0);

    resetAttempt(s);
    EXPECT_EQ(s.playerX, 0);
    EXPECT_EQ(s.height, 0.0);
    EXPECT_EQ(s.verticalVelocity, 0.0);
    EXPECT_EQ(s.speed, 0.0);
    EXPECT_EQ(s.distance, 0.0);
    EXPECT_EQ(s.lives, 2);
    for (std::int32_t k = 0; k < kTableCapacity; ++k) {
        ASSERT_EQ(TrailHistory.x[k], 0.0) << k;
        ASSERT_EQ(TrailHistory.height[k], 0.0) << k;
        ASSERT_EQ(CoinTable.taken[k], 0.0) << k;
    }
    // Not part of the reset.
    EXPECT_EQ(s.frameIndex, frameIndex);
    // These values carry over into the next attempt, so code that begins one has to set them
    // itself if it needs others.
    EXPECT_EQ(s.invincible, 1);
    EXPECT_EQ(s.invincibleFrames, 12);
    EXPECT_EQ(s.twistSpeed, 0.25);
    EXPECT_EQ(s.twistAngle, 1.5);
    EXPECT_EQ(s.jumpSoundIndex, 2);
    EXPECT_EQ(s.overSoundPlayed, 1);
}
