// The kit's 2D drawing: colours, blend modes, boxes and images.
#include <algorithm>
#include <cmath>

#include "platform/gl/renderer_internal.h"

namespace kit {

using glkit::g;

// Packs the low eight bits of each argument as 0xRRGGBB, so (255, 128, 0) gives 0xFF8000. Values
// out of range wrap rather than saturate: 256 counts as 0.
Colour colourValue(int r, int g, int b) {
    return (static_cast<Colour>(r & 0xFF) << 16) | (static_cast<Colour>(g & 0xFF) << 8) |
           static_cast<Colour>(b & 0xFF);
}

// Every picture of a real backend is shown.
int drawingSeen() { return 1; }

int setBlendMode(int mode, int param) {
    if (mode != kBlendNone && mode != kBlendAlpha && mode != kBlendAdd) return -1;
    // Primitives held back were asked for under the old blend state, so they are drawn before it
    // changes. The new parameter is clamped before the comparison, which makes 255 and 300 the
    // same request.
    if (g.ready && (mode != g.blendMode || std::clamp(param, 0, 255) != glkit::clampedParam()))
        glkit::flushPrims();
    g.blendMode = mode;
    g.blendParam = param;
    return 0;
}

// Corners may come in either order, and the right and bottom edges are exclusive: (0, 0) to (10,
// 5) covers 10 by 5 pixels.
int drawBox(int x1, int y1, int x2, int y2, Colour colour, int filled) {
    if (!g.ready) return -1;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (x1 == x2 || y1 == y2 || glkit::drawsNothing()) return 0;
    // Room for the worst case, a border of four rectangles at six vertices each.
    glkit::beginPrims(glkit::PrimKind::Flat, 0, true, 24);
    const float l = static_cast<float>(x1), t = static_cast<float>(y1), r = static_cast<float>(x2),
                b = static_cast<float>(y2);
    if (filled) {
        glkit::pushRect(l, t, r, b, colour);
    } else {
        // The one-pixel border of the same pixels, corners drawn once.
        glkit::pushRect(l, t, r, t + 1, colour);
        // A box one pixel high is its top row alone; a second row would blend over the same
        // pixels.
        if (b - t > 1) glkit::pushRect(l, b - 1, r, b, colour);
        if (b - t > 2) {
            glkit::pushRect(l, t + 1, l + 1, b - 1, colour);
            if (r - l > 1) glkit::pushRect(r - 1, t + 1, r, b - 1, colour);
        }
    }
    return 0;
}

// The corners run from the image's top left to its top right, bottom right and bottom left.
int drawImageQuad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int image,
                  int transparent) {
    glkit::GpuImage* img = glkit::imageOf(image);
    if (!img) return -1;
    if (glkit::drawsNothing()) return 0;
    const float x[4] = {static_cast<float>(x1), static_cast<float>(x2), static_cast<float>(x3),
                        static_cast<float>(x4)};
    const float y[4] = {static_cast<float>(y1), static_cast<float>(y2), static_cast<float>(y3),
                        static_cast<float>(y4)};
    const float u[4] = {0, 1, 1, 0};
    const float v[4] = {0, 0, 1, 1};
    glkit::beginPrims(glkit::PrimKind::Flat, img->texture, transparent != 0, 6,
                       glkit::exactQuad(*img, x, y, u));
    glkit::pushQuad(x, y, u, v, 255, 255, 255, 255);
    return 0;
}

// The angle is in radians. The corners are offsets from the centre, turned and then moved into
// place.
int drawImageRotated(int centreX, int centreY, double scale, double angle, int image,
                     int transparent, int mirror) {
    glkit::GpuImage* img = glkit::imageOf(image);
    if (!img) return -1;
    if (glkit::drawsNothing()) return 0;
    const double hw = img->width * scale * 0.5, hh = img->height * scale * 0.5;
    const double c = std::cos(angle), s = std::sin(angle);
    const double cx[4] = {-hw, hw, hw, -hw};
    const double cy[4] = {-hh, -hh, hh, hh};
    float x[4], y[4];
    for (int i = 0; i < 4; ++i) {
        // Positive angles turn clockwise on the screen (y points down).
        x[i] = static_cast<float>(centreX + cx[i] * c - cy[i] * s);
        y[i] = static_cast<float>(centreY + cx[i] * s + cy[i] * c);
    }
    // Mirroring swaps left and right in the texture, not in the corners, so the direction of
    // rotation stays the same.
    const float u[4] = {mirror ? 1.0f : 0.0f, mirror ? 0.0f : 1.0f, mirror ? 0.0f : 1.0f,
                        mirror ? 1.0f : 0.0f};
    const float v[4] = {0, 0, 1, 1};
    glkit::beginPrims(glkit::PrimKind::Flat, img->texture, transparent != 0, 6,
                       glkit::exactQuad(*img, x, y, u));
    glkit::pushQuad(x, y, u, v, 255, 255, 255, 255);
    return 0;
}

}  // namespace kit
