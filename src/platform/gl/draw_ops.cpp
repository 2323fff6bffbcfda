// The kit's drawing operations over the shared renderer.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/asset_folder.h"
#include "platform/asset_prefetch.h"
#include "platform/formats/bmp.h"
#include "platform/formats/image_decode.h"
#include "platform/formats/model_arrange.h"
#include "platform/gl/renderer_internal.h"

namespace kit {

using glkit::g;

// The back buffer is the one target accepted, so the call's real effect is to finish what is held
// back and reset the camera.
int setDrawTarget(int screen) {
    if (!g.ready || screen != kBackBuffer) return -1;
    // The flush comes first because the drawings held back were placed for the camera that is
    // about to be reset.
    glkit::flushAll();
    glkit::resetCamera();
    return 0;
}

int clearDrawScreen() {
    if (!g.ready) return -1;
    // Whatever is still held back would be cleared away anyway.
    glkit::discardPending();
    glkit::doLaterWork();
    // glClear obeys the depth mask: with depth writes off, the old depths would survive the clear
    // and hide parts of the next picture.
    glkit::setDepthMask(true);   // black and the farthest depth, set at the start
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return 0;
}

// A model already prefetched is taken from there; otherwise it is read from the asset folder now.
// The result is a handle, or -1 on failure.
int loadModel(const char* path) {
    if (!g.ready || !path) return -1;
    ArrangedModel arranged;
    if (!prefetch::takeModel(path, arranged) && !loadArrangedModel(assetPath(path).c_str(), arranged)) return -1;
    try {
        glkit::GpuModel model;
        // An upload that fails may have got part of the way, so the model still goes through
        // releaseModel.
        if (!glkit::uploadModel(arranged, model)) {
            glkit::releaseModel(model);
            return -1;
        }
        g.models.push_back(std::move(model));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // A handle is the base plus the position in g.models, so the third model loaded gets base + 2.
    // Entries must therefore keep their places for as long as handles are in use.
    return glkit::kModelHandleBase + static_cast<int>(g.models.size()) - 1;
}

// The second argument is ignored. As with models, a prefetched image is preferred to reading the
// file.
int loadImage(const char* path, int) {
    if (!g.ready || !path) return -1;
    RgbaImage image;
    if (!prefetch::takeImage(path, image) && !loadImageFile(assetPath(path).c_str(), image)) return -1;
    // The texture upload reads four bytes a pixel, so a buffer shorter than the stated size is
    // refused; 100 by 50 needs 20000 bytes. The cast comes first so that the product is worked out
    // in size_t and not in int.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<std::size_t>(image.width) * image.height * 4)
        return -1;
    glkit::flushPrims();
    const GLuint texture = glkit::makeTexture(image.width, image.height, image.pixels.data(), GL_LINEAR);
    if (!texture) return -1;
    // The image is recorded once its texture exists, so a failed load uses up no handle.
    g.images.push_back(glkit::GpuImage{texture, image.width, image.height});
    return glkit::kImageHandleBase + static_cast<int>(g.images.size()) - 1;
}

// Red ends up in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. Masking wraps values out of
// range: -1 counts as 255.
Colour colourValue(int r, int g, int b) {
    return (static_cast<Colour>(r & 0xFF) << 16) | (static_cast<Colour>(g & 0xFF) << 8) |
           static_cast<Colour>(b & 0xFF);
}

// Every picture of a real backend is shown.
int drawingSeen() { return 1; }

// An unknown mode leaves the current state alone. A valid one is stored even before the renderer
// is ready, when there is nothing to flush.
int setBlendMode(int mode, int param) {
    if (mode != kBlendNone && mode != kBlendAlpha && mode != kBlendAdd) return -1;
    // A flush is needed just when the state really changes, so setting the same mode and parameter
    // before each sprite does not break up the batch.
    if (g.ready && (mode != g.blendMode || std::clamp(param, 0, 255) != glkit::clampedParam()))
        glkit::flushPrims();
    g.blendMode = mode;
    g.blendParam = param;
    return 0;
}

// Covers the pixels from the smaller corner up to but not including the larger one. A box with no
// width or height succeeds and draws nothing.
int drawBox(int x1, int y1, int x2, int y2, Colour colour, int filled) {
    if (!g.ready) return -1;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (x1 == x2 || y1 == y2 || glkit::drawsNothing()) return 0;
    // The 24 vertices are four border rectangles of two triangles each; a filled box needs fewer.
    glkit::beginPrims(glkit::PrimKind::Flat, 0, true, 24);
    const float l = static_cast<float>(x1), t = static_cast<float>(y1), r = static_cast<float>(x2),
                b = static_cast<float>(y2);
    if (filled) {
        glkit::pushRect(l, t, r, b, colour);
    } else {
        // The one-pixel border of the same pixels, corners drawn once.
        glkit::pushRect(l, t, r, t + 1, colour);
        if (b - t > 1) glkit::pushRect(l, b - 1, r, b, colour);
        // The sides fill just the rows between the top and bottom ones. A 10 by 5 box has sides
        // three pixels tall, and one two pixels high has none.
        if (b - t > 2) {
            glkit::pushRect(l, t + 1, l + 1, b - 1, colour);
            // In a box one pixel wide the left side is also the right one, and drawing it twice
            // would blend it twice.
            if (r - l > 1) glkit::pushRect(r - 1, t + 1, r, b - 1, colour);
        }
    }
    return 0;
}

// The four points may form any quadrilateral; they take the image's corners clockwise from its top
// left.
int drawImageQuad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int image,
                  int transparent) {
    glkit::GpuImage* img = glkit::imageOf(image);
    if (!img) return -1;
    // The handle is checked before this, so a bad image gives -1 even when the blend state would
    // draw nothing.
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

// Draws the image about its middle, scaled by the same factor both ways and turned by an angle in
// radians. The sums stay in double until the final corners.
int drawImageRotated(int centreX, int centreY, double scale, double angle, int image,
                     int transparent, int mirror) {
    glkit::GpuImage* img = glkit::imageOf(image);
    if (!img) return -1;
    if (glkit::drawsNothing()) return 0;
    const double hw = img->width * scale * 0.5, hh = img->height * scale * 0.5;
    const double c = std::cos(angle), s = std::sin(angle);
    // Half sizes to each side of the centre, clockwise from the top left, in step with u and v
    // below. A 64 by 32 image at scale 2 gives corners at 64 and 32 pixels from the centre.
    const double cx[4] = {-hw, hw, hw, -hw};
    const double cy[4] = {-hh, -hh, hh, hh};
    float x[4], y[4];
    for (int i = 0; i < 4; ++i) {
        // Positive angles turn clockwise on the screen (y points down).
        x[i] = static_cast<float>(centreX + cx[i] * c - cy[i] * s);
        y[i] = static_cast<float>(centreY + cx[i] * s + cy[i] * c);
    }
    // With mirror set, the left corners sample the image's right edge and the right corners its
    // left.
    const float u[4] = {mirror ? 1.0f : 0.0f, mirror ? 0.0f : 1.0f, mirror ? 0.0f : 1.0f,
                        mirror ? 1.0f : 0.0f};
    const float v[4] = {0, 0, 1, 1};
    glkit::beginPrims(glkit::PrimKind::Flat, img->texture, transparent != 0, 6,
                       glkit::exactQuad(*img, x, y, u));
    glkit::pushQuad(x, y, u, v, 255, 255, 255, 255);
    return 0;
}

int setDepthTest(int enabled) {
    if (!g.ready) return -1;
    // Both sides are compared as booleans, so a repeated request costs no flush. On a change, the
    // drawings held back go out under the setting they were made with.
    if ((enabled != 0) != g.depthTest) glkit::flushAll();
    g.depthTest = enabled != 0;
    return 0;
}

int setDepthWrite(int enabled) {
    if (!g.ready) return -1;
    // Depth writes also decide whether drawPolygons3D may skip an invisible draw, because such a
    // draw can still leave depths behind.
    if ((enabled != 0) != g.depthWrite) glkit::flushAll();
    g.depthWrite = enabled != 0;
    return 0;
}

int setCameraClip(float nearClip, float farClip) {
    // Near must be above zero and far beyond near. Writing the tests negated also turns NaN away,
    // and a refused call leaves the camera as it was.
    if (!g.ready || !(nearClip > 0.0f) || !(farClip > nearClip)) return -1;
    glkit::flushAll();
    g.nearClip = nearClip;
    g.farClip = farClip;
    glkit::updateCamera();
    return 0;
}

int setCameraPositionAndTarget(Vec3 position, Vec3 target) {
    if (!g.ready) return -1;
    const float eye[3] = {position.x, position.y, position.z};
    const float at[3] = {target.x, target.y, target.z};
    // Setting the same camera again is free. Any difference in the bits goes through the flush and
    // update below.
    if (std::memcmp(eye, g.eye, sizeof eye) == 0 && std::memcmp(at, g.target, sizeof at) == 0) return 0;
    glkit::flushAll();
    std::memcpy(g.eye, eye, sizeof eye);
    std::memcpy(g.target, at, sizeof at);
    glkit::updateCamera();
    return 0;
}

// Takes effect at the next drawModel. Instances already queued hold their own copy of the old
// position.
int setModelPosition(int model, Vec3 position) {
    glkit::GpuModel* m = glkit::modelOf(model);
    if (!m) return -1;
    m->position[0] = position.x;
    m->position[1] = position.y;
    m->position[2] = position.z;
    return 0;
}

int setModelRotation(int model, Vec3 angles) {
    glkit::GpuModel* m = glkit::modelOf(model);
    if (!m) return -1;
    // Turned about x first, then y, then z: R = Rz * Ry * Rx.
    const double cx = std::cos(angles.x), sx = std::sin(angles.x);
    const double cy = std::cos(angles.y), sy = std::sin(angles.y);
    const double cz = std::cos(angles.z), sz = std::sin(angles.z);
    // Row-major, and applied to column vectors. A quarter turn about x alone has rows (1, 0, 0),
    // (0, 0, -1), (0, 1, 0), which takes y onto z.
    const double r[9] = {
        cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx,
        sz * cy, sz * sy * sx + cz * cx, sz * sy * cx - cz * sx,
        -sy,     cy * sx,                cy * cx,
    };
    for (int i = 0; i < 9; ++i) m->rotation[i] = static_cast<float>(r[i]);
    return 0;
}

// Queues one instance rather than drawing at once. A model with no chunks, or one out of view,
// returns 0 like a drawn one; -1 is kept for a bad handle.
int drawModel(int model) {
    glkit::GpuModel* m = glkit::modelOf(model);
    if (!m) return -1;
    if (m->chunks.empty()) return 0;
    const float* r = m->rotation;
    // The stored centre is in the model's own space, so it goes through the same rotation and
    // translation as the vertices before the visibility test.
    const float centre[3] = {
        r[0] * m->centre[0] + r[1] * m->centre[1] + r[2] * m->centre[2] + m->position[0],
        r[3] * m->centre[0] + r[4] * m->centre[1] + r[5] * m->centre[2] + m->position[1],
        r[6] * m->centre[0] + r[7] * m->centre[1] + r[8] * m->centre[2] + m->position[2],
    };
    if (!glkit::sphereVisible(centre, m->radius)) return 0;
    // Models are held back to be drawn together; 2D primitives held back
    // before this one may stay so where it cannot touch their pixels.
    if (g.primKind != glkit::PrimKind::None &&
        (g.primKind != glkit::PrimKind::Flat || glkit::sphereMeetsFlat(centre, m->radius)))
        glkit::flushPrims();
    // Checked before the slot is taken, since the increment below assumes that there is a free
    // one.
    if (g.instanceCount == glkit::kMaxInstances) glkit::flushModels();
    glkit::Instance& inst = g.instances[static_cast<std::size_t>(g.instanceCount++)];
    inst.model = model - glkit::kModelHandleBase;
    inst.distant = false;
    if (m->standIn.count > 0) {
        // The bounding sphere's size on the screen (the camera's focal length
        // in pixels is the projection's y scale times half the picture height).
        const float dx = centre[0] - g.eye[0], dy = centre[1] - g.eye[1], dz = centre[2] - g.eye[2];
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        const float focal = g.projYScale * glkit::kScreenHeight * 0.5f;
        // Compares the sphere's projected diameter with kStandInPixels without dividing by the
        // distance. With radius 2, focal 500 and distance 400 the diameter is 5 pixels. At
        // distance zero the full model is kept.
        inst.distant = distance > 0.0f && 2.0f * m->radius * focal < glkit::kStandInPixels * distance;
    }
    for (int row = 0; row < 3; ++row) {
        inst.rows[row * 4 + 0] = r[row * 3 + 0];
        inst.rows[row * 4 + 1] = r[row * 3 + 1];
        inst.rows[row * 4 + 2] = r[row * 3 + 2];
        inst.rows[row * 4 + 3] = m->position[row];
    }
    // The pending count doubles as the sign that the model is already on the list: going from 0 to
    // 1 adds it, and later draws just count up.
    if (m->pending++ == 0) g.pendingModels.push_back(inst.model);
    if (inst.distant) ++m->pendingFar;
    return 0;
}

// A texture of -1 means untextured. Any other value must be a valid image handle, or nothing is
// drawn.
int drawPolygons3D(const RibbonVertex* vertices, int triangleCount, int texture, int transparent) {
    if (!g.ready || !vertices || triangleCount <= 0 || triangleCount > (1 << 24)) return -1;
    GLuint tex = 0;
    if (texture != -1) {
        glkit::GpuImage* img = glkit::imageOf(texture);
        if (!img) return -1;
        tex = img->texture;
    }
    // With depth writes off, an invisible draw changes nothing at all.
    if (glkit::drawsNothing() && !g.depthWrite) return 0;
    int remaining = triangleCount * 3;
    while (remaining > 0) {
        // Large lists go out in pieces that fit the vertex buffer, cut between triangles; a limit
        // of 1000 would give pieces of 999.
        const int chunk = std::min(remaining, glkit::kMax3DVertices - glkit::kMax3DVertices % 3);
        // Without a texture the draw is always passed as transparent, whatever the caller asked
        // for.
        glkit::beginPrims(glkit::PrimKind::Space, tex, transparent != 0 || tex == 0, chunk);
        // Worked out again for each chunk, because g.spaceCount has moved on since the last one.
        glkit::SpaceVertex* out = &g.space[static_cast<std::size_t>(g.spaceCount)];
        bool opaque = true;
        for (int i = 0; i < chunk; ++i) {
            const RibbonVertex& v = vertices[i];
            glkit::SpaceVertex& o = out[i];
            o.x = v.position.x;
            o.y = v.position.y;
            o.z = v.position.z;
            o.u = v.u;
            o.v = v.v;
            // Blue, green, red, alpha in memory to red, green, blue, alpha:
            // the first and third bytes change places.
            std::uint32_t c;
            std::memcpy(&c, &v.diffuse, 4);
            // The alpha and green bytes stay put while red and blue swap. The masks differ because
            // the same memory order lands in different bits of the integer on the two kinds of
            // machine.
            if constexpr (std::endian::native == std::endian::little)
                c = (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16);
            else
                c = (c & 0x00FF00FFu) | ((c >> 16) & 0xFF00u) | ((c & 0xFF00u) << 16);
            std::memcpy(&o.r, &c, 4);
            opaque &= v.diffuse.a == 255;
        }
        // Opacity can only be lost here: a solid chunk must not undo what a see-through one
        // recorded.
        if (!opaque) g.primOpaque = false;
        g.spaceCount += chunk;
        vertices += chunk;
        remaining -= chunk;
    }
    return 0;
}

// Arguments come in red, green, blue, alpha order, but the record is filled blue first, which is
// the order drawPolygons3D converts from.
ColourRecord colourRecord(int r, int g, int b, int a) {
    return ColourRecord{static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g),
                        static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(a)};
}

// Writes a rectangle of the current picture as a BMP file, the one type accepted (saveType 0). An
// existing file name gives kNameTaken, and other failures give -1.
int SaveDrawScreen(int x1, int y1, int x2, int y2, const char* fileName, int saveType, int, int, int) {
    if (!g.ready || !fileName || saveType != 0) return -1;
    x1 = std::clamp(x1, 0, glkit::kScreenWidth);
    x2 = std::clamp(x2, 0, glkit::kScreenWidth);
    y1 = std::clamp(y1, 0, glkit::kScreenHeight);
    y2 = std::clamp(y2, 0, glkit::kScreenHeight);
    // Clamping squeezes a rectangle wholly off the screen to nothing, which is caught here before
    // any file is created.
    if (x2 <= x1 || y2 <= y1) return -1;
    NewBmpFile file(fileName);  // before the read-back, which a taken name would waste
    if (!file.created()) return file.nameTaken() ? kNameTaken : -1;
    // Drawings still held back have not reached the framebuffer yet and would be absent from the
    // saved picture.
    glkit::flushAll();
    const int w = x2 - x1, h = y2 - y1;
    // Most sessions take no picture: the screen-sized buffer is made on the first.
    g.readback.resize(static_cast<std::size_t>(glkit::kScreenWidth) * glkit::kScreenHeight * 4);
    // Rows are packed without padding, which the w * 4 stride below relies on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.offscreen ? g.pictureFbo : 0);
    glReadBuffer(g.offscreen ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    // GL rows run bottom-up; the file writer takes the top row first.
    glReadPixels(x1, glkit::kScreenHeight - y2, w, h, GL_RGBA, GL_UNSIGNED_BYTE, g.readback.data());
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    std::uint8_t* px = g.readback.data();
    // Swaps rows from the outside in. With five rows, 0 and 4 then 1 and 3 change places, and the
    // middle one stays.
    for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(px + top * rowBytes, px + (top + 1) * rowBytes, px + bottom * rowBytes);
    if (!file.write(px, w, h)) return -1;
    ++g.picturesSaved;
    return 0;
}

}  // namespace kit
