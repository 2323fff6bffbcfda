// The icon: a green light trail sweeping up across a dark tile. It is drawn
// on a 48-unit tile and sampled at any size, so the 48 px window icon and the
// desktop's larger icons show the same picture.
#include <cmath>
#include <string>
#include <vector>

#include "assetgen.h"

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979;

double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Signed distance to a rounded square of half size `half` and corner radius `rad`.
double roundedSquare(double x, double y, double half, double rad) {
    const double qx = std::fabs(x) - (half - rad), qy = std::fabs(y) - (half - rad);
    const double ox = qx > 0 ? qx : 0, oy = qy > 0 ? qy : 0;
    return std::sqrt(ox * ox + oy * oy) + std::fmin(std::fmax(qx, qy), 0.0) - rad;
}

}  // namespace

Image iconImage(int size) {
    // The tile's own size, in which the picture is laid out.
    const int N = kWindowIconSize;
    const double unitsPerPixel = static_cast<double>(N) / size;
    // The trail: an S-curve from the lower left to the upper right.
    std::vector<double> px, py;
    for (int i = 0; i <= 200; ++i) {
        const double t = i / 200.0;
        px.push_back(5.0 + 36.0 * t);
        py.push_back(33.0 - 20.0 * t + 6.0 * std::sin(t * 2.0 * kPi));
    }
    auto trailDistance = [&](double x, double y, double& along) {
        double best = 1e9;
        along = 0;
        for (std::size_t i = 0; i + 1 < px.size(); ++i) {
            const double ax = px[i], ay = py[i], bx = px[i + 1], by = py[i + 1];
            const double dx = bx - ax, dy = by - ay;
            double u = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy);
            u = clamp01(u);
            const double ex = ax + u * dx - x, ey = ay + u * dy - y;
            const double d = std::sqrt(ex * ex + ey * ey);
            if (d < best) {
                best = d;
                along = (i + u) / (px.size() - 1.0);
            }
        }
        return best;
    };

    Image img;
    img.width = size;
    img.height = size;
    img.rgba.resize(static_cast<std::size_t>(size) * size * 4);
    const double headX = px.back(), headY = py.back();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const double fx = (x + (sx + 0.5) / 4.0) * unitsPerPixel;
                    const double fy = (y + (sy + 0.5) / 4.0) * unitsPerPixel;
                    // Edges fade over one pixel at every size.
                    const double tile =
                        clamp01(0.5 - roundedSquare(fx - 24.0, fy - 24.0, 23.5, 8.0) / unitsPerPixel);
                    // Tile: near black with a faint blue lift towards the top.
                    double cr = 6, cg = 10 + 6 * (1 - fy / N), cb = 18 + 14 * (1 - fy / N);
                    double along;
                    const double d = trailDistance(fx, fy, along);
                    const double width = 1.2 + 2.3 * along;  // the trail widens towards the head
                    const double body = clamp01((width - d) / unitsPerPixel + 0.5);
                    const double glow = std::exp(-std::fmax(0.0, d - width) / 2.6) * (0.35 + 0.65 * along);
                    const double core = clamp01((width * 0.45 - d) / unitsPerPixel + 0.5) * along;
                    cr += 20 * glow;
                    cg += 150 * glow;
                    cb += 70 * glow;
                    cr = cr * (1 - body) + body * (40 + 180 * core);
                    cg = cg * (1 - body) + body * (225 + 30 * core);
                    cb = cb * (1 - body) + body * (105 + 120 * core);
                    // A bright head where the trail ends.
                    const double hd = std::hypot(fx - headX, fy - headY);
                    const double head = std::exp(-hd * hd / 6.0);
                    cr += 200 * head;
                    cg += 120 * head;
                    cb += 180 * head;
                    r += std::fmin(255.0, cr) * tile;
                    g += std::fmin(255.0, cg) * tile;
                    b += std::fmin(255.0, cb) * tile;
                    a += tile;
                }
            std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            if (a <= 0) {
                p[0] = p[1] = p[2] = p[3] = 0;
                continue;
            }
            p[0] = static_cast<std::uint8_t>(std::lround(r / a));
            p[1] = static_cast<std::uint8_t>(std::lround(g / a));
            p[2] = static_cast<std::uint8_t>(std::lround(b / a));
            p[3] = static_cast<std::uint8_t>(std::lround(a / 16.0 * 255.0));
        }
    return img;
}

Image maskableIconImage(int size) {
    const int inner = size * 7 / 10;
    const Image icon = iconImage(inner);
    Image img;
    img.width = size;
    img.height = size;
    img.rgba.resize(static_cast<std::size_t>(size) * size * 4);
    const int offset = (size - inner) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The tile's own dark blue where the mask may show beyond it.
            double r = 6, g = 13, b = 25;
            const int ix = x - offset, iy = y - offset;
            if (ix >= 0 && iy >= 0 && ix < inner && iy < inner) {
                const std::uint8_t* q = &icon.rgba[(static_cast<std::size_t>(iy) * inner + ix) * 4];
                const double a = q[3] / 255.0;
                r = r * (1 - a) + q[0] * a;
                g = g * (1 - a) + q[1] * a;
                b = b * (1 - a) + q[2] * a;
            }
            std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            p[0] = static_cast<std::uint8_t>(std::lround(r));
            p[1] = static_cast<std::uint8_t>(std::lround(g));
            p[2] = static_cast<std::uint8_t>(std::lround(b));
            p[3] = 255;
        }
    return img;
}

std::string iconInitialiser(const Image& icon) {
    std::string out;
    for (int y = 0; y < icon.height; ++y) {
        for (int x = 0; x < icon.width * 4; ++x) {
            out += std::to_string(icon.rgba[static_cast<std::size_t>(y) * icon.width * 4 + x]);
            out += ',';
        }
        out += '\n';
    }
    return out;
}

}  // namespace assetgen
