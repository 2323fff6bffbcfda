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

Vec3 objectCentre(const GameSession& s, int i, int r) {
    const double x = static_cast<double>(30 * i + 600) - s.distance + 15.0;
    const int y = -30 * r - 15;
    return makeVec3(x, static_cast<double>(y), 0.0);
}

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

void blockStep(GameSession& s, const AssetSet& a, int i, int r, int model) {
    kit::setModelPosition(model, objectCentre(s, i, r));
    kit::drawModel(model);
    if (s.invincible == 0 && playerTouches(s, i, r)) blockHit(s, a);
}

void coinStep(GameSession& s, const AssetSet& a, int i, int r) {
    CoinTable.angle[i] = CoinTable.angle[i] + kCoinTurnPerFrame;
    if (CoinTable.taken[i] != 0.0) return;
    kit::setModelPosition(a.coinModel, objectCentre(s, i, r));
    kit::setModelRotation(a.coinModel, makeVec3(0.0, CoinTable.angle[i], 0.0));
    kit::drawModel(a.coinModel);
    if (s.invincible == 0 && playerTouches(s, i, r)) {
        s.coinBonus = s.coinBonus + 500.0 * (s.stageIndex + 1);
        CoinTable.taken[i] = 1.0;
        kit::playSound(a.coinSound, kit::kPlayOnce, 1);
    }
}

void labelStep(const GameSession& s, const AssetSet& a, int i) {
    const int value = (i - 10) * 30 * (s.stageIndex + 1);
    const int x = static_cast<int>(static_cast<double>(30 * i) - s.distance);
    const int y = static_cast<int>(s.layoutHeight - 30.0);
    kit::drawFormatText(x, y, kit::colourValue(255, 0, 0), a.font16, "%d", value);
}

}  // namespace

void columnPass(GameSession& s, const AssetSet& a) {
    const int blockModel = a.blockModels[s.stageIndex];
    // The ruler is opaque red; the blocks and coins are models and ignore the
    // blend state, so whatever the last frame left only mattered to the labels.
    kit::setBlendMode(kit::kBlendNone, 0);
    for (int i = 0; i < s.columnCount; ++i) {
        if (s.stageIndex == 1) {
            blockStep(s, a, i, CourseTable.row1[i], blockModel);
            if (i % 20 == 0) coinStep(s, a, i, CourseTable.row2[i]);
        } else if (CourseTable.kind[i] == 1) {
            blockStep(s, a, i, CourseTable.row1[i], blockModel);
        } else if (i % 20 == 0) {
            coinStep(s, a, i, CourseTable.row1[i]);
        }
        if (i % 10 == 0 && i != 0) labelStep(s, a, i);
    }
}
