// The block and coin models.
#include <cmath>

#include "assetgen.h"
#include "mesh_util.h"

namespace assetgen {

namespace {

struct BlockTheme {
    const char* name;
    float frame[3];    // flat face ring
    float edge[3];     // chamfers: the bright outline that makes the cube read
    float panel[3];    // glowing centre of each face
};

const BlockTheme kBlockThemes[4] = {
    {"glass", {0.08f, 0.42f, 0.55f}, {0.55f, 0.97f, 1.00f}, {0.10f, 0.80f, 0.85f}},
    {"neon", {0.50f, 0.06f, 0.42f}, {1.00f, 0.55f, 0.92f}, {0.95f, 0.18f, 0.78f}},
    {"amber", {0.62f, 0.32f, 0.04f}, {1.00f, 0.86f, 0.45f}, {1.00f, 0.58f, 0.08f}},
    {"ember", {0.36f, 0.06f, 0.34f}, {1.00f, 0.30f, 0.38f}, {0.88f, 0.08f, 0.22f}},
};

}  // namespace

Mesh blockMesh(int stage) {
    const BlockTheme& t = kBlockThemes[stage & 3];
    Mesh mesh;
    const std::string base = t.name;
    const int frameMat = mesh.material(base + "_frame", t.frame[0], t.frame[1], t.frame[2], 0.75f,
                                       0.60f, 0.22f, 0.50f, 12.0f);
    const int edgeMat = mesh.material(base + "_edge", t.edge[0], t.edge[1], t.edge[2], 0.60f,
                                      0.60f, 0.55f, 0.80f, 20.0f);
    const int panelMat = mesh.material(base + "_panel", t.panel[0], t.panel[1], t.panel[2], 0.50f,
                                       0.50f, 0.60f, 0.30f, 8.0f);

    // Up to a thousand blocks are in view at once, so every triangle counts:
    // the glowing panel and its bright rim are thin plates laid on each face
    // rather than a recess, which would need four walls per face.
    // The plates stand half a unit apart, so the depth buffer still tells
    // them from the face until a block is under two pixels across.
    const double h = 14.0;        // half size of the body
    const double c = 12.0;        // where the chamfer starts
    const double rimHalf = 9.0;   // the rim plate round the panel
    const double rimLift = 0.5;
    const double p = 7.5;         // half size of the panel plate
    const double panelLift = 1.0; // the panel's face is the cube's: 15 from the centre

    // corner[axis][sx][sy][sz]: the chamfer corner lying on the face of `axis`.
    int corner[3][2][2][2];
    for (int axis = 0; axis < 3; ++axis)
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                for (int k = 0; k < 2; ++k) {
                    const double s[3] = {i ? 1.0 : -1.0, j ? 1.0 : -1.0, k ? 1.0 : -1.0};
                    double v[3];
                    for (int a = 0; a < 3; ++a) v[a] = s[a] * (a == axis ? h : c);
                    corner[axis][i][j][k] = mesh.vertex(v[0], v[1], v[2]);
                }

    // Five faces: the flat face, the rim plate and the panel plate on top.
    // The face looking along +z is left out: every camera of the game stands
    // at z 0 or in front of it, so that face is never seen.
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3, w = (axis + 2) % 3;
        for (int side = 0; side < 2; ++side) {
            if (axis == 2 && side == 1) continue;
            const double sgn = side ? 1.0 : -1.0;
            Vec n{0, 0, 0};
            n[axis] = sgn;
            auto at = [&](double a, double b, double d) {
                double v[3];
                v[axis] = sgn * d;
                v[u] = a;
                v[w] = b;
                return mesh.vertex(v[0], v[1], v[2]);
            };
            const double su[4] = {-1, 1, 1, -1}, sw[4] = {-1, -1, 1, 1};
            int outer[4], rim[4], panel[4];
            for (int q = 0; q < 4; ++q) {
                int idx[3];
                idx[axis] = side;
                idx[u] = su[q] > 0;
                idx[w] = sw[q] > 0;
                outer[q] = corner[axis][idx[0]][idx[1]][idx[2]];
                rim[q] = at(su[q] * rimHalf, sw[q] * rimHalf, h + rimLift);
                panel[q] = at(su[q] * p, sw[q] * p, h + panelLift);
            }
            orientedQuad(mesh, outer[0], outer[1], outer[2], outer[3], n, frameMat);
            orientedQuad(mesh, rim[0], rim[1], rim[2], rim[3], n, edgeMat);
            orientedQuad(mesh, panel[0], panel[1], panel[2], panel[3], n, panelMat);
        }
    }

