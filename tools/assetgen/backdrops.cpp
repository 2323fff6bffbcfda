// The four stage backdrops.
//
// The game draws a stage's backdrop at (-distance, 0, 2000), so in the model's
// own space the course runs along z = -2000 and every camera stands within 500
// units in front of it. Each backdrop is a room of sky around that corridor: a
// far wall behind the scene, a near wall on the other side of the course
// (which only the first-person view turns towards), a ceiling and the ground,
// all well inside the far clip of every camera, so every view is filled.
//
// A software rasteriser pays for every fragment, also for those drawn and then
// covered, so the scenery is laid out to be drawn about once per pixel: the
// distant layers are painted flat onto the walls with their lighting baked
// into their colours, the sky is cut away where a painted layer stands in
// front of it, only the nearest layer on each side stands in 3D, and nothing
// reaches below the ground.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "assetgen.h"
#include "mesh_util.h"

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979;

// The room. The walls are as far from the course on both sides; the ground
// and the ceiling close it below and above. Along the course it reaches as
// far as any camera of the stage sees (the chase view looks far ahead along
// its right edge, the first-person view down the course).
constexpr double kCourseZ = -2000.0;
constexpr double kWallDistance = 3200.0;
constexpr double kGroundY = -2600.0;
constexpr double kCeilingY = 3000.0;      // where the ceiling meets the walls
constexpr double kApexY = 700.0;          // and over the course, where it is lowest
constexpr double kRoomLeft = -6000.0, kRoomRight = 64000.0;

// Painted layers stand this far apart in front of their wall; the sky reaches
// kOverlap under a painted edge, so no seam of background shows along it.
constexpr double kPaintStep = 4.0;
constexpr double kOverlap = 6.0;

struct Rgb {
    double r, g, b;
};

Rgb mix(const Rgb& a, const Rgb& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb scaled(const Rgb& c, double k) { return {c.r * k, c.g * k, c.b * k}; }

// A self-lit material: the colour shows as given whatever the light.
int glowMaterial(Mesh& m, const std::string& name, const Rgb& c) {
    return m.material(name, static_cast<float>(c.r), static_cast<float>(c.g),
                      static_cast<float>(c.b), 0.0f, 0.0f, 1.0f);
}

// A lit material for solid shapes: dim, so the play stays readable.
struct Solid {
    Rgb colour;
    double emi;
};
constexpr double kSolidDif = 0.55, kSolidAmb = 0.60;

int solidMaterial(Mesh& m, const std::string& name, const Solid& s) {
    return m.material(name, static_cast<float>(s.colour.r), static_cast<float>(s.colour.g),
                      static_cast<float>(s.colour.b), static_cast<float>(kSolidDif),
                      static_cast<float>(kSolidAmb), static_cast<float>(s.emi), 0.10f, 5.0f);
}

// The colour a solid shows on a face turned towards `normal` under the kit's
// one light (travelling along (1, -1, 1); ambient 0.33), specular left out.
Rgb bakedLight(const Solid& s, const Vec& normal) {
    const double len = std::sqrt(dot(normal, normal));
    const double toLight = len > 0 ? (-normal[0] + normal[1] - normal[2]) / (len * std::sqrt(3.0)) : 0.0;
    const double k = s.emi + 0.33 * kSolidAmb + kSolidDif * std::max(toLight, 0.0);
    return {std::min(1.0, s.colour.r * k), std::min(1.0, s.colour.g * k), std::min(1.0, s.colour.b * k)};
}

// Self-lit materials by colour, shared by every face painted in that colour.
class Palette {
public:
    Palette(Mesh& m, std::string prefix) : m_(m), prefix_(std::move(prefix)) {}
    int operator()(const Rgb& c) {
        auto level = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
        const std::array<int, 3> key{level(c.r), level(c.g), level(c.b)};
        auto it = ids_.find(key);
        if (it != ids_.end()) return it->second;
        const int id = glowMaterial(m_, prefix_ + std::to_string(ids_.size()),
                                    {key[0] / 255.0, key[1] / 255.0, key[2] / 255.0});
        ids_.emplace(key, id);
        return id;
    }

private:
    Mesh& m_;
    std::string prefix_;
    std::map<std::array<int, 3>, int> ids_;
};

// One side of the course: the far side (+1), which the chase and side views
// look at, or the near side (-1), which only the first-person view sees.
struct Side {
    int sign;
    double z(double fromCourse) const { return kCourseZ + sign * fromCourse; }
    Vec towardsCourse() const { return {0, 0, -static_cast<double>(sign)}; }
    double wallZ() const { return z(kWallDistance); }
    // Where the k-th painted layer stands, in front of the wall.
    double paintZ(int k) const { return z(kWallDistance - kPaintStep * k); }
};
constexpr Side kFarSide{1}, kNearSide{-1};

// The near side faces away from the light; the same solid there glows by the
// light its far-side twin catches, so both sides read alike.
Solid facingAwayFromLight(const Solid& s) { return {s.colour, s.emi + kSolidDif / std::sqrt(3.0)}; }

// ---- flat shapes on the walls ----

using P2 = std::array<double, 2>;
using Polygon = std::vector<P2>;

// The part of a convex polygon above (or below) the line through a and b, a left of b.
Polygon clipByLine(const Polygon& poly, const P2& a, const P2& b, bool keepAbove) {
    auto side = [&](const P2& p) {
        const double s = (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]);
        return keepAbove ? s : -s;
    };
    Polygon out;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const P2& p = poly[i];
        const P2& q = poly[(i + 1) % poly.size()];
        const double sp = side(p), sq = side(q);
        if (sp >= 0) out.push_back(p);
        if ((sp >= 0) != (sq >= 0)) {
            const double t = sp / (sp - sq);
            out.push_back({p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t});
        }
    }
    return out;
}

// The part of a convex polygon right (or left) of x = at.
Polygon clipByX(const Polygon& poly, double at, bool keepRight) {
    Polygon out;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const P2& p = poly[i];
        const P2& q = poly[(i + 1) % poly.size()];
        const double sp = keepRight ? p[0] - at : at - p[0], sq = keepRight ? q[0] - at : at - q[0];
        if (sp >= 0) out.push_back(p);
        if ((sp >= 0) != (sq >= 0)) {
            const double t = sp / (sp - sq);
            out.push_back({p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t});
        }
    }
    return out;
}

double area(const Polygon& poly) {
    double a = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const P2& p = poly[i];
        const P2& q = poly[(i + 1) % poly.size()];
        a += p[0] * q[1] - q[0] * p[1];
    }
    return std::fabs(a) * 0.5;
}

