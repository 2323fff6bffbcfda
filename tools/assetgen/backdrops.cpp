// The four stage backdrops. Each is a far sky wall, big enough for every
// camera the game uses, with a scene in front of it around z = 0.
#include <cmath>
#include <string>
#include <vector>

#include "assetgen.h"
#include "mesh_util.h"

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979;

// The scene spans the course (plus a margin either side). The sky wall stands
// close enough that the chase camera, looking ahead at a slant, still sees it
// inside the far clip at the right edge of the screen; it is wide and tall
// enough for every camera at every distance of the stage.
constexpr double kSceneLeft = -3600.0, kSceneRight = 34600.0;
constexpr double kSkyZ = 1200.0;
constexpr double kSkyLeft = -20000.0, kSkyRight = 72000.0;
constexpr double kSkyBottom = -16000.0, kSkyTop = 18000.0;

struct Rgb {
    double r, g, b;
};

Rgb mix(const Rgb& a, const Rgb& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A self-lit material: the colour shows as given whatever the light.
int glowMaterial(Mesh& m, const std::string& name, const Rgb& c) {
    return m.material(name, static_cast<float>(c.r), static_cast<float>(c.g),
                      static_cast<float>(c.b), 0.0f, 0.0f, 1.0f);
}

// A lit material for solid shapes: dim, so the play stays readable.
int solidMaterial(Mesh& m, const std::string& name, const Rgb& c, float emi = 0.08f) {
    return m.material(name, static_cast<float>(c.r), static_cast<float>(c.g),
                      static_cast<float>(c.b), 0.55f, 0.60f, emi, 0.10f, 5.0f);
}

struct SkyStop {
    double y;
    Rgb colour;
};

// The far wall in horizontal bands; `stops` run from the bottom up. Between two
// stops the gradient is cut into `steps` flat bands.
void skyWall(Mesh& m, const std::vector<SkyStop>& stops, int steps) {
    const Vec towardsViewer{0, 0, -1};
    double y0 = kSkyBottom;
    int band = 0;
    auto emitBand = [&](double ya, double yb, const Rgb& c) {
        const int mat = glowMaterial(m, "sky" + std::to_string(band++), c);
        const int a = m.vertex(kSkyLeft, ya, kSkyZ), b = m.vertex(kSkyRight, ya, kSkyZ);
        const int d = m.vertex(kSkyLeft, yb, kSkyZ), e = m.vertex(kSkyRight, yb, kSkyZ);
        orientedQuad(m, a, b, e, d, towardsViewer, mat);
    };
    emitBand(y0, stops.front().y, stops.front().colour);
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
        for (int s = 0; s < steps; ++s) {
            const double ta = static_cast<double>(s) / steps, tb = static_cast<double>(s + 1) / steps;
            const double ya = stops[i].y + (stops[i + 1].y - stops[i].y) * ta;
            const double yb = stops[i].y + (stops[i + 1].y - stops[i].y) * tb;
            emitBand(ya, yb, mix(stops[i].colour, stops[i + 1].colour, (ta + tb) * 0.5));
        }
    }
    emitBand(stops.back().y, kSkyTop, stops.back().colour);
}

// Small diamonds just in front of the far wall.
void stars(Mesh& m, Rng& rng, int count, double yLow, const Rgb& tint) {
    int mats[3];
    for (int i = 0; i < 3; ++i) {
        const double k = 0.3 + 0.25 * i;
        mats[i] = glowMaterial(m, "star" + std::to_string(i),
                               {tint.r * k, tint.g * k, tint.b * k});
    }
    const Vec towardsViewer{0, 0, -1};
    const double z = kSkyZ - 40.0;
    for (int i = 0; i < count; ++i) {
        const double x = rng.range(-15000.0, 66000.0);
        // Denser near the horizon, where the views look most of the time.
        const double u = rng.unit();
        const double y = yLow + u * u * 9000.0;
        const int level = static_cast<int>(rng.next() % 3);
        const double s = 5.0 + 4.0 * level + rng.range(0.0, 3.0);
        const int a = m.vertex(x, y + s, z), b = m.vertex(x + s, y, z);
        const int c = m.vertex(x, y - s, z), d = m.vertex(x - s, y, z);
        orientedQuad(m, a, b, c, d, towardsViewer, mats[level]);
    }
}

