#include <cmath>

#include "platform/kit.h"
#include "play/play.h"

#ifndef KESTRAVON_TABLES_PER_THREAD
CoinTableData CoinTable;
#endif

namespace {

constexpr double kCoinTurnPerFrame = 0.0872664625;   // 5 degrees

// Column i spans course positions 30i + 600 to 30i + 630; cell r covers
// heights 30r to 30r + 30. The player is a point and every bound counts.
bool playerTouches(const GameSession& s, int i, int r) {
    const double left = static_cast<double>(30 * i + 600) - s.distance;
    const double right = static_cast<double>(30 * (i + 1) + 600) - s.distance;
    const double x = static_cast<double>(s.playerX);
    const double top = static_cast<double>(30 * r);
    const double bottom = static_cast<double>(30 * r + 30);
    return left <= x && x <= right && top <= s.height && s.height <= bottom;
}

// With one life left, lives drops to 0 and play goes on; the next hit finds 0 and leaves gameOver
// at 1. Setting invincible stops a neighbouring block, whose edge is shared, from taking a second
// life.
void blockHit(GameSession& s, const AssetSet& a) {
    s.gameOver = 1;
    if (s.lives > 0) {
        s.lives = s.lives - 1;
        s.gameOver = 0;
    }
    s.speed = 0.0;
    s.invincible = 1;
    kit::playSound(a.overSound, kit::kPlayOnce, 1);
}

void blockTest(GameSession& s, const AssetSet& a, int i, int r) {
    if (s.invincible == 0 && playerTouches(s, i, r)) blockHit(s, a);
}

void coinTest(GameSession& s, const AssetSet& a, int i, int r) {
    if (CoinTable.taken[i] != 0.0) return;
    if (s.invincible == 0 && playerTouches(s, i, r)) {
        s.coinBonus = s.coinBonus + 500.0 * (s.stageIndex + 1);
        CoinTable.taken[i] = 1.0;
        kit::playSound(a.coinSound, kit::kPlayOnce, 1);
    }
}

// The columns the player's point can touch, with a column to spare on each
// side; the touch test itself decides. All columns when the distance is no
// number a column index can hold.
void columnsAtPlayer(const GameSession& s, int& first, int& last) {
    const double at = (static_cast<double>(s.playerX) + s.distance - 600.0) / 30.0;
    first = 0;
    last = s.columnCount - 1;
    if (!(std::fabs(at) < 1e6)) return;
    const int under = static_cast<int>(std::floor(at));
    if (under - 2 > first) first = under - 2;
    if (under + 2 < last) last = under + 2;
}

}  // namespace

void columnPass(GameSession& s, const AssetSet& a) {
    // Coins turn in every pass that reaches them, taken or not.
    for (int i = 0; i < s.columnCount; i += 20) {
        if (s.stageIndex == 1 || CourseTable.kind[i] != 1)
            CoinTable.angle[i] = CoinTable.angle[i] + kCoinTurnPerFrame;
    }
    drawColumns(s, a);
    // Hits and pickups, column after column: a hit in one column protects
    // the player from the blocks and coins of the columns after it.
    int first = 0, last = -1;
    columnsAtPlayer(s, first, last);
    for (int i = first; i <= last; ++i) {
        if (s.stageIndex == 1) {
            blockTest(s, a, i, CourseTable.row1[i]);
            if (i % 20 == 0) coinTest(s, a, i, CourseTable.row2[i]);
        } else if (CourseTable.kind[i] == 1) {
            blockTest(s, a, i, CourseTable.row1[i]);
        } else if (i % 20 == 0) {
            coinTest(s, a, i, CourseTable.row1[i]);
        }
    }
}
