#include <cmath>

#include "play/play.h"
#include "render/render.h"

RibbonVertex ribbonVertices[6];

namespace {

constexpr double kPi = 3.14159265358979;

void setRibbonVertex(RibbonVertex& v, Vec3 position, ColourRecord diffuse, ColourRecord specular) {
    v.position = position;
    v.normal = makeVec3(0.0, 0.0, -1.0);
    v.diffuse = diffuse;
    v.specular = specular;
}

}  // namespace

void drawRibbonQuad(Vec3 aMinus, Vec3 bMinus, Vec3 bPlus, Vec3 aPlus, ColourRecord diffuse,
                    double specularAlpha) {
    const ColourRecord specular =
        kit::colourRecord(255, 255, 255, static_cast<int>(specularAlpha));
    // Two triangles, (A-, B-, A+) and (B-, A+, B+); their windings differ, which
    // is fine because polygons are drawn without culling.
    setRibbonVertex(ribbonVertices[0], aMinus, diffuse, specular);
    setRibbonVertex(ribbonVertices[1], bMinus, diffuse, specular);
    setRibbonVertex(ribbonVertices[2], aPlus, diffuse, specular);
    setRibbonVertex(ribbonVertices[3], bMinus, diffuse, specular);
    setRibbonVertex(ribbonVertices[4], aPlus, diffuse, specular);
    setRibbonVertex(ribbonVertices[5], bPlus, diffuse, specular);
    kit::drawPolygons3D(ribbonVertices, 2, -1, 1);
}

void drawLightTrail(const GameSession& session) {
    // The ribbon only reads the state: a run simulated for its result skips it.
    if (!kit::drawingSeen()) return;
    if (session.invincible) {
        // Blinks while invincible: visible five frames of every twelve.
        kit::setBlendMode(kit::kBlendAlpha,
                          static_cast<int>(std::cos(session.invincibleFrames * 30 * kPi / 180) * 255));
    } else {
        kit::setBlendMode(kit::kBlendAdd, 230);
    }

    const std::int32_t n = session.frameIndex;
    const std::int32_t p = session.playerX;
    const double d = session.distance;
    const double c = std::cos(session.twistAngle);
    const double s = std::sin(session.twistAngle);
    const ColourRecord green = kit::colourRecord(0, 255, 0, 200);

    // The ribbon spans the p + 1 entries before this frame's own; it fans out
    // from a point at the head to p units either side at the tail. Only the
    // path flown since the attempt began is drawn: entries from before it
    // would tie the tail to the origin in a wide flat fan.
    for (std::int32_t i = 0; i < p; ++i) {
        const std::int32_t a = n - p - 1 + i;
        const std::int32_t b = a + 1;
        if (!trailRecorded(a) || !trailRecorded(b)) continue;
        const double wa = p - i;
        const double wb = p - i - 1;
        const double xa = trailX(a) - d;
        const double ya = -trailHeight(a);
        const double xb = trailX(b) - d;
        const double yb = -trailHeight(b);
        drawRibbonQuad(makeVec3(xa, ya - c * wa, -s * wa), makeVec3(xb, yb - c * wb, -s * wb),
                       makeVec3(xb, yb + c * wb, s * wb), makeVec3(xa, ya + c * wa, s * wa), green,
                       200.0);
    }

    kit::setBlendMode(kit::kBlendNone, 0);
}