// A convex polygon in the plane z, facing `facing`.
void flatPolygon(Mesh& m, const Polygon& poly, double z, const Vec& facing, int mat) {
    if (poly.size() < 3 || area(poly) < 1.0) return;
    std::vector<int> v;
    for (const P2& p : poly) v.push_back(m.vertex(p[0], p[1], z));
    if (v.size() == 4) {
        orientedQuad(m, v[0], v[1], v[2], v[3], facing, mat);
        return;
    }
    for (std::size_t i = 1; i + 1 < v.size(); ++i) orientedTri(m, v[0], v[i], v[i + 1], facing, mat);
}

Polygon rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// The top edge of what is painted on a wall, from kRoomLeft to kRoomRight: x never
// decreases; two points with the same x make a vertical step.
struct Skyline {
    std::vector<P2> points;

    // The height at x; on a step, the lower side.
    double at(double x) const {
        double best = kGroundY;
        bool found = false;
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const P2& a = points[i];
            const P2& b = points[i + 1];
            if (x < a[0] || x > b[0]) continue;
            const double y = b[0] > a[0] ? a[1] + (b[1] - a[1]) * (x - a[0]) / (b[0] - a[0]) : std::min(a[1], b[1]);
            best = found ? std::min(best, y) : y;
            found = true;
        }
        return best;
    }
};

// A profile sampled on a regular grid over the whole wall.
struct Grid {
    double x0, step;
    int n;   // segments
    double x(int i) const { return x0 + step * i; }
};

Grid wallGrid(double step) {
    const int n = static_cast<int>(std::ceil((kRoomRight - kRoomLeft) / step));
    return {kRoomLeft, (kRoomRight - kRoomLeft) / n, n};
}

Skyline skylineOf(const Grid& g, const std::vector<double>& y) {
    Skyline s;
    for (int i = 0; i <= g.n; ++i) s.points.push_back({g.x(i), y[static_cast<std::size_t>(i)]});
    return s;
}

// The higher of two skylines on the same grid, with the points where they cross.
Skyline upperEnvelope(const Grid& g, const std::vector<double>& a, const std::vector<double>& b) {
    Skyline s;
    for (int i = 0; i <= g.n; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        s.points.push_back({g.x(i), std::max(a[k], b[k])});
        if (i == g.n) break;
        const double d0 = a[k] - b[k], d1 = a[k + 1] - b[k + 1];
        if ((d0 > 0 && d1 < 0) || (d0 < 0 && d1 > 0)) {
            const double t = d0 / (d0 - d1);
            s.points.push_back({g.x(i) + g.step * t, a[k] + (a[k + 1] - a[k]) * t});
        }
    }
    return s;
}

// ---- the sky ----

struct SkyStop {
    double y;
    Rgb colour;
};

struct Band {
    double y0, y1;
    Rgb colour;
};

// The sky's colour at a height of the wall, as the flat bands give it.
Rgb skyAt(const std::vector<SkyStop>& stops, double y) {
    if (y <= stops.front().y) return stops.front().colour;
    for (std::size_t i = 0; i + 1 < stops.size(); ++i)
        if (y <= stops[i + 1].y)
            return mix(stops[i].colour, stops[i + 1].colour, (y - stops[i].y) / (stops[i + 1].y - stops[i].y));
    return stops.back().colour;
}

// The wall's gradient from the ground to the ceiling, cut into flat bands,
// `steps` between two stops.
std::vector<Band> skyBands(const std::vector<SkyStop>& stops, int steps) {
    std::vector<Band> bands;
    auto add = [&](double y0, double y1, const Rgb& c) {
        y0 = std::max(y0, kGroundY);
        y1 = std::min(y1, kCeilingY);
        if (y1 > y0) bands.push_back({y0, y1, c});
    };
    add(kGroundY, stops.front().y, stops.front().colour);
    for (std::size_t i = 0; i + 1 < stops.size(); ++i)
        for (int s = 0; s < steps; ++s) {
            const double ta = static_cast<double>(s) / steps, tb = static_cast<double>(s + 1) / steps;
            add(stops[i].y + (stops[i + 1].y - stops[i].y) * ta, stops[i].y + (stops[i + 1].y - stops[i].y) * tb,
                mix(stops[i].colour, stops[i + 1].colour, (ta + tb) * 0.5));
        }
    add(stops.back().y, kCeilingY, stops.back().colour);
    return bands;
}

// The sky bands on one wall, cut away below `floor` (the top edge of what is
// painted in front of the wall) in pieces `piece` wide: a little sky behind
// the painting is cheaper to draw than a band cut to every edge of it. A
// roofline of steps is cut in narrower pieces than a ridge, whose lows are
// close to its highs.
constexpr double kSkyPiece = 1500.0;
constexpr double kRooflinePiece = 600.0;

void skyWall(Mesh& m, const Side& side, const std::vector<Band>& bands, const Skyline& floor, Palette& paint,
             double piece = kSkyPiece) {
    const double z = side.wallZ();
    const Vec facing = side.towardsCourse();
    // The lowest edge of the painting in each piece.
    const int pieces = static_cast<int>(std::ceil((kRoomRight - kRoomLeft) / piece));
    std::vector<double> low(static_cast<std::size_t>(pieces), kCeilingY);
    auto lower = [&](double x, double y) {
        const int i = std::clamp(static_cast<int>((x - kRoomLeft) / piece), 0, pieces - 1);
        low[static_cast<std::size_t>(i)] = std::min(low[static_cast<std::size_t>(i)], y - kOverlap);
    };
    for (std::size_t i = 0; i + 1 < floor.points.size(); ++i) {
        const P2& a = floor.points[i];
        const P2& b = floor.points[i + 1];
        lower(a[0], std::min(a[1], b[1]));
        // Every piece the segment crosses.
        for (double x = std::ceil((a[0] - kRoomLeft) / piece) * piece + kRoomLeft; x < b[0]; x += piece) {
            lower(x, std::min(a[1], b[1]));
            lower(x - 1.0, std::min(a[1], b[1]));
        }
    }
    for (const Band& band : bands) {
        const int mat = paint(band.colour);
        // Runs of pieces that show the same part of the band become one quad.
        double runStart = 0, runBottom = 0;
        bool inRun = false;
        auto flush = [&](double x) {
            if (inRun) flatPolygon(m, rect(runStart, runBottom, x, band.y1), z, facing, mat);
            inRun = false;
        };
        for (int i = 0; i < pieces; ++i) {
            const double x0 = kRoomLeft + piece * i;
            const double bottom = std::max(band.y0, low[static_cast<std::size_t>(i)]);
            if (inRun && bottom != runBottom) flush(x0);
            if (bottom >= band.y1) continue;
            if (!inRun) {
                runStart = x0;
                runBottom = bottom;
                inRun = true;
            }
        }
        flush(kRoomRight);
    }
}