// A flat disc on the wall, drawn as a fan; only the part above `cutY` is kept.
void disc(Mesh& m, double cx, double cy, double z, double r, int mat, int segments) {
    const Vec towardsViewer{0, 0, -1};
    const int centre = m.vertex(cx, cy, z);
    std::vector<int> ring;
    for (int i = 0; i < segments; ++i) {
        const double a = 2.0 * kPi * i / segments;
        ring.push_back(m.vertex(cx + r * std::cos(a), cy + r * std::sin(a), z));
    }
    for (int i = 0; i < segments; ++i)
        orientedTri(m, centre, ring[i], ring[(i + 1) % segments], towardsViewer, mat);
}

// Dark ground from just behind the play plane to the sky wall, for the views
// that look steeply down.
void ground(Mesh& m, double y, const Rgb& colour) {
    const int mat = glowMaterial(m, "ground", colour);
    const int a = m.vertex(kSkyLeft, y, -1950.0), b = m.vertex(kSkyRight, y, -1950.0);
    const int c = m.vertex(kSkyRight, y, kSkyZ), d = m.vertex(kSkyLeft, y, kSkyZ);
    orientedQuad(m, a, b, c, d, Vec{0, 1, 0}, mat);
}

// ---- stage 1: a city skyline at night ----

void cityLayer(Mesh& m, Rng& rng, double z, double depth, double xFrom, double xTo,
               double topLow, double topHigh, int bodyMat, const int* windowMats,
               int windowMatCount, double windowChance, int beaconMat) {
    const Vec towardsViewer{0, 0, -1};
    double x = xFrom;
    while (x < xTo) {
        const double w = rng.range(180.0, 520.0);
        double top = rng.range(topLow, topHigh);
        if (rng.unit() < 0.08) top += rng.range(500.0, 1100.0);  // the odd tall tower
        const double base = -6000.0;
        m.box(x, base, z, x + w, top, z + depth, bodyMat, kFront | kLeft | kRight | kTop);
        // A stepped crown on some towers.
        if (rng.unit() < 0.35) {
            const double inset = w * rng.range(0.15, 0.3);
            const double crown = rng.range(80.0, 260.0);
            m.box(x + inset, top, z + depth * 0.2, x + w - inset, top + crown, z + depth * 0.8,
                  bodyMat, kFront | kLeft | kRight | kTop);
            if (beaconMat >= 0 && rng.unit() < 0.5) {
                const double bx = x + w * 0.5, by = top + crown + 40.0;
                const double bz = z + depth * 0.2 - 2.0;
                const int a = m.vertex(bx, by + 18, bz), b = m.vertex(bx + 18, by, bz);
                const int c = m.vertex(bx, by - 18, bz), d = m.vertex(bx - 18, by, bz);
                orientedQuad(m, a, b, c, d, towardsViewer, beaconMat);
            }
        }
        // Lit windows on the front face.
        const double ww = 22.0, wh = 30.0, sx = 56.0, sy = 74.0;
        const int cols = static_cast<int>((w - 40.0) / sx);
        const double left = x + (w - (cols - 1) * sx - ww) * 0.5;
        const double wz = z - 2.0;
        for (double wy = top - 70.0; wy > -2600.0; wy -= sy) {
            for (int c = 0; c < cols; ++c) {
                if (rng.unit() >= windowChance) continue;
                const double wx = left + c * sx;
                const int mat = windowMats[rng.next() % windowMatCount];
                const int a = m.vertex(wx, wy, wz), b = m.vertex(wx + ww, wy, wz);
                const int cc = m.vertex(wx + ww, wy - wh, wz), d = m.vertex(wx, wy - wh, wz);
                orientedQuad(m, a, b, cc, d, towardsViewer, mat);
            }
        }
        x += w + rng.range(30.0, 220.0);
    }
}

