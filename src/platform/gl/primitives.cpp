// Primitives (boxes, images, text, 3D polygons) collected into one vertex
// stream while texture, kind and blend state stay the same; the camera, blend
// and depth state they are drawn with.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gl/renderer_internal.h"

namespace glkit {

// ---------------------------------------------------------------- blend and depth

int clampedParam() { return std::clamp(g.blendParam, 0, 255); }

bool drawsNothing() { return g.blendMode != kit::kBlendNone && clampedParam() == 0; }

namespace {

// The source's own alpha (texture and vertex colour) always weighs in, so
// anti-aliased text and transparent images look right without a blend mode;
// the mode's parameter scales it further.
void applyBlend(GLint alphaScaleUniform, float& lastScale) {
    const float scale = g.blendMode == kit::kBlendNone ? 1.0f : static_cast<float>(clampedParam()) / 255.0f;
    setUniform(alphaScaleUniform, scale, lastScale);
    // Opaque pixels without a blend mode simply replace what is there.
    if (g.blendMode == kit::kBlendNone && g.primOpaque) {
        setCapability(GL_BLEND, g.state.blend, false);
        return;
    }
    setCapability(GL_BLEND, g.state.blend, true);
    const int add = g.blendMode == kit::kBlendAdd;
    if (g.state.blendAdd == add) return;
    g.state.blendAdd = add;
    if (add)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
}

}  // namespace

void applyDepth3D() {
    setCapability(GL_DEPTH_TEST, g.state.depthTest, g.depthTest);
    setDepthMask(g.depthWrite);
}

// ---------------------------------------------------------------- flushing

void flushPrims() {
    if (g.primKind == PrimKind::None) return;
    flushModels();
    const bool flat = g.primKind == PrimKind::Flat;
    const int count = flat ? g.flatCount : g.spaceCount;
    if (count > 0) {
        const bool textured = g.primTexture != 0;
        useProgram(textured ? g.primProgram : g.plainProgram);
        const GLint matrixUniform = textured ? g.uPrimMatrix : g.uPlainMatrix;
        std::uint32_t& heldMatrix = textured ? g.state.primMatrix : g.state.plainMatrix;
        applyBlend(textured ? g.uPrimAlphaScale : g.uPlainAlphaScale,
                   textured ? g.state.primAlphaScale : g.state.plainAlphaScale);
        setCulling(false);
        if (textured) {
            bindTexture(g.primTexture);
            setUniform(g.uPrimTextureAlpha, g.primCoverage ? 2.0f : g.primTextureAlpha ? 1.0f : 0.0f,
                       g.state.primTextureAlpha);
            // Bilinear filtering of texel centres gives the texels themselves;
            // nearest sampling gets there far cheaper on a software rasteriser.
            bindSampler(g.primExact ? g.nearestSampler : 0);
        }
        GLint first = 0;
        if (flat) {
            setCapability(GL_DEPTH_TEST, g.state.depthTest, false);
            setDepthMask(false);
            if (heldMatrix != 0) glUniformMatrix4fv(matrixUniform, 1, GL_FALSE, g.screenMatrix.m);
            heldMatrix = 0;
            bindVertexArray(g.flatVao);
            first = writeStream(g.flatStream, g.flat.get(), static_cast<GLsizeiptr>(count) * sizeof(Vertex2D),
                                sizeof(Vertex2D));
        } else {
            applyDepth3D();
            if (heldMatrix != g.cameraStamp) glUniformMatrix4fv(matrixUniform, 1, GL_FALSE, g.viewProj.m);
            heldMatrix = g.cameraStamp;
            bindVertexArray(g.spaceVao);
            first = writeStream(g.spaceStream, g.space.get(), static_cast<GLsizeiptr>(count) * sizeof(SpaceVertex),
                                sizeof(SpaceVertex));
        }
        glDrawArrays(GL_TRIANGLES, first, count);
    }
    g.flatCount = 0;
    g.spaceCount = 0;
    g.primKind = PrimKind::None;
}

// Points the instance attributes of the bound model VAO at instance `first`.
void flushAll() {
    flushModels();
    flushPrims();
}

void discardPending() {
    for (int m : g.pendingModels) g.models[m].pending = g.models[m].pendingFar = 0;
    g.pendingModels.clear();
    g.instanceCount = 0;
    g.flatCount = 0;
    g.spaceCount = 0;
    g.primKind = PrimKind::None;
}

void beginPrims(PrimKind kind, GLuint texture, bool textureAlpha, int vertices, bool exact) {
    if (g.primKind != kind || g.primTexture != texture || g.primTextureAlpha != textureAlpha ||
        g.primExact != exact)
        flushPrims();
    const int capacity = kind == PrimKind::Flat ? kMax2DVertices : kMax3DVertices;
    const int used = kind == PrimKind::Flat ? g.flatCount : g.spaceCount;
    if (used + vertices > capacity) flushPrims();
    // 2D primitives are drawn after the models held back, as called; 3D ones
    // are depth-tested and blended with what the models leave, so those go first.
    if (kind == PrimKind::Space) flushModels();
    if (g.primKind == PrimKind::None) {
        g.primOpaque = texture == 0 || !textureAlpha;
        g.primCoverage = false;
        g.flatArea[0] = g.flatArea[1] = 1e30f;
        g.flatArea[2] = g.flatArea[3] = -1e30f;
        g.flatPlanesReady = false;
    }
    g.primKind = kind;
    g.primTexture = texture;
    g.primTextureAlpha = textureAlpha;
    g.primExact = exact;
}

void pushFlat(const Vertex2D* vertices, int count) {
    for (int i = 0; i < count && g.primOpaque; ++i) g.primOpaque = vertices[i].a == 255;
    float* area = g.flatArea;
    const float before[4] = {area[0], area[1], area[2], area[3]};
    for (int i = 0; i < count; ++i) {
        area[0] = std::min(area[0], vertices[i].x);
        area[1] = std::min(area[1], vertices[i].y);
        area[2] = std::max(area[2], vertices[i].x);
        area[3] = std::max(area[3], vertices[i].y);
    }
    if (std::memcmp(before, area, sizeof before) != 0) g.flatPlanesReady = false;
    std::memcpy(&g.flat[static_cast<std::size_t>(g.flatCount)], vertices, sizeof(Vertex2D) * count);
    g.flatCount += count;
}

// Two triangles TL, TR, BR and TL, BR, BL.
void pushQuad(const float x[4], const float y[4], const float u[4], const float v[4],
              std::uint8_t r, std::uint8_t gr, std::uint8_t b, std::uint8_t a) {
    static const int kOrder[6] = {0, 1, 2, 0, 2, 3};
    Vertex2D quad[6];
    for (int i = 0; i < 6; ++i) {
        const int k = kOrder[i];
        quad[i] = Vertex2D{x[k], y[k], u[k], v[k], r, gr, b, a};
    }
    pushFlat(quad, 6);
}

void pushRect(float x1, float y1, float x2, float y2, Colour colour) {
    const float x[4] = {x1, x2, x2, x1};
    const float y[4] = {y1, y1, y2, y2};
    const float zero[4] = {0, 0, 0, 0};
    pushQuad(x, y, zero, zero, static_cast<std::uint8_t>(colour >> 16),
             static_cast<std::uint8_t>(colour >> 8), static_cast<std::uint8_t>(colour), 255);
}

// True when the quad TL, TR, BR, BL covers the image's own size in whole
// pixels, unturned and unmirrored, so every pixel centre meets a texel centre.
bool exactQuad(const GpuImage& image, const float x[4], const float y[4], const float u[4]) {
    const bool upright = x[0] == x[3] && x[1] == x[2] && y[0] == y[1] && y[2] == y[3];
    return upright && u[0] == 0.0f && u[1] == 1.0f && x[1] - x[0] == static_cast<float>(image.width) &&
           y[3] - y[0] == static_cast<float>(image.height) && x[0] == std::floor(x[0]) &&
           y[0] == std::floor(y[0]);
}

void drawTriangles2D(unsigned texture, const Vertex2D* vertices, int vertexCount) {
    if (!g.ready || !vertices || vertexCount < 3 || drawsNothing()) return;
    vertexCount -= vertexCount % 3;
    // Text wholly off the screen is not worth a draw.
    float minX = vertices[0].x, maxX = minX, minY = vertices[0].y, maxY = minY;
    for (int i = 1; i < vertexCount; ++i) {
        minX = std::min(minX, vertices[i].x);
        maxX = std::max(maxX, vertices[i].x);
        minY = std::min(minY, vertices[i].y);
        maxY = std::max(maxY, vertices[i].y);
    }
    if (maxX <= 0 || maxY <= 0 || minX >= kScreenWidth || minY >= kScreenHeight) return;
    while (vertexCount > 0) {
        const int chunk = std::min(vertexCount, kMax2DVertices - kMax2DVertices % 3);
        beginPrims(PrimKind::Flat, texture, true, chunk);
        g.primCoverage = true;   // text comes from the glyph atlas only
        pushFlat(vertices, chunk);
        vertices += chunk;
        vertexCount -= chunk;
    }
}

}  // namespace glkit
