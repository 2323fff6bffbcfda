// The kit's 3D drawing: depth, camera, models and polygons.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/gl/renderer_internal.h"

namespace kit {

using glkit::g;

// Drawings held back must still be drawn under the old setting, so a real change flushes them
// first. Any nonzero value means on, so going from 1 to 2 flushes nothing.
int setDepthTest(int enabled) {
    if (!g.ready) return -1;
    if ((enabled != 0) != g.depthTest) glkit::flushAll();
    g.depthTest = enabled != 0;
    return 0;
}

int setDepthWrite(int enabled) {
    if (!g.ready) return -1;
    if ((enabled != 0) != g.depthWrite) glkit::flushAll();
    g.depthWrite = enabled != 0;
    return 0;
}

int setCameraClip(float nearClip, float farClip) {
    // The comparisons are written negated so that NaN is refused too, as a comparison with NaN is
    // false.
    if (!g.ready || !(nearClip > 0.0f) || !(farClip > nearClip)) return -1;
    // What is held back belongs to the old camera and is drawn before the clip range moves;
    // updateCamera then works from the new values.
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
    // An unchanged camera returns early and so keeps the batches whole. The comparison is by bits:
    // 0.0 against -0.0 counts as a change and merely costs a flush.
    if (std::memcmp(eye, g.eye, sizeof eye) == 0 && std::memcmp(at, g.target, sizeof at) == 0) return 0;
    glkit::flushAll();
    std::memcpy(g.eye, eye, sizeof eye);
    std::memcpy(g.target, at, sizeof at);
    glkit::updateCamera();
    return 0;
}

// No flush is needed here, because drawModel copies the position and rotation into the instance.
// One model can be moved and drawn several times in a row.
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
    // Row by row; the columns are where the x, y and z axes end up. With angles.z a quarter turn
    // and the others 0, the first column is (0, 1, 0), so x turns onto y.
    const double r[9] = {
        cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx,
        sz * cy, sz * sy * sx + cz * cx, sz * sy * cx - cz * sx,
        -sy,     cy * sx,                cy * cx,
    };
    for (int i = 0; i < 9; ++i) m->rotation[i] = static_cast<float>(r[i]);
    return 0;
}

int drawModel(int model) {
    glkit::GpuModel* m = glkit::modelOf(model);
    if (!m) return -1;
    if (m->chunks.empty()) return 0;
    const float* r = m->rotation;
    // The bounding sphere's centre in the world: rotated, then moved. There is no scaling, so the
    // radius holds as it is.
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
    // The index below must stay under kMaxInstances, so a full array is drawn first.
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
        // The sphere's width in pixels is 2 * radius * focal / distance; multiplying by the
        // distance avoids the division. With radius 1, focal 1000 and distance 100 it is 20
        // pixels. An eye exactly at the centre keeps the full model.
        inst.distant = distance > 0.0f && 2.0f * m->radius * focal < glkit::kStandInPixels * distance;
    }
    // Three rows of four: the rotation row, then that axis's translation.
    for (int row = 0; row < 3; ++row) {
        inst.rows[row * 4 + 0] = r[row * 3 + 0];
        inst.rows[row * 4 + 1] = r[row * 3 + 1];
        inst.rows[row * 4 + 2] = r[row * 3 + 2];
        inst.rows[row * 4 + 3] = m->position[row];
    }
    // The first pending instance puts the model on the list, so further draws before the count
    // returns to zero do not list it twice.
    if (m->pending++ == 0) g.pendingModels.push_back(inst.model);
    if (inst.distant) ++m->pendingFar;
    return 0;
}

int drawPolygons3D(const RibbonVertex* vertices, int triangleCount, int texture, int transparent) {
    // The upper limit keeps triangleCount * 3 well inside an int.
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
        // Rounded down to a multiple of three, so that no triangle is split between two chunks.
        const int chunk = std::min(remaining, glkit::kMax3DVertices - glkit::kMax3DVertices % 3);
        glkit::beginPrims(glkit::PrimKind::Space, tex, transparent != 0 || tex == 0, chunk);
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
            // Bytes 11 22 33 44 read as 0x44332211 on a little-endian machine, become 0x44112233,
            // and are stored as 33 22 11 44.
            if constexpr (std::endian::native == std::endian::little)
                c = (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16);
            else
                c = (c & 0x00FF00FFu) | ((c >> 16) & 0xFF00u) | ((c & 0xFF00u) << 16);
            std::memcpy(&o.r, &c, 4);
            opaque &= v.diffuse.a == 255;
        }
        // One vertex with alpha below 255 marks the whole batch as not opaque. The flag is never
        // raised again here, since earlier chunks may share the batch.
        if (!opaque) g.primOpaque = false;
        g.spaceCount += chunk;
        vertices += chunk;
        remaining -= chunk;
    }
    return 0;
}

// The record's fields run blue, green, red, alpha, the reverse of the colour arguments. The casts
// keep the low eight bits, so 256 becomes 0.
ColourRecord colourRecord(int r, int g, int b, int a) {
    return ColourRecord{static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g),
                        static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(a)};
}

}  // namespace kit