    // Twelve edge chamfers and eight corner triangles.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) {
                const Vec out{i ? 1.0 : -1.0, j ? 1.0 : -1.0, k ? 1.0 : -1.0};
                orientedTri(mesh, corner[0][i][j][k], corner[1][i][j][k], corner[2][i][j][k],
                            out, edgeMat);
            }
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            // Edge along z between the x face and the y face, and so on.
            orientedQuad(mesh, corner[0][a][b][0], corner[0][a][b][1], corner[1][a][b][1],
                         corner[1][a][b][0], Vec{a ? 1.0 : -1.0, b ? 1.0 : -1.0, 0}, edgeMat);
            orientedQuad(mesh, corner[1][0][a][b], corner[1][1][a][b], corner[2][1][a][b],
                         corner[2][0][a][b], Vec{0, a ? 1.0 : -1.0, b ? 1.0 : -1.0}, edgeMat);
            orientedQuad(mesh, corner[0][a][0][b], corner[0][a][1][b], corner[2][a][1][b],
                         corner[2][a][0][b], Vec{a ? 1.0 : -1.0, 0, b ? 1.0 : -1.0}, edgeMat);
        }
    return mesh;
}

Mesh coinMesh() {
    Mesh mesh;
    const int rimMat = mesh.material("gold_rim", 1.00f, 0.80f, 0.25f, 0.80f, 0.55f, 0.35f, 0.90f,
                                     24.0f);
    const int fieldMat = mesh.material("gold_field", 0.85f, 0.55f, 0.10f, 0.75f, 0.55f, 0.25f,
                                       0.60f, 12.0f);
    const int starMat = mesh.material("gold_star", 1.00f, 0.93f, 0.55f, 0.70f, 0.60f, 0.55f,
                                      1.00f, 30.0f);

    const int n = 20;           // segments round the disc
    const double R = 12.0;      // outer radius: 24 across
    const double Ri = 10.0;     // inner edge of the rim
    const double Rf = 9.0;      // edge of the sunk field
    const double t = 1.75;      // half thickness at the rim
    const double tf = 1.15;     // half thickness of the field
    const double te = 2.1;      // half thickness at the raised star
    const double kPi = 3.14159265358979;

    int outerF[n], outerB[n], rimF[n], rimB[n], fieldF[n], fieldB[n];
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * kPi * i / n;
        const double cx = std::cos(a), cy = std::sin(a);
        outerF[i] = mesh.vertex(R * cx, R * cy, -t);
        outerB[i] = mesh.vertex(R * cx, R * cy, t);
        rimF[i] = mesh.vertex(Ri * cx, Ri * cy, -t);
        rimB[i] = mesh.vertex(Ri * cx, Ri * cy, t);
        fieldF[i] = mesh.vertex(Rf * cx, Rf * cy, -tf);
        fieldB[i] = mesh.vertex(Rf * cx, Rf * cy, tf);
    }
    const int centreF = mesh.vertex(0, 0, -tf), centreB = mesh.vertex(0, 0, tf);
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        const double a = 2.0 * kPi * (i + 0.5) / n;
        const Vec radial{std::cos(a), std::sin(a), 0};
        orientedQuad(mesh, outerF[i], outerF[j], outerB[j], outerB[i], radial, rimMat);
        orientedQuad(mesh, outerF[i], outerF[j], rimF[j], rimF[i], Vec{0, 0, -1}, rimMat);
        orientedQuad(mesh, outerB[i], outerB[j], rimB[j], rimB[i], Vec{0, 0, 1}, rimMat);
        // Bevel down from the rim to the field, facing inwards and outwards of the disc.
        orientedQuad(mesh, rimF[i], rimF[j], fieldF[j], fieldF[i],
                     Vec{-radial[0], -radial[1], -1}, rimMat);
        orientedQuad(mesh, rimB[i], rimB[j], fieldB[j], fieldB[i], Vec{-radial[0], -radial[1], 1},
                     rimMat);
        orientedTri(mesh, centreF, fieldF[i], fieldF[j], Vec{0, 0, -1}, fieldMat);
        orientedTri(mesh, centreB, fieldB[i], fieldB[j], Vec{0, 0, 1}, fieldMat);
    }

    // A raised five-pointed star on both faces.
    const int points = 10;
    for (int side = 0; side < 2; ++side) {
        const double sgn = side ? 1.0 : -1.0;
        int low[points], high[points];
        for (int i = 0; i < points; ++i) {
            const double a = kPi / 2 + 2.0 * kPi * i / points;
            const double r = (i % 2 == 0) ? 6.6 : 2.7;
            low[i] = mesh.vertex(r * std::cos(a), r * std::sin(a), sgn * tf);
            high[i] = mesh.vertex(r * std::cos(a), r * std::sin(a), sgn * te);
        }
        const int top = mesh.vertex(0, 0, sgn * te);
        for (int i = 0; i < points; ++i) {
            const int j = (i + 1) % points;
            orientedTri(mesh, top, high[i], high[j], Vec{0, 0, sgn}, starMat);
            // Side wall: outward normal of the edge i..j in the disc plane.
            const auto& vi = mesh.vertices[high[i]];
            const auto& vj = mesh.vertices[high[j]];
            const double ex = vj[0] - vi[0], ey = vj[1] - vi[1];
            Vec out{ey, -ex, 0};
            const double mx = (vi[0] + vj[0]) * 0.5, my = (vi[1] + vj[1]) * 0.5;
            if (out[0] * mx + out[1] * my < 0) out = Vec{-ey, ex, 0};
            orientedQuad(mesh, low[i], low[j], high[j], high[i], out, starMat);
        }
    }
    return mesh;
}

}  // namespace assetgen