// The ceiling is a low gable over the course: looking down the course, the
// first-person view meets it (and the walls and the ground) within the far
// clip everywhere but close round the vanishing point; the other views look
// under it at the walls. It goes on with the walls' gradient as though they
// rose further: overhead the sky is as dark as at the top of its last stop.
double ceilingAt(double fromCourse) { return kApexY + (kCeilingY - kApexY) * fromCourse / kWallDistance; }

void ceiling(Mesh& m, const std::vector<SkyStop>& stops, Palette& paint) {
    constexpr int kBands = 4;
    constexpr double kEyeY = -300.0;   // a height within the band, where the gradient is judged
    const double top = stops.back().y;
    for (int sideSign : {1, -1}) {
        const Side side{sideSign};
        for (int i = 0; i < kBands; ++i) {
            const double d0 = kWallDistance * i / kBands, d1 = kWallDistance * (i + 1) / kBands;
            const double d = std::max(0.5 * (d0 + d1), 1.0);
            const double seenAs = kEyeY + kWallDistance * (ceilingAt(d) - kEyeY) / d;
            const int mat = paint(skyAt(stops, std::min(seenAs, top)));
            const double za = side.z(d0), zb = side.z(d1), ya = ceilingAt(d0), yb = ceilingAt(d1);
            const int a = m.vertex(kRoomLeft, ya, za), b = m.vertex(kRoomRight, ya, za);
            const int c = m.vertex(kRoomRight, yb, zb), e = m.vertex(kRoomLeft, yb, zb);
            orientedQuad(m, a, b, c, e, Vec{0, -1, 0}, mat);
        }
    }
}

// The ground from wall to wall, flat at y.
void ground(Mesh& m, double y, int mat) {
    const int a = m.vertex(kRoomLeft, y, kNearSide.wallZ()), b = m.vertex(kRoomRight, y, kNearSide.wallZ());
    const int c = m.vertex(kRoomRight, y, kFarSide.wallZ()), d = m.vertex(kRoomLeft, y, kFarSide.wallZ());
    orientedQuad(m, a, b, c, d, Vec{0, 1, 0}, mat);
}

// Or a valley: it rises under the course to kValleyY, so that looking down
// the course it too is met within the far clip, and lies at kGroundY from
// kValleyWidth on, where the nearest scenery stands.
constexpr double kValleyY = -1300.0;
constexpr double kValleyWidth = 1800.0;

void valley(Mesh& m, int mat) {
    for (const Side& side : {kFarSide, kNearSide}) {
        const double zs[3] = {side.z(0.0), side.z(kValleyWidth), side.wallZ()};
        const double ys[3] = {kValleyY, kGroundY, kGroundY};
        for (int i = 0; i < 2; ++i) {
            const int a = m.vertex(kRoomLeft, ys[i], zs[i]), b = m.vertex(kRoomRight, ys[i], zs[i]);
            const int c = m.vertex(kRoomRight, ys[i + 1], zs[i + 1]), d = m.vertex(kRoomLeft, ys[i + 1], zs[i + 1]);
            orientedQuad(m, a, b, c, d, Vec{0, 1, 0}, mat);
        }
    }
}

// Stars, sun and moon stand just in front of the sky, behind everything painted.
double skyObjectZ(const Side& side) { return side.z(kWallDistance - kPaintStep * 0.5); }

// Small diamonds in the sky of a wall, only where sky shows, denser near the
// horizon; `count` is tried, those that would stand on the painting are left out.
void wallStars(Mesh& m, Rng& rng, const Side& side, const Skyline& floor, int count, double yLow,
               const int mats[3]) {
    const double z = skyObjectZ(side);
    for (int i = 0; i < count; ++i) {
        const double x = rng.range(kRoomLeft, kRoomRight);
        const double u = rng.unit();
        const double y = yLow + u * u * (kCeilingY - 200.0 - yLow);
        const int level = static_cast<int>(rng.next() % 3);
        const double s = 5.0 + 4.0 * level + rng.range(0.0, 3.0);
        if (y - s < floor.at(x - s) + 20.0 || y - s < floor.at(x + s) + 20.0) continue;
        flatPolygon(m, {{x, y + s}, {x + s, y}, {x, y - s}, {x - s, y}}, z, side.towardsCourse(), mats[level]);
    }
}

// And on the ceiling, thinning out towards the walls.
void ceilingStars(Mesh& m, Rng& rng, int count, const int mats[3]) {
    for (int i = 0; i < count; ++i) {
        const double x = rng.range(kRoomLeft, kRoomRight);
        const double d = rng.signedUnit() * (kWallDistance - 100.0);
        const double z = kCourseZ + d;
        const int level = static_cast<int>(rng.next() % 3);
        const double s = 6.0 + 5.0 * level + rng.range(0.0, 3.0);
        const double y = ceilingAt(std::fabs(d)) - 2.0;
        const int a = m.vertex(x, y, z + s), b = m.vertex(x + s, y, z);
        const int c = m.vertex(x, y, z - s), e = m.vertex(x - s, y, z);
        orientedQuad(m, a, b, c, e, Vec{0, -1, 0}, mats[level]);
    }
}

void starMaterials(Mesh& m, const Rgb& tint, int mats[3]) {
    for (int i = 0; i < 3; ++i) {
        const double k = 0.3 + 0.25 * i;
        mats[i] = glowMaterial(m, "star" + std::to_string(i), scaled(tint, k));
    }
}

