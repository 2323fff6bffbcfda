#include <cmath>

#include "play/play.h"
#include "render/render.h"

namespace {

// Pale and see-through, so the player's own green trail stays the one to follow.
constexpr int kGhostAlpha = 110;

}  // namespace

void drawGhostTrail(const GameSession& session, RaceGhost& ghost) {
    if (!kit::drawingSeen()) return;
    const std::int32_t n = session.frameIndex;
    // An attempt's first frame is the first entry recorded after the trail was
    // cleared (the game's start, a retry, the next stage).
    if (trailRecorded(n) && !trailRecorded(n - 1)) ghost.attemptStart = n;
    if (session.stageIndex < 0 || session.stageIndex >= 4) return;
    const std::vector<GhostFrame>& frames = ghost.stages[session.stageIndex];
    const std::int64_t k = static_cast<std::int64_t>(n) - ghost.attemptStart;
    // The raced run's attempt had ended by this frame, or never was.
    if (!trailRecorded(n) || k < 0 || k >= static_cast<std::int64_t>(frames.size())) return;

    const GhostFrame& now = frames[static_cast<std::size_t>(k)];
    const std::int32_t p = now.playerX;
    const double d = session.distance;
    const double c = std::cos(now.twistAngle);
    const double s = std::sin(now.twistAngle);
    const ColourRecord pale = kit::colourRecord(170, 255, 220, 255);

    kit::setDepthWrite(0);
    kit::setBlendMode(kit::kBlendAlpha, kGhostAlpha);
    // The same ribbon as the player's: the p + 1 entries before this frame's
    // own, from a point at the head to p units either side at the tail, only
    // over what the raced run flew in that attempt.
    for (std::int32_t i = 0; i < p; ++i) {
        const std::int64_t a = k - p - 1 + i;
        const std::int64_t b = a + 1;
        if (a < 0) continue;
        const GhostFrame& fa = frames[static_cast<std::size_t>(a)];
        const GhostFrame& fb = frames[static_cast<std::size_t>(b)];
        const double wa = p - i;
        const double wb = p - i - 1;
        const double xa = fa.x - d;
        const double ya = -fa.height;
        const double xb = fb.x - d;
        const double yb = -fb.height;
        drawRibbonQuad(makeVec3(xa, ya - c * wa, -s * wa), makeVec3(xb, yb - c * wb, -s * wb),
                       makeVec3(xb, yb + c * wb, s * wb), makeVec3(xa, ya + c * wa, s * wa), pale, 120.0);
    }
    kit::setBlendMode(kit::kBlendNone, 0);
    kit::setDepthWrite(1);
}
