/*
 * Holds the obstacle course to its rules: columns in range for many seeds, an exact order of
 * random draws, and one course kept through a retry but replaced for the next stage. The course
 * lives in the global CourseTable, which the GameHarness constructor zeroes, so each test builds
 * its harness before filling or reading the table. What the player would see is checked through
 * the kit calls the headless backend records.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game_harness.h"
#include "platform/core/random.h"

namespace {

struct Column {
    int kind, row1, row2;
    bool operator==(const Column&) const = default;
};

// Returns a copy, so a course can still be compared after generateCourse has overwritten the
// global table.
std::vector<Column> currentCourse(int count) {
    std::vector<Column> out;
    for (int i = 0; i < count; ++i)
        out.push_back(Column{CourseTable.kind[i], CourseTable.row1[i], CourseTable.row2[i]});
    return out;
}

// Block positions drawn in one play frame, in draw order.
std::vector<std::pair<float, float>> blockPositions(const GameHarness& game) {
    // Reads whatever calls are on record, so clear them before the frame; otherwise positions from
    // earlier frames are mixed in.
    std::vector<std::pair<float, float>> out;
    for (const auto* c : headless::callsOf("setModelPosition"))
        if (c->arg(0) == game.assets.blockModels[game.session.stageIndex])
            out.emplace_back(float(c->arg(1)), float(c->arg(2)));
    return out;
}

}  // namespace

TEST(CourseTable, EveryColumnIsInRangeForManySeeds) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        headless::Options options;
        options.seed = seed * 7919u;
        GameHarness game(true, options);
        game.start();
        int kinds[2] = {0, 0};
        // Indexed by cell number, 1 to 20; slot 0 exists only to be shown empty below.
        int rows[21] = {};
        for (int i = 0; i < 1000; ++i) {
            const int kind = CourseTable.kind[i];
            const int row1 = CourseTable.row1[i];
            const int row2 = CourseTable.row2[i];
            ASSERT_TRUE(kind == 0 || kind == 1) << "seed " << seed << " column " << i;
            ASSERT_GE(row1, 1);
            ASSERT_LE(row1, 20);
            ASSERT_GE(row2, 1);
            ASSERT_LE(row2, 20);
            ASSERT_NE(row1, row2) << "seed " << seed << " column " << i;
            ++kinds[kind];
            ++rows[row1];
        }
        // Both kinds and every cell from 1 to 20 turn up in 1000 columns.
        EXPECT_GT(kinds[0], 400);
        EXPECT_GT(kinds[1], 400);
        EXPECT_EQ(rows[0], 0);
        for (int r = 1; r <= 20; ++r) EXPECT_GT(rows[r], 0) << "cell " << r;
        // Only the used columns are written.
        EXPECT_EQ(CourseTable.kind[1000], 0);
        EXPECT_EQ(CourseTable.row1[1000], 0);
        EXPECT_EQ(CourseTable.row2[1000], 0);
    }
}

TEST(CourseTable, DrawsKindRow1Row2InThatOrderAndNothingMore) {
    headless::Options options;
    options.seed = 20140305;
    GameHarness game(true, options);
    // generateCourse is called directly, without start(), so the table's draws are the first ones
    // after seeding.
    GameSession session;
    generateCourse(session);

    KitRandom reference;
    reference.seed(options.seed);
    int redraws = 0;
    for (int i = 0; i < 1000; ++i) {
        // The bound is inclusive: next(1) gives 0 or 1, and next(19) + 1 gives 1 to 20.
        const int kind = reference.next(1);
        const int row1 = reference.next(19) + 1;
        int row2 = reference.next(19) + 1;
        // Only row2 is drawn again. With row1 = 7 and row2 drawn as 7, then 12, the column uses
        // four draws, which shifts every later column.
        while (row2 == row1) {
            row2 = reference.next(19) + 1;
            ++redraws;
        }
        ASSERT_EQ((Column{CourseTable.kind[i], CourseTable.row1[i], CourseTable.row2[i]}),
                  (Column{kind, row1, row2}))
            << "column " << i;
    }
    EXPECT_GT(redraws, 0);   // the redraw path was exercised
    // The generator has drawn exactly as many numbers as the reference.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(kit::randomInt(1000000), reference.next(1000000));
}

TEST(CourseTable, RetryKeepsTheCourseAndTheNextStageDrawsANewOne) {
    GameHarness game;
    game.start();
    game.toPlay();
    const std::vector<Column> first = currentCourse(1000);

    headless::clearCalls();
    game.frame();
    const auto drawnBefore = blockPositions(game);
    ASSERT_FALSE(drawnBefore.empty());

    // Retry: the attempt is reset, the table stays.
    resetAttempt(game.session);
    EXPECT_EQ(currentCourse(1000), first);
    headless::clearCalls();
    game.frame();
    EXPECT_EQ(blockPositions(game), drawnBefore);

    // Next stage: a new course.
    resetAttempt(game.session);
    game.session.stageIndex = 2;
    generateCourse(game.session);
    const std::vector<Column> second = currentCourse(1000);
    int differing = 0;
    for (int i = 0; i < 1000; ++i) differing += second[i] == first[i] ? 0 : 1;
    // Two independent columns agree about once in 760 (2 * 20 * 19), so 500 is a very loose bound.
    EXPECT_GT(differing, 500);
}
