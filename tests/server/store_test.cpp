// The storage layer on both databases: what goes in comes out exactly, the
// same file is kept once, boards rank by score then by arrival, and several
// writers at once lose nothing.
#include "store.h"
#include "test_databases.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using board::BoardKey;
using board::NewRun;
using board_test::TestDatabase;

// The hash depends on n alone: two calls with the same n describe the same file, whatever their
// total or time. The first stage score equals the total, so the stage 1 board orders these runs as
// the all-time board does unless a test changes it.
NewRun makeRun(int n, double total, std::int64_t acceptedAt) {
    NewRun r;
    r.name = "player " + std::to_string(n);
    r.contentSha256 = "sha-" + std::to_string(n);
    r.file = {std::uint8_t('K'), 0, std::uint8_t(n & 0xff), 0xff, 0};
    r.total = total;
    r.stageScores[0] = total;
    r.rules = 1;
    // Above 2147483647, so a signed 32-bit column could not take it.
    r.seed = 4000000000u;
    r.frames = 20500;
    r.startedAt = "2027-01-01T10:00:00";
    r.acceptedAtMicros = acceptedAt;
    return r;
}

class StoreTest : public testing::TestWithParam<std::string> {
protected:
    // Built anew for each test. The stores are locals of the test body and so are gone before this
    // database is removed.
    TestDatabase db{GetParam()};
};

TEST_P(StoreTest, KeepsWhatItIsGivenExactly) {
    auto store = board::openStore(db.where());
    // 0.1 + 0.2 is 0.30000000000000004 as a double. The comparisons below are exact, so a store
    // that rounded to 15 digits would return 0.3 and fail.
    NewRun r = makeRun(1, 0.1 + 0.2, 1'799'999'999'123'456);
    // The leading quote would end a string literal if the name were pasted into a statement; the
    // Japanese text checks the encoding as well.
    r.name = "'); DROP TABLE runs; -- \"ケストラ\" <b>";
    r.stageScores[0] = 123456.78901234567;
    r.stageScores[1] = 0;
    // Far below what single precision can hold.
    r.stageScores[2] = 1e-300;
    r.stageScores[3] = 90000.5;
    r.stageCleared[0] = 1;
    r.stageCleared[3] = 1;
    r.runDaily = "2027-01-01";
    r.boardDay = "2027-01-01";
    r.file.assign(65536, 0);
    // 7 is odd, so each stretch of 256 bytes holds every byte value once. The first zero comes at
    // k = 219 (219 * 7 + 3 = 1536 = 6 * 256), where handling the file as a C string would cut it.
    for (std::size_t k = 0; k < r.file.size(); ++k) r.file[k] = std::uint8_t(k * 7 + 3);
    auto kept = store->insert(r);
    ASSERT_TRUE(kept.inserted);

    auto e = store->run(kept.id);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->name, r.name);
    EXPECT_EQ(e->total, r.total);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(e->stageScores[s], r.stageScores[s]) << s;
        EXPECT_EQ(e->stageCleared[s], r.stageCleared[s]) << s;
    }
    EXPECT_EQ(e->frames, r.frames);
    EXPECT_EQ(e->startedAt, r.startedAt);
    EXPECT_EQ(e->runDaily, r.runDaily);
    EXPECT_EQ(e->boardDay, r.boardDay);
    EXPECT_EQ(e->acceptedAtMicros, r.acceptedAtMicros);
    EXPECT_EQ(store->runFile(kept.id), r.file);
    // Only one run was inserted, so the next id names nothing. An unknown id gives an empty
    // result, not an exception.
    EXPECT_FALSE(store->run(kept.id + 1));
    EXPECT_FALSE(store->runFile(kept.id + 1));
    EXPECT_FALSE(store->runFile(-1));
}

TEST_P(StoreTest, TheSameFileIsKeptOnce) {
    auto store = board::openStore(db.where());
    auto first = store->insert(makeRun(1, 500, 10));
    NewRun again = makeRun(1, 500, 20);
    again.name = "someone else";
    // Same n, so same hash, under a new name and a later time. The second insert must report the
    // first run's id and leave its row as it was.
    auto second = store->insert(again);
    EXPECT_TRUE(first.inserted);
    EXPECT_FALSE(second.inserted);
    EXPECT_EQ(second.id, first.id);
    auto all = store->board({}, 100, 0);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].name, "player 1");
}

TEST_P(StoreTest, BoardsRankByScoreThenByArrival) {
    auto store = board::openStore(db.where());
    // total, accepted at; ties at 300 must come out in arrival order even when
    // inserted out of it.
    struct Case { double total; std::int64_t at; } cases[] = {
        {300, 50}, {100, 10}, {300, 20}, {900, 90}, {300, 40}, {0.5, 5},
    };
    std::vector<std::int64_t> ids;
    int n = 0;
    for (auto c : cases) ids.push_back(store->insert(makeRun(n++, c.total, c.at)).id);
    // 900 leads, then the three runs at 300 by time (20, 40, 50), then 100 and 0.5.
    std::vector<std::int64_t> expected = {ids[3], ids[2], ids[4], ids[0], ids[1], ids[5]};

    auto all = store->board({}, 100, 0);
    ASSERT_EQ(all.size(), expected.size());
    for (std::size_t k = 0; k < all.size(); ++k) {
        EXPECT_EQ(all[k].id, expected[k]) << k;
        EXPECT_EQ(all[k].rank, std::int64_t(k + 1));
        // rank() must agree with the position in the listing. Ties do not share a rank: the runs
        // at 300 are 2, 3 and 4.
        EXPECT_EQ(store->rank({}, expected[k]), std::int64_t(k + 1));
    }
    // Limit 2, offset 3: ranks count from the top of the board, not of the page, so the page
    // starts at 4.
    auto page = store->board({}, 2, 3);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].id, expected[3]);
    EXPECT_EQ(page[0].rank, 4);
    EXPECT_EQ(page[1].id, expected[4]);
    EXPECT_TRUE(store->board({}, 10, 6).empty());
    EXPECT_FALSE(store->rank({}, 12345));
    // Around each run: the two above and below it in board order, ties included.
    for (std::size_t k = 0; k < expected.size(); ++k) {
        auto near = store->around({}, expected[k], 2);
        ASSERT_TRUE(near) << k;
        // The window is cut at the ends, not shifted: k = 0 gives places 0 to 2 (three entries), k
        // = 3 gives 1 to 5 (five), k = 5 gives 3 to 5 (three).
        std::size_t from = k >= 2 ? k - 2 : 0, to = std::min(expected.size(), k + 3);
        ASSERT_EQ(near->size(), to - from) << k;
        for (std::size_t j = 0; j < near->size(); ++j) {
            EXPECT_EQ((*near)[j].id, expected[from + j]) << k << " " << j;
            EXPECT_EQ((*near)[j].rank, std::int64_t(from + j + 1)) << k << " " << j;
        }
    }
    EXPECT_FALSE(store->around({}, 12345, 2));
}

