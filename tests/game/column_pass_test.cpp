/*
 * Checks the pass over the course columns that tests the player against blocks and coins, draws
 * both and writes the distance ruler. Tests edit CourseTable, CoinTable and the session directly,
 * run a frame and compare session state and recorded kit calls. Column i spans x from 30 * i + 600
 * - distance to 30 further, and the player stands at x 300, so the column touches for distances 30
 * * i + 300 to 30 * i + 330. Cell r spans heights 30 * r to 30 * r + 30. With nothing running, the
 * distance stays as set.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game_harness.h"

namespace {

// Radians a coin turns per pass, about five degrees.
constexpr double kCoinTurn = 0.0872664625;

// Counts plays since the last clearCalls, so callers clear the log before the frame they want to
// measure.
int playsOf(int sound) {
    int n = 0;
    for (const auto* c : headless::callsOf("playSound")) n += c->arg(0) == sound ? 1 : 0;
    return n;
}

}  // namespace

// In play, first frame done (playerX is 300), nothing running: the course and
// the player stand still, so each frame tests exactly the state a test sets.
class ColumnPass : public ::testing::Test {
protected:
    void SetUp() override {
        game.start();
        game.toPlay();
        game.frame();
        ASSERT_EQ(game.session.playerX, 300);
        ASSERT_EQ(game.session.running, 0);
        // Has to come after start(), which fills the table with a random course that would
        // otherwise put blocks and coins in the player's way.
        emptyCourse();
        headless::clearCalls();
    }

    // No blocks anywhere; the coins of columns 0, 20, ... sit in cell 20, below
    // every height the tests use.
    static void emptyCourse() {
        for (int i = 0; i < 1000; ++i) {
            CourseTable.kind[i] = 0;
            CourseTable.row1[i] = 20;
            CourseTable.row2[i] = 19;
        }
        // Clears both the taken flags and the angles, so coins picked up earlier in a test are
        // available again.
        std::memset(&CoinTable, 0, sizeof CoinTable);
    }

    // Resets the attempt but leaves the stage, the course and the coin table alone, so a test can
    // repeat an attempt on the same columns. The speed of 3 makes the stop after a hit visible,
    // and two lives let one hit pass without ending the stage.
    void freshAttempt(double distance, double height) {
        GameSession& s = game.session;
        s.distance = distance;
        s.height = height;
        s.verticalVelocity = 0.0;
        s.lives = 2;
        s.gameOver = 0;
        s.stageClear = 0;
        s.invincible = 0;
        s.invincibleFrames = 0;
        s.speed = 3.0;
        s.coinBonus = 0.0;
    }

    GameHarness game;
};

TEST_F(ColumnPass, TouchTestIsInclusiveOnEveryBound) {
    struct Case {
        int column, row;
        double distance, height;
        bool touches;
    };
    // Column 10 touches for distances 30 * 10 + 300 = 600 to 630, and cell 5 for heights 150 to
    // 180. Column 989 starts at 29970 and its right edge meets the player at exactly 30000, while
    // cell 20 covers heights 600 to 630.
    const Case cases[] = {
        {10, 5, 600.0, 150.0, true},      // left edge, top of the cell
        {10, 5, 630.0, 180.0, true},      // right edge, bottom of the cell
        {10, 5, 615.5, 165.0, true},
        {10, 5, 599.999, 150.0, false},   // the column has not reached the player
        {10, 5, 630.001, 180.0, false},   // the column has passed
        {10, 5, 615.0, 149.999, false},
        {10, 5, 615.0, 180.001, false},
        {10, 1, 615.0, 29.999, false},    // nothing ever stands in cell 0
        {10, 1, 615.0, 30.0, true},
        {989, 20, 30000.0, 604.0, true},  // the last column that reaches the player
        {0, 3, 300.0, 105.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << " row " << c.row << " distance "
                                        << c.distance << " height " << c.height);
        emptyCourse();
        CourseTable.kind[c.column] = 1;
        CourseTable.row1[c.column] = c.row;
        freshAttempt(c.distance, c.height);
        headless::clearCalls();
        game.frame();
        const GameSession& s = game.session;
        EXPECT_EQ(s.lives, c.touches ? 1 : 2);
        EXPECT_EQ(s.invincible, c.touches ? 1 : 0);
        EXPECT_EQ(s.speed, c.touches ? 0.0 : 3.0);
        EXPECT_EQ(s.gameOver, 0);
        EXPECT_EQ(playsOf(game.assets.overSound), c.touches ? 1 : 0);
    }
}

TEST_F(ColumnPass, OnASharedEdgeTheEarlierColumnIsTestedFirst) {
    // Column 19's right edge is column 20's left edge at distance 900, and
    // height 180 is the boundary of cells 5 and 6.
    CourseTable.kind[19] = 1;
    CourseTable.row1[19] = 5;
    CourseTable.kind[20] = 0;
    CourseTable.row1[20] = 6;
    freshAttempt(900.0, 180.0);
    game.frame();
    EXPECT_EQ(game.session.lives, 1);
    // The coin is in reach too, but the block of column 19 was tested first and its hit made the
    // player invincible, which bars the pickup in the same pass.
    EXPECT_EQ(CoinTable.taken[20], 0.0);
    EXPECT_EQ(game.session.coinBonus, 0.0);
    EXPECT_EQ(playsOf(game.assets.coinSound), 0);

    // With the block out of reach the same place picks the coin up.
    CourseTable.row1[19] = 3;
    freshAttempt(900.0, 180.0);
    headless::clearCalls();
    game.frame();
    EXPECT_EQ(game.session.lives, 2);
    EXPECT_EQ(CoinTable.taken[20], 1.0);
    EXPECT_EQ(game.session.coinBonus, 500.0);
    EXPECT_EQ(playsOf(game.assets.coinSound), 1);
}

TEST_F(ColumnPass, OnlyTheFirstOfSeveralTouchedBlocksCounts) {
    // In this stage kind is ignored, so the columns count as blocks although emptyCourse() set
    // their kind to 0.
    game.session.stageIndex = 1;   // a block in every column
    CourseTable.row1[10] = 5;
    CourseTable.row1[11] = 5;
    // Distance 630 is the right edge of column 10 and the left edge of column 11, so both blocks
    // touch. The first hit makes the player invincible, and the second must cost no life and play
    // no sound.
    freshAttempt(630.0, 165.0);
    game.frame();
    EXPECT_EQ(game.session.lives, 1);
    EXPECT_EQ(playsOf(game.assets.overSound), 1);
}

TEST_F(ColumnPass, StageTwoTestsTheBlockBeforeTheCoinOfItsColumn) {
    game.session.stageIndex = 1;
    CourseTable.row1[20] = 5;   // block: heights 150..180
    CourseTable.row2[20] = 6;   // coin: heights 180..210
    // Distance 915 is the middle of column 20, so only the height decides what is touched. At 180
    // block and coin share an edge and the block wins; at 181 the block is out of reach and the
    // coin is taken.
    freshAttempt(915.0, 180.0);
    game.frame();
    EXPECT_EQ(game.session.lives, 1);
    EXPECT_EQ(CoinTable.taken[20], 0.0);
    EXPECT_EQ(game.session.coinBonus, 0.0);

    freshAttempt(915.0, 181.0);
    headless::clearCalls();
    game.frame();
    EXPECT_EQ(game.session.lives, 2);
    EXPECT_EQ(CoinTable.taken[20], 1.0);
    EXPECT_EQ(game.session.coinBonus, 1000.0);
}

TEST_F(ColumnPass, AHitWithNoLifeLeftFailsTheStage) {
    CourseTable.kind[10] = 1;
    CourseTable.row1[10] = 5;
    freshAttempt(615.0, 165.0);
    // The life count must not go below zero: a hit at zero sets gameOver instead, with the same
    // stop, sound and invincibility as other hits.
    game.session.lives = 0;
    game.frame();
    const GameSession& s = game.session;
    EXPECT_EQ(s.lives, 0);
    EXPECT_EQ(s.gameOver, 1);
    EXPECT_EQ(s.speed, 0.0);
    EXPECT_EQ(s.invincible, 1);
    EXPECT_EQ(playsOf(game.assets.overSound), 1);
}

TEST_F(ColumnPass, AHitProtectsTheNextSixtyFrames) {
    // The player rests inside a block: it is tested in frames 1, 62 and 123.
    CourseTable.kind[10] = 1;
    CourseTable.row1[10] = 5;
    freshAttempt(615.0, 165.0);
    std::vector<int> hitFrames;
    // Frames 2 to 61 are the sixty protected ones. The flag is cleared during frame 61, too late
    // for a hit in that frame, so hits come 61 frames apart. The first two use up the lives and
    // the third, in frame 123, ends the stage.
    for (int n = 1; n <= 130; ++n) {
        headless::clearCalls();
        game.frame();
        if (playsOf(game.assets.overSound) > 0) hitFrames.push_back(n);
        if (n == 60) {
            EXPECT_EQ(game.session.invincible, 1);
        } else if (n == 61) {
            EXPECT_EQ(game.session.invincible, 0);
            EXPECT_EQ(game.session.lives, 1);
        } else if (n == 62) {
            EXPECT_EQ(game.session.lives, 0);
            EXPECT_EQ(game.session.gameOver, 0);
        }
    }
    EXPECT_EQ(hitFrames, (std::vector<int>{1, 62, 123}));
    EXPECT_EQ(game.session.lives, 0);
    EXPECT_EQ(game.session.gameOver, 1);
}

TEST_F(ColumnPass, CoinPickupIsWorthMoreEachStageAndWaitsOutInvincibility) {
    const double worth[4] = {500.0, 1000.0, 1500.0, 2000.0};
    for (int stage = 0; stage < 4; ++stage) {
        SCOPED_TRACE(testing::Message() << "stage index " << stage);
        emptyCourse();
        game.session.stageIndex = stage;
        // Stage index 1 takes the coin's cell from row2 and the block's from row1, so the block is
        // moved down to cell 20. The other stages read the coin's cell from row1. Either way the
        // coin covers heights 180 to 210, with the player in the middle at 195.
        CourseTable.row1[20] = stage == 1 ? 20 : 6;
        CourseTable.row2[20] = 6;
        freshAttempt(915.0, 195.0);

        game.session.invincible = 1;
        headless::clearCalls();
        game.frame();
        EXPECT_EQ(CoinTable.taken[20], 0.0);
        EXPECT_EQ(game.session.coinBonus, 0.0);
        EXPECT_EQ(playsOf(game.assets.coinSound), 0);

        // Cleared by hand to avoid waiting out the sixty frames.
        game.session.invincible = 0;
        headless::clearCalls();
        game.frame();
        EXPECT_EQ(CoinTable.taken[20], 1.0);
        EXPECT_EQ(game.session.coinBonus, worth[stage]);
        EXPECT_EQ(playsOf(game.assets.coinSound), 1);

        // Taken: no second pickup and no longer drawn.
        headless::clearCalls();
        game.frame();
        EXPECT_EQ(game.session.coinBonus, worth[stage]);
        EXPECT_EQ(playsOf(game.assets.coinSound), 0);
        // The coin of column 20 would be drawn at 30 * 20 + 600 - 915 + 15 = 300, the player's own
        // x, so a coin placed there means the taken one is still shown.
        int drawnAtThePlayer = 0;
        for (const auto* c : headless::callsOf("setModelPosition"))
            drawnAtThePlayer += c->arg(0) == game.assets.coinModel && c->arg(1) == 300.0 ? 1 : 0;
        EXPECT_EQ(drawnAtThePlayer, 0);
    }
}

TEST_F(ColumnPass, CoinsTurnInEveryPassThatReachesThemTakenOrNot) {
    CourseTable.kind[20] = 1;        // a block: no coin step for column 20
    CourseTable.row1[20] = 5;
    CoinTable.taken[40] = 1.0;
    double expected = 0.0;
    for (int n = 0; n < 3; ++n) {
        headless::clearCalls();
        game.frame();
        // Added up step by step, as the angle itself is, because the exact comparisons below would
        // not allow for the different rounding of n * kCoinTurn.
        expected += kCoinTurn;
        std::vector<float> rotations;
        for (const auto* c : headless::callsOf("setModelRotation")) {
            ASSERT_EQ(c->arg(0), game.assets.coinModel);
            EXPECT_EQ(c->arg(1), 0.0);
            EXPECT_EQ(c->arg(3), 0.0);
            rotations.push_back(float(c->arg(2)));
        }
        ASSERT_EQ(rotations.size(), 48u);   // 50 coin places, one a block, one taken
        EXPECT_EQ(rotations[0], float(expected));
    }
    EXPECT_EQ(CoinTable.angle[0], expected);
    // The taken coin of column 40 is not drawn but its angle still advances. Column 20 holds a
    // block and column 10 is no coin column, so theirs stay at zero.
    EXPECT_EQ(CoinTable.angle[40], expected);
    EXPECT_EQ(CoinTable.angle[20], 0.0);
    EXPECT_EQ(CoinTable.angle[10], 0.0);
}

TEST_F(ColumnPass, ObjectsArePlacedAtTheMiddleOfTheirCells) {
    // A quarter is exact in a float at these sizes, so the positions can be compared for equality.
    // Column 0 is expected at 600 - 123.25 + 15 = 491.75.
    const double distance = 123.25;
    for (int stage = 0; stage < 4; ++stage) {
        SCOPED_TRACE(testing::Message() << "stage index " << stage);
        generateCourse(game.session);
        std::memset(&CoinTable, 0, sizeof CoinTable);
        game.session.stageIndex = stage;
        freshAttempt(distance, 0.0);
        headless::clearCalls();
        game.frame();

        std::vector<Vec3> blocks, coins;
        for (int i = 0; i < 1000; ++i) {
            const double x = double(30 * i + 600) - distance + 15.0;
            const bool block = stage == 1 || CourseTable.kind[i] == 1;
            // The middle of cell r is 30 * r + 15 below the top, and world y is negative
            // downwards: cell 5 gives -165.
            if (block) blocks.push_back(makeVec3(x, -30 * CourseTable.row1[i] - 15, 0.0));
            if (i % 20 == 0 && (stage == 1 || !block)) {
                const int row = stage == 1 ? CourseTable.row2[i] : CourseTable.row1[i];
                coins.push_back(makeVec3(x, -30 * row - 15, 0.0));
            }
        }
        if (stage == 1) {
            EXPECT_EQ(blocks.size(), 1000u);
            EXPECT_EQ(coins.size(), 50u);
        }

        std::vector<Vec3> drawnBlocks, drawnCoins;
        int blockDraws = 0;
        for (const auto* c : headless::callsOf("setModelPosition")) {
            const Vec3 p{float(c->arg(1)), float(c->arg(2)), float(c->arg(3))};
            if (c->arg(0) == game.assets.blockModels[stage]) drawnBlocks.push_back(p);
            else if (c->arg(0) == game.assets.coinModel) drawnCoins.push_back(p);
        }
        for (const auto* c : headless::callsOf("drawModel"))
            blockDraws += c->arg(0) == game.assets.blockModels[stage] ? 1 : 0;
        EXPECT_EQ(blockDraws, int(blocks.size()));
        ASSERT_EQ(drawnBlocks.size(), blocks.size());
        ASSERT_EQ(drawnCoins.size(), coins.size());
        // Comparing by index also fixes the draw order: blocks, and likewise coins, must come in
        // rising column order.
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            ASSERT_EQ(drawnBlocks[k].x, blocks[k].x) << "block " << k;
            ASSERT_EQ(drawnBlocks[k].y, blocks[k].y) << "block " << k;
            ASSERT_EQ(drawnBlocks[k].z, 0.0f);
        }
        for (std::size_t k = 0; k < coins.size(); ++k) {
            ASSERT_EQ(drawnCoins[k].x, coins[k].x) << "coin " << k;
            ASSERT_EQ(drawnCoins[k].y, coins[k].y) << "coin " << k;
        }
        // Blocks are never turned.
        for (const auto* c : headless::callsOf("setModelRotation"))
            EXPECT_EQ(c->arg(0), game.assets.coinModel);
    }
}

TEST_F(ColumnPass, RulerLabelsAreOpaqueRedAndSlideWithTheDistance) {
    struct Case {
        int stage;
        double distance;
        int firstX, lastX;
        const char* lastText;
    };
    // Labels stand at 30 * i - distance for i = 10, 20 to 990, cut to whole pixels. Distance 123.7
    // puts the first at 176.3, hence 176, and 400.5 puts it at -100.5, hence -100. The last text
    // is 980 * 30 * (stage + 1), so 117600 for stage index 3.
    const Case cases[] = {
        {0, 0.0, 300, 29700, "29400"},
        {0, 123.7, 176, 29576, "29400"},
        {3, 400.5, -100, 29299, "117600"},   // truncated toward zero
        {1, 30000.0, -29700, -300, "58800"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage index " << c.stage << " distance " << c.distance);
        game.session.stageIndex = c.stage;
        freshAttempt(c.distance, 0.0);
        // What the screenshot flash leaves at the end of a frame.
        kit::setBlendMode(kit::kBlendAdd, 90);
        headless::clearCalls();
        game.frame();
        const auto labels = headless::callsOf("drawFormatText");
        ASSERT_GE(labels.size(), 99u);
        std::vector<const headless::Call*> ruler;
        // The frame writes other text as well; font and y together pick out the ruler.
        for (const auto* l : labels)
            if (l->arg(3) == game.assets.font16 && l->arg(1) == 570) ruler.push_back(l);
        ASSERT_EQ(ruler.size(), 99u);
        EXPECT_EQ(ruler.front()->text, "0");
        EXPECT_EQ(ruler.front()->arg(0), c.firstX);
        EXPECT_EQ(ruler.back()->text, c.lastText);
        EXPECT_EQ(ruler.back()->arg(0), c.lastX);
        // Cutting toward zero can shift a gap by one pixel: at distance 400.5 the first label is
        // at -100 and the second at 199, not 200.
        for (int k = 0; k < 99; ++k) {
            const int i = 10 * (k + 1);
            EXPECT_EQ(ruler[k]->text, std::to_string((i - 10) * 30 * (c.stage + 1)));
            EXPECT_EQ(ruler[k]->arg(2), double(kit::colourValue(255, 0, 0)));
            EXPECT_EQ(ruler[k]->blendMode, kit::kBlendNone);
            // Spaced 300 pixels apart, up to the truncation of the distance.
            EXPECT_LE(std::abs(ruler[k]->arg(0) - (c.firstX + 300.0 * k)), 1.0);
        }
    }
}

TEST_F(ColumnPass, TheLabelAtThePlayerReadsTheDistanceScore) {
    game.session.stageIndex = 2;
    // The label for i = 30 stands at 900 - 600 = 300 and reads (30 - 10) * 30 * 3 = 1800.
    freshAttempt(600.0, 0.0);
    headless::clearCalls();
    game.frame();
    bool found = false;
    for (const auto* l : headless::callsOf("drawFormatText")) {
        if (l->arg(1) == 570 && l->arg(0) == 300) {
            EXPECT_EQ(l->text, "1800");   // (stageIndex + 1) x distance
            found = true;
        }
    }
    EXPECT_TRUE(found);
}