Mesh cityBackdrop() {
    Mesh m;
    Rng rng(0x51c17e01u);
    skyWall(m,
            {{-2600, {0.010, 0.016, 0.030}},
             {-1500, {0.040, 0.120, 0.160}},
             {-300, {0.030, 0.070, 0.120}},
             {1500, {0.015, 0.030, 0.080}},
             {6000, {0.004, 0.008, 0.035}}},
            6);
    stars(m, rng, 700, -600.0, {0.85, 0.92, 1.0});
    // A cold moon high on the left half.
    const int moonMat = glowMaterial(m, "moon", {0.62, 0.72, 0.80});
    disc(m, 12000.0, 2600.0, kSkyZ - 60.0, 380.0, moonMat, 40);

    ground(m, -2600.0, {0.008, 0.014, 0.024});
    const int farBody = solidMaterial(m, "far_tower", {0.05, 0.08, 0.14}, 0.10f);
    const int nearBody = solidMaterial(m, "tower", {0.03, 0.05, 0.09}, 0.06f);
    const int farWindows[2] = {glowMaterial(m, "far_window_a", {0.25, 0.40, 0.45}),
                               glowMaterial(m, "far_window_b", {0.40, 0.33, 0.20})};
    const int windows[3] = {glowMaterial(m, "window_warm", {0.85, 0.62, 0.30}),
                            glowMaterial(m, "window_cyan", {0.30, 0.72, 0.80}),
                            glowMaterial(m, "window_white", {0.70, 0.72, 0.78})};
    const int beacon = glowMaterial(m, "beacon", {0.90, 0.12, 0.10});
    cityLayer(m, rng, 600.0, 250.0, -9000.0, 45000.0, -1400.0, 1600.0, farBody, farWindows, 2,
              0.10, -1);
    cityLayer(m, rng, 0.0, 220.0, kSceneLeft, kSceneRight, -1500.0, 700.0, nearBody, windows, 3,
              0.16, beacon);
    return m;
}

// ---- stage 2: mountain ridges under a dusk sky ----

// Crest heights by midpoint displacement over [0, n], n a power of two.
std::vector<double> ridgeLine(Rng& rng, int n, double low, double high, double roughness) {
    std::vector<double> h(n + 1, 0.0);
    h[0] = rng.range(low, high);
    h[n] = rng.range(low, high);
    double amp = (high - low) * 0.6;
    for (int step = n; step > 1; step /= 2) {
        for (int i = step / 2; i < n; i += step)
            h[i] = (h[i - step / 2] + h[i + step / 2]) * 0.5 + rng.signedUnit() * amp;
        amp *= roughness;
    }
    for (double& v : h) v = v < low ? low + (low - v) * 0.3 : (v > high ? high - (v - high) * 0.3 : v);
    return h;
}

void ridgeLayer(Mesh& m, Rng& rng, double z, double xFrom, double xTo, int n, double low,
                double high, double slopeDepth, int slopeMat, int skirtMat, int capMat,
                double capAbove) {
    const std::vector<double> crest = ridgeLine(rng, n, low, high, 0.55);
    const double dx = (xTo - xFrom) / n;
    std::vector<int> top(n + 1), shoulder(n + 1), foot(n + 1);
    std::vector<double> shoulderY(n + 1);
    for (int i = 0; i <= n; ++i) {
        const double x = xFrom + dx * i;
        const double drop = rng.range(0.25, 0.6) * (crest[i] - low + 400.0);
        shoulderY[i] = crest[i] - drop;
        top[i] = m.vertex(x, crest[i], z);
        shoulder[i] = m.vertex(x + rng.signedUnit() * dx * 0.3, shoulderY[i], z - slopeDepth);
        foot[i] = m.vertex(x, -7000.0, z - slopeDepth);
    }
    const Vec towardsViewer{0, 0.3, -1};
    for (int i = 0; i < n; ++i) {
        const bool snowy = capMat >= 0 && crest[i] > capAbove && crest[i + 1] > capAbove;
        // Two triangles per crest segment so the facets catch the light differently.
        orientedTri(m, top[i], top[i + 1], shoulder[i + 1], towardsViewer,
                    snowy ? capMat : slopeMat);
        orientedTri(m, top[i], shoulder[i + 1], shoulder[i], towardsViewer, slopeMat);
        orientedQuad(m, shoulder[i], shoulder[i + 1], foot[i + 1], foot[i], Vec{0, 0, -1},
                     skirtMat);
    }
}

