/*
 * Checks KitRandom through its bounded draws: statistically over several ranges, by comparing
 * generators seeded alike and differently, and against the first raw outputs of MT19937. The bound
 * given to next is itself a possible result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/random.h"

TEST(KitRandom, StaysInRangeAndCoversEveryValue) {
    struct Case {
        int n;
        int draws;
    } cases[] = {{0, 100}, {1, 2000}, {19, 20000}, {2, 3000}, {1000, 200000}};
    for (const Case& c : cases) {
        KitRandom r;
        r.seed(1234);
        std::vector<int> counts(c.n + 1, 0);
        for (int i = 0; i < c.draws; ++i) {
            const int v = r.next(c.n);
            ASSERT_GE(v, 0);
            ASSERT_LE(v, c.n);
            ++counts[v];
        }
        // Uniform: every value turns up, and Pearson's chi-square stays within six
        // standard deviations of its mean (k - 1 degrees of freedom).
        const double expected = double(c.draws) / (c.n + 1);
        double chi2 = 0;
        for (int v = 0; v <= c.n; ++v) {
            EXPECT_GT(counts[v], 0) << "n=" << c.n << " v=" << v;
            chi2 += (counts[v] - expected) * (counts[v] - expected) / expected;
        }
        const double dof = c.n;
        // For n = 19 the limit is 19 + 6 * sqrt(38) + 10, about 66. The extra 10 matters for n =
        // 0, where chi2 is exactly 0 and a strict comparison with 0 would fail.
        EXPECT_LT(chi2, dof + 6 * std::sqrt(2 * dof) + 10) << "n=" << c.n;
    }
}

TEST(KitRandom, SameSeedSameSequenceDifferentSeedDifferent) {
    KitRandom a, b, c;
    a.seed(42);
    b.seed(42);
    c.seed(43);
    int same = 0;
    for (int i = 0; i < 1000; ++i) {
        const int va = a.next(19);
        EXPECT_EQ(va, b.next(19));
        same += va == c.next(19);
    }
    // Two unrelated sequences over 20 values agree about 1000 / 20 = 50 times, so 200 leaves wide
    // room for chance.
    EXPECT_LT(same, 200);
}

TEST(KitRandom, SequenceIsFixedByTheEngine) {
    // MT19937 with seed 5489 starts 3499211612, 581869302, 3890346734.
    KitRandom r;
    r.seed(5489);
    EXPECT_EQ(r.next(1), 3499211612u % 2);
    EXPECT_EQ(r.next(1), 581869302u % 2);
    EXPECT_EQ(r.next(19), static_cast<int>(3890346734u % 20));
}
