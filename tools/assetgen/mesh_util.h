// Face helpers: emit a face so that it shows towards a given direction.
#pragma once

#include <array>

#include "assetgen.h"

namespace assetgen {

using Vec = std::array<double, 3>;

// Normal of the corner order a, b, c as Metasequoia reads it: (c - a) x (b - a).
// Corners go clockwise as seen from the front in its right-handed, +y up space.
inline Vec faceNormal(const Mesh& m, int a, int b, int c) {
    const auto& A = m.vertices[a];
    const auto& B = m.vertices[b];
    const auto& C = m.vertices[c];
    const double ux = C[0] - A[0], uy = C[1] - A[1], uz = C[2] - A[2];
    const double vx = B[0] - A[0], vy = B[1] - A[1], vz = B[2] - A[2];
    return {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
}

inline double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline void orientedTri(Mesh& m, int a, int b, int c, const Vec& towards, int mat) {
    if (dot(faceNormal(m, a, b, c), towards) >= 0)
        m.tri(a, b, c, mat);
    else
        m.tri(a, c, b, mat);
}

// The four corners go round the quad (either way); the order is fixed so the
// face shows towards `towards`.
inline void orientedQuad(Mesh& m, int a, int b, int c, int d, const Vec& towards, int mat) {
    Vec n = faceNormal(m, a, b, c);
    const Vec n2 = faceNormal(m, a, c, d);
    n = {n[0] + n2[0], n[1] + n2[1], n[2] + n2[2]};
    if (dot(n, towards) >= 0)
        m.quad(a, b, c, d, mat);
    else
        m.quad(a, d, c, b, mat);
}

}  // namespace assetgen