Mesh ridgeBackdrop() {
    Mesh m;
    Rng rng(0x2d06a11eu);
    skyWall(m,
            {{-2800, {0.030, 0.010, 0.040}},
             {-1400, {0.300, 0.070, 0.200}},
             {0, {0.200, 0.050, 0.180}},
             {2000, {0.080, 0.020, 0.120}},
             {7000, {0.015, 0.004, 0.040}}},
            7);
    stars(m, rng, 450, 1500.0, {1.0, 0.85, 0.95});
    const int moonMat = glowMaterial(m, "moon", {0.90, 0.70, 0.78});
    disc(m, 15000.0, 2300.0, kSkyZ - 60.0, 650.0, moonMat, 48);

    ground(m, -2600.0, {0.022, 0.006, 0.030});
    const int farSlope = solidMaterial(m, "far_slope", {0.30, 0.12, 0.34}, 0.18f);
    const int farSkirt = glowMaterial(m, "far_skirt", {0.09, 0.03, 0.12});
    const int farCap = solidMaterial(m, "far_snow", {0.60, 0.45, 0.65}, 0.25f);
    const int midSlope = solidMaterial(m, "mid_slope", {0.18, 0.05, 0.20}, 0.10f);
    const int midSkirt = glowMaterial(m, "mid_skirt", {0.05, 0.015, 0.07});
    const int nearSlope = solidMaterial(m, "near_slope", {0.10, 0.02, 0.11}, 0.05f);
    const int nearSkirt = glowMaterial(m, "near_skirt", {0.025, 0.006, 0.035});
    ridgeLayer(m, rng, 950.0, -14000.0, 66000.0, 256, -600.0, 2400.0, 300.0, farSlope, farSkirt,
               farCap, 1700.0);
    ridgeLayer(m, rng, 500.0, -9000.0, 45000.0, 256, -1300.0, 1300.0, 220.0, midSlope, midSkirt,
               -1, 0.0);
    ridgeLayer(m, rng, 0.0, kSceneLeft, kSceneRight, 256, -2200.0, -300.0, 300.0, nearSlope,
               nearSkirt, -1, 0.0);
    return m;
}

// ---- stage 3: a colonnade of arches against a low sun ----

void arch(Mesh& m, double cx, double springY, double rIn, double rOut, double z0, double z1,
          int mat, int segments) {
    std::vector<int> inF, outF, inB, outB;
    for (int i = 0; i <= segments; ++i) {
        const double a = kPi * i / segments;
        const double c = std::cos(a), s = std::sin(a);
        inF.push_back(m.vertex(cx + rIn * c, springY + rIn * s, z0));
        outF.push_back(m.vertex(cx + rOut * c, springY + rOut * s, z0));
        inB.push_back(m.vertex(cx + rIn * c, springY + rIn * s, z1));
        outB.push_back(m.vertex(cx + rOut * c, springY + rOut * s, z1));
    }
    for (int i = 0; i < segments; ++i) {
        const double a = kPi * (i + 0.5) / segments;
        const Vec radial{std::cos(a), std::sin(a), 0};
        orientedQuad(m, inF[i], inF[i + 1], outF[i + 1], outF[i], Vec{0, 0, -1}, mat);
        orientedQuad(m, outF[i], outF[i + 1], outB[i + 1], outB[i], radial, mat);
        orientedQuad(m, inF[i], inF[i + 1], inB[i + 1], inB[i], Vec{-radial[0], -radial[1], 0},
                     mat);
    }
    // Fill the spandrels up to the beam with a flat front panel on each side.
    const double beamY = springY + rOut;
    const int topLeft = m.vertex(cx - rOut, beamY, z0), topRight = m.vertex(cx + rOut, beamY, z0);
    const int half = segments / 2;
    for (int i = 0; i < half; ++i)
        orientedTri(m, topRight, outF[i], outF[i + 1], Vec{0, 0, -1}, mat);
    orientedTri(m, topRight, outF[half], topLeft, Vec{0, 0, -1}, mat);
    for (int i = half; i < segments; ++i)
        orientedTri(m, topLeft, outF[i], outF[i + 1], Vec{0, 0, -1}, mat);
}

