// Small matrix helpers for the renderer. Matrices are 4x4, column-major
// (m[column * 4 + row]) as OpenGL takes them.
#pragma once

#include <cmath>

namespace glkit::glmath {

struct Mat4 {
    float m[16];
};

inline Mat4 identity() {
    Mat4 r{};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
}

inline Mat4 multiply(const Mat4& a, const Mat4& b) {
    Mat4 r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a.m[k * 4 + row] * b.m[c * 4 + k];
            r.m[c * 4 + row] = s;
        }
    return r;
}

// Left-handed look-at: the view looks down +z, +x is right, +y up.
inline Mat4 lookAtLH(const float eye[3], const float target[3]) {
    float z[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    float len = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    if (len < 1e-20f) {
        z[0] = 0; z[1] = 0; z[2] = 1; len = 1;
    }
    for (float& v : z) v /= len;
    // x = up × z with up = +y; when looking straight up or down pick +x.
    float x[3] = {z[2], 0.0f, -z[0]};
    float xl = std::sqrt(x[0] * x[0] + x[2] * x[2]);
    if (xl < 1e-6f) {
        x[0] = 1; x[1] = 0; x[2] = 0; xl = 1;
    }
    for (float& v : x) v /= xl;
    const float y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2],
                        z[0] * x[1] - z[1] * x[0]};
    Mat4 r = identity();
    for (int i = 0; i < 3; ++i) {
        r.m[i * 4 + 0] = x[i];
        r.m[i * 4 + 1] = y[i];
        r.m[i * 4 + 2] = z[i];
    }
    r.m[12] = -(x[0] * eye[0] + x[1] * eye[1] + x[2] * eye[2]);
    r.m[13] = -(y[0] * eye[0] + y[1] * eye[1] + y[2] * eye[2]);
    r.m[14] = -(z[0] * eye[0] + z[1] * eye[1] + z[2] * eye[2]);
    return r;
}

// Left-handed perspective (view +z forward) producing OpenGL clip space
// (depth -1 at the near plane, +1 at the far plane, w = view z).
inline Mat4 perspectiveLH(float fovY, float aspect, float nearZ, float farZ) {
    Mat4 r{};
    const float yScale = 1.0f / std::tan(fovY * 0.5f);
    r.m[0] = yScale / aspect;
    r.m[5] = yScale;
    r.m[10] = (farZ + nearZ) / (farZ - nearZ);
    r.m[11] = 1.0f;
    r.m[14] = -2.0f * nearZ * farZ / (farZ - nearZ);
    return r;
}

// Column-major like the rest; the sign tells whether the map keeps orientation.
inline float determinant(const Mat4& a) {
    const float* m = a.m;
    auto minor3 = [&](int c0, int c1, int c2, int r0, int r1, int r2) {
        auto at = [&](int c, int r) { return m[c * 4 + r]; };
        return at(c0, r0) * (at(c1, r1) * at(c2, r2) - at(c1, r2) * at(c2, r1)) -
               at(c1, r0) * (at(c0, r1) * at(c2, r2) - at(c0, r2) * at(c2, r1)) +
               at(c2, r0) * (at(c0, r1) * at(c1, r2) - at(c0, r2) * at(c1, r1));
    };
    // Expansion along row 3.
    return -m[3] * minor3(1, 2, 3, 0, 1, 2) + m[7] * minor3(0, 2, 3, 0, 1, 2) -
           m[11] * minor3(0, 1, 3, 0, 1, 2) + m[15] * minor3(0, 1, 2, 0, 1, 2);
}

}  // namespace glkit::glmath