// A flat disc in the sky (a moon), drawn as a fan.
void wallDisc(Mesh& m, const Side& side, double cx, double cy, double r, int mat, int segments) {
    Polygon ring;
    for (int i = 0; i < segments; ++i) {
        const double a = 2.0 * kPi * i / segments;
        ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    flatPolygon(m, ring, skyObjectZ(side), side.towardsCourse(), mat);
}

// ---- painted ridges ----

// Crest heights by midpoint displacement over [0, n], n a power of two.
// `swing` scales the first displacement by the height range: the larger, the
// more of the line is pressed against its limits.
std::vector<double> ridgeLine(Rng& rng, int n, double low, double high, double roughness, double swing = 0.6) {
    std::vector<double> h(static_cast<std::size_t>(n) + 1, 0.0);
    h[0] = rng.range(low, high);
    h[static_cast<std::size_t>(n)] = rng.range(low, high);
    double amp = (high - low) * swing;
    for (int step = n; step > 1; step /= 2) {
        for (int i = step / 2; i < n; i += step)
            h[static_cast<std::size_t>(i)] =
                (h[static_cast<std::size_t>(i - step / 2)] + h[static_cast<std::size_t>(i + step / 2)]) * 0.5 +
                rng.signedUnit() * amp;
        amp *= roughness;
    }
    for (double& v : h) v = v < low ? low + (low - v) * 0.3 : (v > high ? high - (v - high) * 0.3 : v);
    return h;
}

// A range of hills painted on a wall: a facet from the crest down to a
// shoulder in front of it, lit as it would be if it stood out in 3D, and a
// dark skirt below, down to `bottom` (the crest of the painted range in front,
// or the ground).
struct PaintedRidge {
    std::vector<double> crest;      // on the wall grid
    std::vector<double> shoulder;
    std::vector<double> shoulderX;  // a little off the grid, so the facets do not repeat
    std::vector<double> shoulderDepth;   // how far in front of the crest, for the light
    Solid slope, cap;
    double capAbove;                // crests above this are capped (snow)
    double slopeDepth;              // how far in front of its crest the shoulder would stand
    Rgb skirt;
    double bottom = kGroundY;       // where the skirt ends: the ground the range stands on
};

PaintedRidge makeRidge(Rng& rng, const Grid& g, double low, double high, double roughness) {
    PaintedRidge r;
    int n = 1;
    while (n < g.n) n *= 2;
    const std::vector<double> line = ridgeLine(rng, n, low, high, roughness, 0.3);
    for (int i = 0; i <= g.n; ++i) {
        // The crest line resampled onto the wall grid, roughened a little.
        const double t = static_cast<double>(i) * n / g.n;
        const int k = std::min(static_cast<int>(t), n - 1);
        const double f = t - k;
        const double y = line[static_cast<std::size_t>(k)] * (1 - f) + line[static_cast<std::size_t>(k) + 1] * f +
                         rng.signedUnit() * (high - low) * 0.05;
        r.crest.push_back(y);
        r.shoulder.push_back(y - rng.range(0.3, 0.5) * (y - low + 400.0));
        r.shoulderX.push_back(g.x(i) + (i > 0 && i < g.n ? rng.signedUnit() * g.step * 0.3 : 0.0));
        r.shoulderDepth.push_back(rng.range(0.4, 1.6));
    }
    return r;
}

void paintRidge(Mesh& m, const Side& side, int layer, const Grid& g, const PaintedRidge& r,
                const std::vector<double>* front, Palette& paint) {
    const double z = side.paintZ(layer);
    const Vec facing = side.towardsCourse();
    for (int i = 0; i < g.n; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        const double x0 = g.x(i), x1 = g.x(i + 1);
        const P2 t0{x0, r.crest[k]}, t1{x1, r.crest[k + 1]};
        const P2 s0{r.shoulderX[k], r.shoulder[k]}, s1{r.shoulderX[k + 1], r.shoulder[k + 1]};
        // The facets' light, as if each shoulder stood about slopeDepth in
        // front of the crest (za... are those depths: 0 on the crest), seen
        // from the course; both sides are lit alike.
        const double d0 = r.slopeDepth * r.shoulderDepth[k], d1 = r.slopeDepth * r.shoulderDepth[k + 1];
        auto litAs = [&](const P2& a, double za, const P2& b, double zb, const P2& c, double zc, const Solid& s) {
            const Vec u{b[0] - a[0], b[1] - a[1], -(zb - za)};
            const Vec v{c[0] - a[0], c[1] - a[1], -(zc - za)};
            Vec n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            if (n[2] > 0) n = {-n[0], -n[1], -n[2]};
            return paint(bakedLight(s, n));
        };
        const bool capped = r.crest[k] > r.capAbove && r.crest[k + 1] > r.capAbove;
        std::vector<std::pair<Polygon, int>> pieces{
            {{t0, t1, s1}, litAs(t0, 0, t1, 0, s1, d1, capped ? r.cap : r.slope)},
            {{t0, s1, s0}, litAs(t0, 0, s1, d1, s0, d0, r.slope)},
            {{s0, s1, {s1[0], r.bottom}, {s0[0], r.bottom}}, paint(r.skirt)},
        };
        for (auto& [poly, mat] : pieces) {
            if (!front) {
                flatPolygon(m, poly, z, facing, mat);
                continue;
            }
            // What lies below the crest of the range painted in front is
            // hidden: cut it away, grid segment by grid segment.
            double xMin = poly[0][0], xMax = xMin, yMin = poly[0][1];
            for (const P2& p : poly) {
                xMin = std::min(xMin, p[0]);
                xMax = std::max(xMax, p[0]);
                yMin = std::min(yMin, p[1]);
            }
            const int j0 = std::clamp(static_cast<int>(std::floor((xMin - g.x0) / g.step)), 0, g.n - 1);
            const int j1 = std::clamp(static_cast<int>(std::floor((xMax - g.x0) / g.step)), 0, g.n - 1);
            double frontTop = -1e9;
            for (int j = j0; j <= j1 + 1; ++j) frontTop = std::max(frontTop, (*front)[static_cast<std::size_t>(j)]);
            if (yMin > frontTop) {
                flatPolygon(m, poly, z, facing, mat);
                continue;
            }
            for (int j = j0; j <= j1; ++j) {
                const std::size_t q = static_cast<std::size_t>(j);
                Polygon piece = clipByX(clipByX(poly, g.x(j), true), g.x(j + 1), false);
                piece = clipByLine(piece, {g.x(j), (*front)[q] - kOverlap}, {g.x(j + 1), (*front)[q + 1] - kOverlap},
                                   true);
                flatPolygon(m, piece, z, facing, mat);
            }
        }
    }
}

// ---- 3D ridges in front of the walls ----

void ridgeLayer(Mesh& m, Rng& rng, const Side& side, double fromCourse, double xFrom, double xTo, int n,
                double low, double high, double slopeDepth, int slopeMat, int skirtMat) {
    const std::vector<double> crest = ridgeLine(rng, n, low, high, 0.55);
    const double dx = (xTo - xFrom) / n;
    const double z = side.z(fromCourse);
    const double zFront = side.z(fromCourse - slopeDepth);
    std::vector<int> top(static_cast<std::size_t>(n) + 1), shoulder(top.size()), foot(top.size());
    for (int i = 0; i <= n; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        const double x = xFrom + dx * i;
        const double drop = rng.range(0.25, 0.6) * (crest[k] - low + 400.0);
        top[k] = m.vertex(x, crest[k], z);
        shoulder[k] = m.vertex(x + rng.signedUnit() * dx * 0.3, crest[k] - drop, zFront);
        foot[k] = m.vertex(x, kGroundY, zFront);
    }
    const Vec facing = side.towardsCourse();
    const Vec upAndOut{0, 0.3, facing[2]};
    for (int i = 0; i < n; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        // Two triangles per crest segment so the facets catch the light differently.
        orientedTri(m, top[k], top[k + 1], shoulder[k + 1], upAndOut, slopeMat);
        orientedTri(m, top[k], shoulder[k + 1], shoulder[k], upAndOut, slopeMat);
        orientedQuad(m, shoulder[k], shoulder[k + 1], foot[k + 1], foot[k], facing, skirtMat);
    }
}

// ---- stage 1: a city skyline at night ----

struct Tower {
    double x0, x1, top;
    double crownInset, crownTop;   // crownTop <= top: no crown
    bool beacon;
};

std::vector<Tower> towerRow(Rng& rng, double xFrom, double xTo, double topLow, double topHigh, double gapLow,
                            double gapHigh) {
    std::vector<Tower> row;
    double x = xFrom;
    while (x < xTo) {
        Tower t{};
        const double w = rng.range(180.0, 520.0);
        t.x0 = x;
        t.x1 = x + w;
        t.top = rng.range(topLow, topHigh);
        if (rng.unit() < 0.08) t.top += rng.range(500.0, 1100.0);   // the odd tall tower
        t.crownTop = t.top;
        if (rng.unit() < 0.35) {
            t.crownInset = w * rng.range(0.15, 0.3);
            t.crownTop = t.top + rng.range(80.0, 260.0);
            t.beacon = rng.unit() < 0.5;
        }
        row.push_back(t);
        x += w + rng.range(gapLow, gapHigh);
    }
    return row;
}

// Lit windows on a facade from the top down to `lowest`. Every window is two
// triangles to set up, so the rows stop where the views seldom look.
void windows(Mesh& m, Rng& rng, const Tower& t, double z, const Vec& facing, const int* mats, int matCount,
             double chance, double lowest) {
    const double ww = 22.0, wh = 30.0, sx = 56.0, sy = 74.0;
    const double w = t.x1 - t.x0;
    const int cols = static_cast<int>((w - 40.0) / sx);
    const double left = t.x0 + (w - (cols - 1) * sx - ww) * 0.5;
    for (double wy = t.top - 70.0; wy - wh > lowest; wy -= sy)
        for (int c = 0; c < cols; ++c) {
            if (rng.unit() >= chance) continue;
            const double wx = left + c * sx;
            flatPolygon(m, rect(wx, wy - wh, wx + ww, wy), z, facing, mats[rng.next() % static_cast<unsigned>(matCount)]);
        }
}

// Far towers show their upper floors over the near row; near towers are seldom
// seen down to their doors.
constexpr double kFarWindowRows = 1000.0;
constexpr double kNearWindowsDownTo = -2100.0;

// The far skyline, painted on the wall: flat towers, their windows in front.
Skyline paintTowers(Mesh& m, Rng& rng, const Side& side, const std::vector<Tower>& row, int bodyMat,
                    const int* windowMats, int windowMatCount, double chance) {
    const Vec facing = side.towardsCourse();
    Skyline sky;
    // The skyline runs wall to wall: on the ground where no tower stands.
    if (row.empty() || row.front().x0 > kRoomLeft) {
        sky.points.push_back({kRoomLeft, kGroundY});
        sky.points.push_back({row.empty() ? kRoomLeft : row.front().x0, kGroundY});
    }
    for (std::size_t i = 0; i < row.size(); ++i) {
        const Tower& t = row[i];
        // Far off, the slit between two towers closes: the tower reaches on to
        // its neighbour, so the sky behind the row can be cut at its roofs.
        const double right = i + 1 < row.size() ? row[i + 1].x0 : t.x1;
        // A little wider than the tower, under the sky's cut edge.
        flatPolygon(m, rect(t.x0 - kOverlap, kGroundY, right + kOverlap, t.top), side.paintZ(1), facing, bodyMat);
        sky.points.push_back({t.x0, t.top});
        if (t.crownTop > t.top) {
            const double c0 = t.x0 + t.crownInset, c1 = t.x1 - t.crownInset;
            flatPolygon(m, rect(c0 - kOverlap, t.top - kOverlap, c1 + kOverlap, t.crownTop), side.paintZ(1), facing,
                        bodyMat);
            sky.points.push_back({c0, t.top});
            sky.points.push_back({c0, t.crownTop});
            sky.points.push_back({c1, t.crownTop});
            sky.points.push_back({c1, t.top});
        }
        sky.points.push_back({right, t.top});
        windows(m, rng, t, side.paintZ(2), facing, windowMats, windowMatCount, chance,
                std::max(kGroundY, t.top - kFarWindowRows));
    }
    if (sky.points.back()[0] < kRoomRight) {
        sky.points.push_back({sky.points.back()[0], kGroundY});
        sky.points.push_back({kRoomRight, kGroundY});
    }
    return sky;
}

// The nearest row in 3D: boxes from the ground up, their windows and beacons.
void buildTowers(Mesh& m, Rng& rng, const Side& side, double fromCourse, double depth, const std::vector<Tower>& row,
                 int bodyMat, const int* windowMats, int windowMatCount, double chance, int beaconMat) {
    const double zFront = side.z(fromCourse), zBack = side.z(fromCourse + depth);
    const Vec facing = side.towardsCourse();
    const int frontFace = side.sign > 0 ? kFront : kBack;
    const double z0 = std::min(zFront, zBack), z1 = std::max(zFront, zBack);
    for (const Tower& t : row) {
        // Seen down the course, the near side shows no tower's far (+x) side.
        const int sides = side.sign > 0 ? (kLeft | kRight) : kLeft;
        m.box(t.x0, kGroundY, z0, t.x1, t.top, z1, bodyMat, frontFace | sides | kTop);
        if (t.crownTop > t.top) {
            const double c0 = t.x0 + t.crownInset, c1 = t.x1 - t.crownInset;
            const double cz0 = side.z(fromCourse + depth * 0.2), cz1 = side.z(fromCourse + depth * 0.8);
            m.box(c0, t.top, std::min(cz0, cz1), c1, t.crownTop, std::max(cz0, cz1), bodyMat,
                  frontFace | sides | kTop);
            if (t.beacon) {
                const double bx = (t.x0 + t.x1) * 0.5, by = t.crownTop + 40.0;
                const double bz = side.z(fromCourse + depth * 0.2 - 2.0);
                flatPolygon(m, {{bx, by + 18}, {bx + 18, by}, {bx, by - 18}, {bx - 18, by}}, bz, facing, beaconMat);
            }
        }
        windows(m, rng, t, side.z(fromCourse - 2.0), facing, windowMats, windowMatCount, chance, kNearWindowsDownTo);
    }
}

Mesh cityBackdrop() {
    Mesh m;
    Rng rng(0x51c17e01u);
    Palette paint(m, "paint");
    const std::vector<SkyStop> stops{{-2600, {0.010, 0.016, 0.030}},
                                     {-1500, {0.040, 0.120, 0.160}},
                                     {-300, {0.030, 0.070, 0.120}},
                                     {1500, {0.015, 0.030, 0.080}},
                                     {6000, {0.004, 0.008, 0.035}}};
    const std::vector<Band> bands = skyBands(stops, 2);
    int starMats[3];
    starMaterials(m, {0.85, 0.92, 1.0}, starMats);
    const int moonMat = glowMaterial(m, "moon", {0.62, 0.72, 0.80});
    valley(m, glowMaterial(m, "ground", {0.008, 0.014, 0.024}));
    ceiling(m, stops, paint);
    ceilingStars(m, rng, 150, starMats);

    const Solid farTower{{0.05, 0.08, 0.14}, 0.10};
    const Solid tower{{0.03, 0.05, 0.09}, 0.06};
    const int farWindows[2] = {glowMaterial(m, "far_window_a", {0.25, 0.40, 0.45}),
                               glowMaterial(m, "far_window_b", {0.40, 0.33, 0.20})};
    const int windowMats[3] = {glowMaterial(m, "window_warm", {0.85, 0.62, 0.30}),
                               glowMaterial(m, "window_cyan", {0.30, 0.72, 0.80}),
                               glowMaterial(m, "window_white", {0.70, 0.72, 0.78})};
    const int beacon = glowMaterial(m, "beacon", {0.90, 0.12, 0.10});
    const int towerMat = solidMaterial(m, "tower", tower);
    const int shadedTowerMat = solidMaterial(m, "tower_shaded", facingAwayFromLight(tower));

    for (const Side& side : {kFarSide, kNearSide}) {
        // Far towers stand shoulder to shoulder, the near row with streets between.
        const std::vector<Tower> far = towerRow(rng, kRoomLeft, kRoomRight, -1400.0, 1600.0, 0.0, 40.0);
        // Lit windows are many small triangles; the near side is only seen
        // at a slant, down the course, and gets fewer of them.
        const double lit = side.sign > 0 ? 1.0 : 0.4;
        const Skyline skyline = paintTowers(m, rng, side, far, paint(bakedLight(farTower, side.towardsCourse())),
                                            farWindows, 2, side.sign > 0 ? 0.06 : 0.0);
        skyWall(m, side, bands, skyline, paint, kRooflinePiece);
        wallStars(m, rng, side, skyline, 350, -600.0, starMats);
        const double nearFrom = side.sign > 0 ? -3600.0 : 0.0;
        buildTowers(m, rng, side, 2000.0, 220.0, towerRow(rng, nearFrom, 54000.0, -1500.0, 700.0, 30.0, 220.0),
                    side.sign > 0 ? towerMat : shadedTowerMat, windowMats, 3, 0.10 * lit, beacon);
    }
    // A cold moon high up the far sky.
    wallDisc(m, kFarSide, 12000.0, 2400.0, 380.0, moonMat, 40);
    return m;
}

// ---- stage 2: mountain ridges under a dusk sky ----

Mesh ridgeBackdrop() {
    Mesh m;
    Rng rng(0x2d06a11eu);
    Palette paint(m, "paint");
    const std::vector<SkyStop> stops{{-2800, {0.030, 0.010, 0.040}},
                                     {-1400, {0.300, 0.070, 0.200}},
                                     {0, {0.200, 0.050, 0.180}},
                                     {2000, {0.080, 0.020, 0.120}},
                                     {7000, {0.015, 0.004, 0.040}}};
    const std::vector<Band> bands = skyBands(stops, 2);
    int starMats[3];
    starMaterials(m, {1.0, 0.85, 0.95}, starMats);
    const int moonMat = glowMaterial(m, "moon", {0.90, 0.70, 0.78});
    valley(m, glowMaterial(m, "ground", {0.022, 0.006, 0.030}));
    ceiling(m, stops, paint);
    ceilingStars(m, rng, 120, starMats);

    const Solid nearSlope{{0.10, 0.02, 0.11}, 0.05};
    const int nearSlopeMat = solidMaterial(m, "near_slope", nearSlope);
    const int shadedSlopeMat = solidMaterial(m, "near_slope_shaded", facingAwayFromLight(nearSlope));
    const int nearSkirt = glowMaterial(m, "near_skirt", {0.025, 0.006, 0.035});
    const Grid grid = wallGrid(500.0);
    for (const Side& side : {kFarSide, kNearSide}) {
        // Two ranges painted on the wall, the far one with snow on its peaks.
        PaintedRidge far = makeRidge(rng, grid, -900.0, 1500.0, 0.62);
        far.slope = {{0.30, 0.12, 0.34}, 0.18};
        far.cap = {{0.50, 0.37, 0.56}, 0.22};
        far.capAbove = 1250.0;
        far.slopeDepth = 300.0;
        far.skirt = {0.09, 0.03, 0.12};
        PaintedRidge mid = makeRidge(rng, grid, -1500.0, 600.0, 0.6);
        mid.slope = {{0.18, 0.05, 0.20}, 0.10};
        mid.cap = mid.slope;
        mid.capAbove = 1e9;
        mid.slopeDepth = 220.0;
        mid.skirt = {0.05, 0.015, 0.07};
        paintRidge(m, side, 1, grid, far, &mid.crest, paint);
        paintRidge(m, side, 2, grid, mid, nullptr, paint);
        const Skyline skyline = upperEnvelope(grid, far.crest, mid.crest);
        skyWall(m, side, bands, skyline, paint);
        wallStars(m, rng, side, skyline, 300, 1500.0, starMats);
        ridgeLayer(m, rng, side, 2000.0, side.sign > 0 ? -3600.0 : 0.0, 54000.0, 256, -2200.0, -300.0, 300.0,
                   side.sign > 0 ? nearSlopeMat : shadedSlopeMat, nearSkirt);
    }
    wallDisc(m, kFarSide, 15000.0, 2300.0, 650.0, moonMat, 48);
    return m;
}

// ---- stage 3: a colonnade of arches against a low sun ----

void arch(Mesh& m, double cx, double springY, double rIn, double rOut, double zFront, double zBack,
          const Vec& facing, int mat, int segments) {
    std::vector<int> inF, outF, inB, outB;
    for (int i = 0; i <= segments; ++i) {
        const double a = kPi * i / segments;
        const double c = std::cos(a), s = std::sin(a);
        inF.push_back(m.vertex(cx + rIn * c, springY + rIn * s, zFront));
        outF.push_back(m.vertex(cx + rOut * c, springY + rOut * s, zFront));
        inB.push_back(m.vertex(cx + rIn * c, springY + rIn * s, zBack));
        outB.push_back(m.vertex(cx + rOut * c, springY + rOut * s, zBack));
    }
    for (int i = 0; i < segments; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        const double a = kPi * (i + 0.5) / segments;
        const Vec radial{std::cos(a), std::sin(a), 0};
        // The ring's face and its underside; its top is hidden behind the spandrels.
        orientedQuad(m, inF[k], inF[k + 1], outF[k + 1], outF[k], facing, mat);
        orientedQuad(m, inF[k], inF[k + 1], inB[k + 1], inB[k], Vec{-radial[0], -radial[1], 0}, mat);
    }
    // Fill the spandrels up to the beam with a flat front panel on each side.
    const double beamY = springY + rOut;
    const int topLeft = m.vertex(cx - rOut, beamY, zFront), topRight = m.vertex(cx + rOut, beamY, zFront);
    const int half = segments / 2;
    for (int i = 0; i < half; ++i)
        orientedTri(m, topRight, outF[static_cast<std::size_t>(i)], outF[static_cast<std::size_t>(i) + 1], facing, mat);
    orientedTri(m, topRight, outF[static_cast<std::size_t>(half)], topLeft, facing, mat);
    for (int i = half; i < segments; ++i)
        orientedTri(m, topLeft, outF[static_cast<std::size_t>(i)], outF[static_cast<std::size_t>(i) + 1], facing, mat);
}

void colonnade(Mesh& m, const Side& side, double fromCourse, double xFrom, double xTo, double spacing,
               double pillarW, double springY, double depth, int stoneMat, int trimMat) {
    const double capW = pillarW * 1.6, capH = pillarW * 0.45;
    const double rOut = (spacing - capW) * 0.5 + capW * 0.5 - pillarW * 0.1;
    const double rIn = rOut - pillarW * 0.7;
    const double beamY = springY + rOut;
    const double zf = side.z(fromCourse), zb = side.z(fromCourse + depth);
    const double z0 = std::min(zf, zb), z1 = std::max(zf, zb);
    const int frontFace = side.sign > 0 ? kFront : kBack;
    const Vec facing = side.towardsCourse();
    for (double x = xFrom; x <= xTo; x += spacing) {
        m.box(x - pillarW * 0.5, kGroundY, z0, x + pillarW * 0.5, springY - capH, z1, stoneMat,
              frontFace | kLeft | kRight);
        m.box(x - capW * 0.5, springY - capH, z0 - 8.0, x + capW * 0.5, springY, z1 + 8.0, trimMat,
              frontFace | kLeft | kRight | kTop | kBottom);
        if (x + spacing <= xTo) arch(m, x + spacing * 0.5, springY, rIn, rOut, zf, zb, facing, stoneMat, 6);
    }
    // The beam along the top, and a cornice over it.
    m.box(xFrom - spacing * 0.5, beamY, z0, xTo + spacing * 0.5, beamY + pillarW * 0.9, z1, stoneMat,
          frontFace | kTop | kBottom | kLeft | kRight);
    m.box(xFrom - spacing * 0.5, beamY + pillarW * 0.9, z0 - 12.0, xTo + spacing * 0.5, beamY + pillarW * 1.2,
          z1 + 12.0, trimMat, frontFace | kTop | kBottom | kLeft | kRight);
}

// The far colonnade, painted on the wall: pillars, capitals, arches and beam.
void paintColonnade(Mesh& m, const Side& side, int layer, double spacing, double pillarW, double springY,
                    int stoneMat, int trimMat) {
    const double z = side.paintZ(layer);
    const Vec facing = side.towardsCourse();
    const double capW = pillarW * 1.6, capH = pillarW * 0.45;
    const double rOut = (spacing - capW) * 0.5 + capW * 0.5 - pillarW * 0.1;
    const double rIn = rOut - pillarW * 0.7;
    const double beamY = springY + rOut;
    constexpr int kSegments = 5;
    for (double x = kRoomLeft; x <= kRoomRight; x += spacing) {
        flatPolygon(m, rect(x - pillarW * 0.5, kGroundY, x + pillarW * 0.5, springY - capH), z, facing, stoneMat);
        flatPolygon(m, rect(x - capW * 0.5, springY - capH, x + capW * 0.5, springY), z, facing, trimMat);
        flatPolygon(m, rect(x - capW * 0.5, springY, x + capW * 0.5, beamY), z, facing, stoneMat);
        // The arch ring and the spandrel above it, in slices.
        const double cx = x + spacing * 0.5;
        for (int i = 0; i < kSegments; ++i) {
            const double a0 = kPi * i / kSegments, a1 = kPi * (i + 1) / kSegments;
            const P2 i0{cx + rIn * std::cos(a0), springY + rIn * std::sin(a0)};
            const P2 i1{cx + rIn * std::cos(a1), springY + rIn * std::sin(a1)};
            flatPolygon(m, {i0, i1, {i1[0], beamY}, {i0[0], beamY}}, z, facing, stoneMat);
        }
    }
    flatPolygon(m, rect(kRoomLeft, beamY - kOverlap, kRoomRight, beamY + pillarW * 0.9), z, facing, stoneMat);
    flatPolygon(m, rect(kRoomLeft, beamY + pillarW * 0.9, kRoomRight, beamY + pillarW * 1.2), z, facing, trimMat);
}

Mesh archBackdrop() {
    Mesh m;
    Rng rng(0x3a4c4e5du);
    Palette paint(m, "paint");
    const std::vector<SkyStop> stops{{-2600, {0.030, 0.012, 0.008}},
                                     {-1500, {0.420, 0.170, 0.040}},
                                     {-200, {0.260, 0.090, 0.030}},
                                     {2000, {0.110, 0.030, 0.030}},
                                     {7000, {0.025, 0.006, 0.015}}};
    const std::vector<Band> bands = skyBands(stops, 2);
    int starMats[3];
    starMaterials(m, {1.0, 0.85, 0.7}, starMats);
    valley(m, glowMaterial(m, "ground", {0.028, 0.012, 0.008}));
    ceiling(m, stops, paint);
    ceilingStars(m, rng, 100, starMats);

    const Solid farStone{{0.26, 0.12, 0.06}, 0.10}, farTrim{{0.40, 0.20, 0.08}, 0.14};
    const Solid stone{{0.22, 0.10, 0.05}, 0.05}, trim{{0.45, 0.24, 0.09}, 0.10};
    const int stoneMat = solidMaterial(m, "stone", stone), trimMat = solidMaterial(m, "trim", trim);
    const int shadedStone = solidMaterial(m, "stone_shaded", facingAwayFromLight(stone));
    const int shadedTrim = solidMaterial(m, "trim_shaded", facingAwayFromLight(trim));
    const int sunMat = glowMaterial(m, "sun", {0.85, 0.42, 0.10});
    const Grid grid = wallGrid(500.0);
    for (const Side& side : {kFarSide, kNearSide}) {
        // Flat-topped mesas far off, the far colonnade before them, both painted.
        PaintedRidge mesas = makeRidge(rng, grid, -1500.0, 300.0, 0.55);
        mesas.slope = {{0.20, 0.07, 0.04}, 0.12};
        mesas.cap = mesas.slope;
        mesas.capAbove = 1e9;
        mesas.slopeDepth = 250.0;
        mesas.skirt = {0.05, 0.018, 0.012};
        paintRidge(m, side, 2, grid, mesas, nullptr, paint);
        const Skyline skyline = skylineOf(grid, mesas.crest);
        skyWall(m, side, bands, skyline, paint);
        wallStars(m, rng, side, skyline, 200, 1500.0, starMats);
        const Vec facing = side.towardsCourse();
        paintColonnade(m, side, 3, 1500.0, 180.0, 950.0, paint(bakedLight(farStone, facing)),
                       paint(bakedLight(farTrim, facing)));
        colonnade(m, side, 2000.0, side.sign > 0 ? -3600.0 : 0.0, 54000.0, 720.0, 90.0, 160.0, 110.0,
                  side.sign > 0 ? stoneMat : shadedStone, side.sign > 0 ? trimMat : shadedTrim);
    }
    // A low sun sitting on the horizon: the upper half of a disc, behind the
    // mesas and the far colonnade.
    {
        const double cx = 15000.0, cy = -1500.0, r = 1300.0;
        constexpr int kSegments = 32;
        for (int i = 0; i < kSegments; ++i) {
            const double a0 = kPi * i / kSegments, a1 = kPi * (i + 1) / kSegments;
            flatPolygon(m, {{cx, cy}, {cx + r * std::cos(a0), cy + r * std::sin(a0)},
                            {cx + r * std::cos(a1), cy + r * std::sin(a1)}},
                        skyObjectZ(kFarSide), kFarSide.towardsCourse(), sunMat);
        }
    }
    return m;
}

// ---- stage 4: a glowing grid running to a striped sun ----

Mesh gridBackdrop() {
    Mesh m;
    Rng rng(0x6e1d4a55u);
    Palette paint(m, "paint");
    const double floorY = -1400.0;
    const std::vector<SkyStop> stops{{floorY - 400.0, {0.020, 0.000, 0.030}},
                                     {floorY, {0.360, 0.040, 0.320}},
                                     {0, {0.200, 0.020, 0.240}},
                                     {2500, {0.070, 0.010, 0.140}},
                                     {8000, {0.012, 0.002, 0.035}}};
    const std::vector<Band> bands = skyBands(stops, 3);
    int starMats[3];
    starMaterials(m, {0.90, 0.80, 1.0}, starMats);
    ceiling(m, stops, paint);
    ceilingStars(m, rng, 120, starMats);

    const Grid grid = wallGrid(500.0);
    for (const Side& side : {kFarSide, kNearSide}) {
        // Dark low hills on the horizon, in front of the sun's foot.
        PaintedRidge hills = makeRidge(rng, grid, floorY - 200.0, floorY + 500.0, 0.55);
        hills.slope = {{0.10, 0.02, 0.16}, 0.10};
        hills.cap = hills.slope;
        hills.capAbove = 1e9;
        hills.slopeDepth = 150.0;
        hills.skirt = {0.03, 0.005, 0.05};
        hills.bottom = floorY;
        paintRidge(m, side, 2, grid, hills, nullptr, paint);
        const Skyline skyline = skylineOf(grid, hills.crest);
        skyWall(m, side, bands, skyline, paint);
        wallStars(m, rng, side, skyline, 300, 2500.0, starMats);
    }

    // The sun: horizontal slabs, the gaps widening towards its foot.
    {
        const double cx = 15000.0, cy = -500.0, r = 1700.0;
        const int slabs = 22;
        const Rgb topColour{0.78, 0.62, 0.20}, footColour{0.72, 0.08, 0.36};
        for (int i = 0; i < slabs; ++i) {
            const double t0 = static_cast<double>(i) / slabs, t1 = static_cast<double>(i + 1) / slabs;
            const double y1 = cy + r - 2.0 * r * t0;   // top of the slab
            double y0 = cy + r - 2.0 * r * t1;         // bottom
            if (t0 > 0.45) y0 += (t0 - 0.45) * 0.9 * (y1 - y0);   // cut stripes into the lower half
            auto halfWidth = [&](double y) {
                const double d = (y - cy) / r;
                return d >= 1.0 || d <= -1.0 ? 0.0 : r * std::sqrt(1.0 - d * d);
            };
            const double w1 = halfWidth(y1), w0 = halfWidth(y0);
            const int mat = glowMaterial(m, "sun" + std::to_string(i), mix(topColour, footColour, t0));
            Polygon slab{{cx - w1, y1}, {cx + w1, y1}, {cx + w0, y0}, {cx - w0, y0}};
            if (w1 <= 0.0) slab = {{cx, y1}, {cx + w0, y0}, {cx - w0, y0}};
            flatPolygon(m, slab, skyObjectZ(kFarSide), kFarSide.towardsCourse(), mat);
        }
    }

    // The floor and its grid, from wall to wall.
    const double zNear = kNearSide.wallZ(), zFar = kFarSide.wallZ();
    ground(m, floorY, glowMaterial(m, "floor", {0.015, 0.000, 0.030}));
    const int lineMat = glowMaterial(m, "grid", {0.85, 0.15, 0.75});
    const int crossMat = glowMaterial(m, "grid_cross", {0.30, 0.55, 0.95});
    const double lineY = floorY + 3.0;
    for (double x = kRoomLeft; x <= kRoomRight; x += 400.0) {
        const double hw = 10.0;
        const int a = m.vertex(x - hw, lineY, zNear), b = m.vertex(x + hw, lineY, zNear);
        const int c = m.vertex(x + hw, lineY, zFar), d = m.vertex(x - hw, lineY, zFar);
        orientedQuad(m, a, b, c, d, Vec{0, 1, 0}, lineMat);
    }
    // Cross lines closer together near the course, as a road of light would be.
    for (int sideSign : {1, -1}) {
        const Side side{sideSign};
        for (double d = 100.0, step = 160.0; d < kWallDistance - 40.0; d += step, step *= 1.08) {
            const double hw = 10.0 + d * 0.003;
            const double z0 = side.z(d) - hw, z1 = side.z(d) + hw;
            const int a = m.vertex(kRoomLeft, lineY + 1.0, z0), b = m.vertex(kRoomRight, lineY + 1.0, z0);
            const int c = m.vertex(kRoomRight, lineY + 1.0, z1), e = m.vertex(kRoomLeft, lineY + 1.0, z1);
            orientedQuad(m, a, b, c, e, Vec{0, 1, 0}, crossMat);
        }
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