void colonnade(Mesh& m, double z, double xFrom, double xTo, double spacing, double pillarW,
               double springY, double depth, int stoneMat, int trimMat) {
    const double capW = pillarW * 1.6, capH = pillarW * 0.45;
    const double rOut = (spacing - capW) * 0.5 + capW * 0.5 - pillarW * 0.1;
    const double rIn = rOut - pillarW * 0.7;
    const double beamY = springY + rOut;
    for (double x = xFrom; x <= xTo; x += spacing) {
        m.box(x - pillarW * 0.5, -7000.0, z, x + pillarW * 0.5, springY - capH, z + depth,
              stoneMat, kFront | kLeft | kRight);
        m.box(x - capW * 0.5, springY - capH, z - 8.0, x + capW * 0.5, springY, z + depth + 8.0,
              trimMat, kFront | kLeft | kRight | kTop | kBottom);
        if (x + spacing <= xTo)
            arch(m, x + spacing * 0.5, springY, rIn, rOut, z, z + depth, stoneMat, 14);
    }
    // The beam along the top, and a cornice over it.
    m.box(xFrom - spacing * 0.5, beamY, z, xTo + spacing * 0.5, beamY + pillarW * 0.9, z + depth,
          stoneMat, kFront | kTop | kBottom | kLeft | kRight);
    m.box(xFrom - spacing * 0.5, beamY + pillarW * 0.9, z - 12.0, xTo + spacing * 0.5,
          beamY + pillarW * 1.2, z + depth + 12.0, trimMat, kFront | kTop | kBottom | kLeft | kRight);
}

Mesh archBackdrop() {
    Mesh m;
    Rng rng(0x3a4c4e5du);
    skyWall(m,
            {{-2600, {0.030, 0.012, 0.008}},
             {-1500, {0.420, 0.170, 0.040}},
             {-200, {0.260, 0.090, 0.030}},
             {2000, {0.110, 0.030, 0.030}},
             {7000, {0.025, 0.006, 0.015}}},
            7);
    stars(m, rng, 300, 3000.0, {1.0, 0.85, 0.7});
    // A low sun sitting on the horizon: the upper half of a disc.
    const int sunMat = glowMaterial(m, "sun", {0.85, 0.42, 0.10});
    {
        const Vec towardsViewer{0, 0, -1};
        const double cx = 15000.0, cy = -1500.0, r = 1300.0, z = kSkyZ - 60.0;
        const int centre = m.vertex(cx, cy, z);
        const int segments = 32;
        int prev = m.vertex(cx + r, cy, z);
        for (int i = 1; i <= segments; ++i) {
            const double a = kPi * i / segments;
            const int next = m.vertex(cx + r * std::cos(a), cy + r * std::sin(a), z);
            orientedTri(m, centre, prev, next, towardsViewer, sunMat);
            prev = next;
        }
    }
    ground(m, -2600.0, {0.028, 0.012, 0.008});
    // Flat-topped mesas far off.
    const int mesaMat = solidMaterial(m, "mesa", {0.20, 0.07, 0.04}, 0.12f);
    const int mesaFoot = glowMaterial(m, "mesa_foot", {0.05, 0.018, 0.012});
    ridgeLayer(m, rng, 1050.0, -14000.0, 66000.0, 128, -1500.0, 300.0, 250.0, mesaMat, mesaFoot,
               -1, 0.0);

    const int farStone = solidMaterial(m, "far_stone", {0.26, 0.12, 0.06}, 0.10f);
    const int farTrim = solidMaterial(m, "far_trim", {0.40, 0.20, 0.08}, 0.14f);
    const int stone = solidMaterial(m, "stone", {0.22, 0.10, 0.05}, 0.05f);
    const int trim = solidMaterial(m, "trim", {0.45, 0.24, 0.09}, 0.10f);
    colonnade(m, 550.0, -9000.0, 45000.0, 1500.0, 180.0, 700.0, 200.0, farStone, farTrim);
    colonnade(m, 0.0, kSceneLeft, kSceneRight, 720.0, 90.0, 160.0, 110.0, stone, trim);
    return m;
}

// ---- stage 4: a glowing grid running to a striped sun ----

