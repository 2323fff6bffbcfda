// What the game's three cameras see of a backdrop model, worked out on the
// CPU: a small rasteriser that counts, for every pixel of a coarse grid over
// the 2:1 picture, how many of the model's triangles facing the camera land
// on it between the near and the far clip plane. No GL: the cameras and the projection are the
// game's (left-handed look-at, 60 degree vertical field of view, clip 10 to
// 20000), the model stands at (-distance, 0, 2000) as the game places it.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/assets/formats/mqo.h"

namespace backdropview {

enum View { kChase = 0, kFirstPerson = 1, kSide = 2 };

struct Camera {
    double eye[3];
    double target[3];
};

// The camera of a play frame: the player's head at x 300, `height` below the
// band's top line; the chase camera lags `lag` units behind (0 to about 200).
inline Camera cameraFor(View view, double height, double lag) {
    const double p = 300.0, y = -height;
    switch (view) {
        case kFirstPerson: return {{p - 50.0, y, 0.0}, {p, y, 0.0}};
        case kSide: return {{p, y, -500.0}, {p, y, 0.0}};
        default: return {{p - lag, -300.0, -300.0}, {p, y, 0.0}};
    }
}

struct Coverage {
    double filled = 0;     // share of the pixels with at least one triangle
    double layers = 0;     // triangles per pixel, on average over the picture
    int maxLayers = 0;
};

// Rasterises the model as seen from `camera` with the model at
// (-distance, 0, 2000), on a grid of `width` x `width / 2` pixel centres.
inline Coverage coverage(const MqoModel& model, const Camera& camera, double distance, int width) {
    const int height = width / 2;
    // View basis, left-handed, +y up (as the renderer builds it).
    double z[3] = {camera.target[0] - camera.eye[0], camera.target[1] - camera.eye[1],
                   camera.target[2] - camera.eye[2]};
    const double zl = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    for (double& v : z) v /= zl;
    double x[3] = {z[2], 0.0, -z[0]};
    const double xl = std::sqrt(x[0] * x[0] + x[2] * x[2]);
    for (double& v : x) v /= xl;
    const double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    const double yScale = 1.0 / std::tan(3.14159265358979 / 6.0), xScale = yScale / 2.0;
    constexpr double kNear = 10.0, kFar = 20000.0;

    // Corners in view space: (right, up, depth).
    using V3 = std::array<double, 3>;
    auto toView = [&](const float* p) {
        const double w[3] = {p[0] - distance - camera.eye[0], p[1] - camera.eye[1], p[2] + 2000.0 - camera.eye[2]};
        return V3{w[0] * x[0] + w[1] * x[1] + w[2] * x[2], w[0] * y[0] + w[1] * y[1] + w[2] * y[2],
                  w[0] * z[0] + w[1] * z[1] + w[2] * z[2]};
    };
    // Keeps the part of a polygon on the inner side of depth = limit.
    auto clip = [](const std::vector<V3>& in, double limit, bool keepAbove) {
        std::vector<V3> out;
        for (std::size_t i = 0; i < in.size(); ++i) {
            const V3& a = in[i];
            const V3& b = in[(i + 1) % in.size()];
            const bool aIn = keepAbove ? a[2] >= limit : a[2] <= limit;
            const bool bIn = keepAbove ? b[2] >= limit : b[2] <= limit;
            if (aIn) out.push_back(a);
            if (aIn != bIn) {
                const double t = (limit - a[2]) / (b[2] - a[2]);
                out.push_back({a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, limit});
            }
        }
        return out;
    };

    std::vector<int> count(static_cast<std::size_t>(width * height), 0);
    for (std::size_t i = 0; i + 2 < model.vertices.size(); i += 3) {
        // A face turned away from the camera is culled, as the renderer does
        // with a model whose faces all turn one way.
        const float* p0 = model.vertices[i].position;
        const double toEye[3] = {camera.eye[0] - (p0[0] - distance), camera.eye[1] - p0[1],
                                 camera.eye[2] - (p0[2] + 2000.0)};
        double facing = 0;
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c) facing += model.vertices[i + k].normal[c] * toEye[c];
        if (facing <= 0) continue;
        std::vector<V3> poly{toView(model.vertices[i].position), toView(model.vertices[i + 1].position),
                             toView(model.vertices[i + 2].position)};
        poly = clip(poly, kNear, true);
        if (poly.size() < 3) continue;
        poly = clip(poly, kFar, false);
        if (poly.size() < 3) continue;
        // To grid coordinates: pixel centres at integer + 0.5, y downwards.
        std::vector<std::array<double, 2>> s;
        for (const V3& v : poly)
            s.push_back({(v[0] / v[2] * xScale + 1.0) * 0.5 * width, (1.0 - v[1] / v[2] * yScale) * 0.5 * height});
        double minX = s[0][0], maxX = minX, minY = s[0][1], maxY = minY;
        for (const auto& p : s) {
            minX = std::min(minX, p[0]);
            maxX = std::max(maxX, p[0]);
            minY = std::min(minY, p[1]);
            maxY = std::max(maxY, p[1]);
        }
        const int x0 = std::max(0, static_cast<int>(std::ceil(minX - 0.5)));
        const int x1 = std::min(width - 1, static_cast<int>(std::floor(maxX - 0.5)));
        const int y0 = std::max(0, static_cast<int>(std::ceil(minY - 0.5)));
        const int y1 = std::min(height - 1, static_cast<int>(std::floor(maxY - 0.5)));
        if (x0 > x1 || y0 > y1) continue;
        // The clipped polygon is convex: a centre is inside when it is on the
        // same side of every edge (either winding).
        for (int py = y0; py <= y1; ++py)
            for (int px = x0; px <= x1; ++px) {
                const double cx = px + 0.5, cy = py + 0.5;
                int positive = 0, negative = 0;
                for (std::size_t k = 0; k < s.size(); ++k) {
                    const auto& a = s[k];
                    const auto& b = s[(k + 1) % s.size()];
                    const double e = (b[0] - a[0]) * (cy - a[1]) - (b[1] - a[1]) * (cx - a[0]);
                    positive += e > 0;
                    negative += e < 0;
                }
                if (positive == 0 || negative == 0) ++count[static_cast<std::size_t>(py * width + px)];
            }
    }
    Coverage c;
    long filled = 0, total = 0;
    for (int n : count) {
        filled += n > 0;
        total += n;
        c.maxLayers = std::max(c.maxLayers, n);
    }
    c.filled = static_cast<double>(filled) / static_cast<double>(count.size());
    c.layers = static_cast<double>(total) / static_cast<double>(count.size());
    return c;
}

}  // namespace backdropview
