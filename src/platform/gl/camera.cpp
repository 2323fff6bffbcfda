// The camera: its view and projection, the default one, and the test of a
// sphere against the area 2D drawing covers.
#include <cmath>

#include "platform/gl/renderer_internal.h"

namespace glkit {

// ---------------------------------------------------------------- camera

void updateCamera() {
    const Mat4 view = glmath::lookAtLH(g.eye, g.target);
    const Mat4 proj = glmath::perspectiveLH(kPi / 3.0f, static_cast<float>(kScreenWidth) /
                                                            static_cast<float>(kScreenHeight),
                                            g.nearClip, g.farClip);
    g.viewProj = glmath::multiply(proj, view);
    if (++g.cameraStamp == 0) g.cameraStamp = 1;
    g.projYScale = proj.m[5];
    // Clip planes from the rows of the matrix: w ± x, w ± y, w ± z >= 0.
    const float* m = g.viewProj.m;
    for (int p = 0; p < 6; ++p) {
        const int row = p / 2;
        const float sign = (p % 2 == 0) ? 1.0f : -1.0f;
        float plane[4];
        for (int c = 0; c < 4; ++c) plane[c] = m[c * 4 + 3] + sign * m[c * 4 + row];
        const float len = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        for (int c = 0; c < 4; ++c) g.frustum[p][c] = len > 0 ? plane[c] / len : plane[c];
    }
}

void resetCamera() {
    // The default view looks straight at the screen rectangle of the 2D space.
    const float halfHeight = static_cast<float>(kScreenHeight) * 0.5f;
    g.eye[0] = static_cast<float>(kScreenWidth) * 0.5f;
    g.eye[1] = halfHeight;
    g.eye[2] = -halfHeight / std::tan(kPi / 6.0f);
    g.target[0] = g.eye[0];
    g.target[1] = g.eye[1];
    g.target[2] = 0.0f;
    g.nearClip = 10.0f;
    g.farClip = 10000.0f;
    updateCamera();
}


bool sphereMeetsFlat(const float centre[3], float radius) {
    if (!g.flatPlanesReady) {
        // A pixel's edges in clip space, one pixel wider all round than the
        // vertices, so rounding in the rasteriser never matters.
        const float left = (g.flatArea[0] - 1.0f) * 2.0f / kScreenWidth - 1.0f;
        const float right = (g.flatArea[2] + 1.0f) * 2.0f / kScreenWidth - 1.0f;
        const float top = 1.0f - (g.flatArea[1] - 1.0f) * 2.0f / kScreenHeight;
        const float bottom = 1.0f - (g.flatArea[3] + 1.0f) * 2.0f / kScreenHeight;
        // Each plane is positive beyond one edge of the area: x < left w,
        // x > right w, y > top w, y < bottom w (w > 0 wherever anything shows).
        const struct {
            int row;
            float sign, edge;
        } edges[4] = {{0, -1.0f, left}, {0, 1.0f, right}, {1, 1.0f, top}, {1, -1.0f, bottom}};
        const float* m = g.viewProj.m;
        for (int p = 0; p < 4; ++p) {
            float plane[4];
            for (int c = 0; c < 4; ++c)
                plane[c] = edges[p].sign * (m[c * 4 + edges[p].row] - edges[p].edge * m[c * 4 + 3]);
            const float len = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
            for (int c = 0; c < 4; ++c) g.flatPlanes[p][c] = len > 0 ? plane[c] / len : 0.0f;
        }
        g.flatPlanesReady = true;
    }
    for (const auto& plane : g.flatPlanes) {
        const float d = plane[0] * centre[0] + plane[1] * centre[1] + plane[2] * centre[2] + plane[3];
        if (d > radius) return false;
    }
    return true;
}

}  // namespace glkit