Mesh gridBackdrop() {
    Mesh m;
    Rng rng(0x6e1d4a55u);
    const double floorY = -1400.0;
    skyWall(m,
            {{floorY - 400.0, {0.020, 0.000, 0.030}},
             {floorY, {0.360, 0.040, 0.320}},
             {0, {0.200, 0.020, 0.240}},
             {2500, {0.070, 0.010, 0.140}},
             {8000, {0.012, 0.002, 0.035}}},
            8);
    stars(m, rng, 500, 2500.0, {0.90, 0.80, 1.0});

    // The sun: horizontal slabs, the gaps widening towards its foot.
    {
        const Vec towardsViewer{0, 0, -1};
        const double cx = 15000.0, cy = -500.0, r = 1700.0, z = kSkyZ - 60.0;
        const int slabs = 22;
        const Rgb topColour{0.78, 0.62, 0.20}, footColour{0.72, 0.08, 0.36};
        for (int i = 0; i < slabs; ++i) {
            const double t0 = static_cast<double>(i) / slabs, t1 = static_cast<double>(i + 1) / slabs;
            double y1 = cy + r - 2.0 * r * t0;        // top of the slab
            double y0 = cy + r - 2.0 * r * t1;        // bottom
            if (t0 > 0.45) {                          // cut stripes into the lower half
                const double gap = (t0 - 0.45) * 0.9 * (y1 - y0);
                y0 += gap;
            }
            auto halfWidth = [&](double y) {
                const double d = (y - cy) / r;
                return d >= 1.0 || d <= -1.0 ? 0.0 : r * std::sqrt(1.0 - d * d);
            };
            const double w1 = halfWidth(y1), w0 = halfWidth(y0);
            const int mat = glowMaterial(m, "sun" + std::to_string(i), mix(topColour, footColour, t0));
            const int a = m.vertex(cx - w1, y1, z), b = m.vertex(cx + w1, y1, z);
            const int c = m.vertex(cx + w0, y0, z), d = m.vertex(cx - w0, y0, z);
            if (w1 <= 0.0)
                orientedTri(m, a, c, d, towardsViewer, mat);
            else
                orientedQuad(m, a, b, c, d, towardsViewer, mat);
        }
    }
    // Dark low hills on the horizon, in front of the sun's foot.
    const int hillMat = solidMaterial(m, "hills", {0.10, 0.02, 0.16}, 0.10f);
    const int hillFoot = glowMaterial(m, "hill_foot", {0.03, 0.005, 0.05});
    ridgeLayer(m, rng, 1000.0, -20000.0, 72000.0, 256, floorY - 200.0, floorY + 500.0, 150.0,
               hillMat, hillFoot, -1, 0.0);

    // The floor and its grid.
    const double zNear = -1950.0, zFar = kSkyZ - 20.0;
    const double xLeft = -20000.0, xRight = 72000.0;
    const int floorMat = glowMaterial(m, "floor", {0.015, 0.000, 0.030});
    {
        const int a = m.vertex(xLeft, floorY, zNear), b = m.vertex(xRight, floorY, zNear);
        const int c = m.vertex(xRight, floorY, zFar), d = m.vertex(xLeft, floorY, zFar);
        orientedQuad(m, a, b, c, d, Vec{0, 1, 0}, floorMat);
    }
    const int lineMat = glowMaterial(m, "grid", {0.85, 0.15, 0.75});
    const int crossMat = glowMaterial(m, "grid_cross", {0.30, 0.55, 0.95});
    const double lineY = floorY + 3.0;
    for (double x = -20000.0; x <= 72000.0; x += 400.0) {
        const double hw = 10.0;
        const int a = m.vertex(x - hw, lineY, zNear), b = m.vertex(x + hw, lineY, zNear);
        const int c = m.vertex(x + hw, lineY, zFar), d = m.vertex(x - hw, lineY, zFar);
        orientedQuad(m, a, b, c, d, Vec{0, 1, 0}, lineMat);
    }
    // Cross lines closer together near the viewer, as a road of light would be.
    for (double z = zNear + 100.0, step = 160.0; z < zFar - 40.0; z += step, step *= 1.08) {
        const double hw = 10.0 + (z - zNear) * 0.003;
        const int a = m.vertex(xLeft, lineY + 1.0, z - hw), b = m.vertex(xRight, lineY + 1.0, z - hw);
        const int c = m.vertex(xRight, lineY + 1.0, z + hw), d = m.vertex(xLeft, lineY + 1.0, z + hw);
        orientedQuad(m, a, b, c, d, Vec{0, 1, 0}, crossMat);
    }
    return m;
}

}  // namespace

Mesh backdropMesh(int stage) {
    switch (stage & 3) {
        case 0: return cityBackdrop();
        case 1: return ridgeBackdrop();
        case 2: return archBackdrop();
        default: return gridBackdrop();
    }
}

}  // namespace assetgen
