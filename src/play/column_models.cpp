#include "platform/kit.h"
#include "play/play.h"

namespace {

Vec3 objectCentre(const GameSession& s, int i, int r) {
    const double x = static_cast<double>(30 * i + 600) - s.distance + 15.0;
    const int y = -30 * r - 15;
    return makeVec3(x, static_cast<double>(y), 0.0);
}

void drawBlock(const GameSession& s, int i, int r, int model) {
    kit::setModelPosition(model, objectCentre(s, i, r));
    kit::drawModel(model);
}

void drawCoin(const GameSession& s, const AssetSet& a, int i, int r) {
    if (CoinTable.taken[i] != 0.0) return;
    kit::setModelPosition(a.coinModel, objectCentre(s, i, r));
    kit::setModelRotation(a.coinModel, makeVec3(0.0, CoinTable.angle[i], 0.0));
    kit::drawModel(a.coinModel);
}

void drawLabel(const GameSession& s, const AssetSet& a, int i) {
    const int value = (i - 10) * 30 * (s.stageIndex + 1);
    const int x = static_cast<int>(static_cast<double>(30 * i) - s.distance);
    const int y = static_cast<int>(s.layoutHeight - 30.0);
    kit::drawFormatText(x, y, kit::colourValue(255, 0, 0), a.font16, "%d", value);
}

}  // namespace

void drawColumns(const GameSession& s, const AssetSet& a) {
    // Pictures only: a run simulated for its result skips them.
    if (!kit::drawingSeen()) return;
    const int blockModel = a.blockModels[s.stageIndex];
    // The ruler is opaque red; the blocks and coins are models and ignore the
    // blend state, so whatever the last frame left only mattered to the labels.
    kit::setBlendMode(kit::kBlendNone, 0);
    for (int i = 0; i < s.columnCount; ++i) {
        if (s.stageIndex == 1) {
            drawBlock(s, i, CourseTable.row1[i], blockModel);
            if (i % 20 == 0) drawCoin(s, a, i, CourseTable.row2[i]);
        } else if (CourseTable.kind[i] == 1) {
            drawBlock(s, i, CourseTable.row1[i], blockModel);
        } else if (i % 20 == 0) {
            drawCoin(s, a, i, CourseTable.row1[i]);
        }
        if (i % 10 == 0 && i != 0) drawLabel(s, a, i);
    }
}