TEST_P(StoreTest, DailyAndStageBoardsHoldOnlyTheirRuns) {
    auto store = board::openStore(db.where());
    // The late run has the highest total, so it would lead the daily board if it leaked in there.
    NewRun onTime = makeRun(1, 100, 1), late = makeRun(2, 900, 2), other = makeRun(3, 50, 3);
    onTime.runDaily = onTime.boardDay = "2027-01-01";
    late.runDaily = "2027-01-01";  // arrived after its day: all-time only
    other.runDaily = other.boardDay = "2027-01-02";
    onTime.stageScores[1] = 7;
    // Stage keys count from 1 and the array from 0: index 1 is stage 2. This run has the lower
    // total but the higher stage 2 score, so ranking by total would put the two in the wrong
    // order.
    other.stageScores[1] = 70;
    auto a = store->insert(onTime).id, b = store->insert(late).id, c = store->insert(other).id;

    BoardKey day{BoardKey::Daily, "2027-01-01", 0};
    auto daily = store->board(day, 100, 0);
    ASSERT_EQ(daily.size(), 1u);
    EXPECT_EQ(daily[0].id, a);
    EXPECT_EQ(store->rank(day, a), 1);
    EXPECT_FALSE(store->rank(day, b));
    EXPECT_TRUE(store->board({BoardKey::Daily, "2027-01-03", 0}, 100, 0).empty());
    EXPECT_EQ(store->rank({}, b), 1);

    // Stage 2: only the runs that scored there, by that stage's score.
    BoardKey stage2{BoardKey::Stage, "", 2};
    auto s2 = store->board(stage2, 100, 0);
    ASSERT_EQ(s2.size(), 2u);
    EXPECT_EQ(s2[0].id, c);
    EXPECT_EQ(s2[1].id, a);
    EXPECT_EQ(store->rank(stage2, a), 2);
    EXPECT_FALSE(store->rank(stage2, b));
    auto near = store->around(stage2, a, 10);
    ASSERT_TRUE(near);
    ASSERT_EQ(near->size(), 2u);
    EXPECT_EQ((*near)[0].id, c);
    EXPECT_EQ((*near)[1].rank, 2);
    EXPECT_FALSE(store->around(day, b, 10));
    // A radius wider than the board returns just the board's own entries.
    EXPECT_EQ(store->around(day, a, 10)->size(), 1u);
    // Stage 1 holds all three, led by the best first stage.
    auto s1 = store->board({BoardKey::Stage, "", 1}, 100, 0);
    ASSERT_EQ(s1.size(), 3u);
    EXPECT_EQ(s1[0].id, b);
}

TEST_P(StoreTest, OpeningAgainKeepsTheRunsAndMigratesOnce) {
    std::int64_t id;
    {
        // The inner block closes the first store, so the run has to come back from the database
        // itself. The two stores below are then open together, and neither opening may rebuild the
        // tables.
        auto store = board::openStore(db.where());
        id = store->insert(makeRun(1, 42, 1)).id;
    }
    auto again = board::openStore(db.where());
    auto also = board::openStore(db.where());
    ASSERT_TRUE(again->run(id));
    EXPECT_EQ(also->run(id)->total, 42);
}

// Two stores on one database stand for two server processes.
TEST_P(StoreTest, WritersAtOnceLoseNothing) {
    auto one = board::openStore(db.where());
    auto two = board::openStore(db.where());
    constexpr int kThreads = 6, kEach = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Odd threads write through one store and even threads through the other, three each.
            board::Store& s = t % 2 ? *one : *two;
            for (int k = 0; k < kEach; ++k) {
                // Thread t takes the numbers t * 25 to t * 25 + 24, so the threads together cover
                // 0 to 149 without overlap and none of these runs is a duplicate.
                int n = t * kEach + k;
                s.insert(makeRun(n, n, n));
                // The same file from everyone at once: kept once.
                s.insert(makeRun(100000, 1, 1));
            }
        });
    for (auto& t : threads) t.join();
    auto all = one->board({}, 1000, 0);
    // 6 * 25 = 150 distinct runs, plus one for the file that was sent 150 times. The limit of 1000
    // leaves room for any extra copies to show.
    EXPECT_EQ(all.size(), std::size_t(kThreads * kEach + 1));
}

// The parameter picks the kind of TestDatabase and also ends the test's name.
INSTANTIATE_TEST_SUITE_P(Databases, StoreTest, testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
