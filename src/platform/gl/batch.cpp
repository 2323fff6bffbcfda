// Primitives (boxes, images, text, 3D polygons) collected into one vertex
// stream while texture, kind and blend state stay the same; the camera, blend
// and depth state they are drawn with.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gl/renderer_internal.h"

namespace glkit {

// ---------------------------------------------------------------- state

void useProgram(GLuint program) {
    if (g.state.program != program) glUseProgram(g.state.program = program);
}

void bindVertexArray(GLuint vao) {
    if (g.state.vao != vao) glBindVertexArray(g.state.vao = vao);
}

void bindArrayBuffer(GLuint buffer) {
    if (g.state.arrayBuffer != buffer) glBindBuffer(GL_ARRAY_BUFFER, g.state.arrayBuffer = buffer);
}

void makeStream(StreamBuffer& stream, GLsizeiptr largestBatch) {
    const GLsizeiptr wanted = std::max(kStreamBytes, largestBatch);
    stream.partBytes = (wanted + kStreamParts - 1) / kStreamParts;
    stream.used = 0;
    stream.unfenced = 0;
    glGenBuffers(1, &stream.vbo);
    bindArrayBuffer(stream.vbo);
    glBufferData(GL_ARRAY_BUFFER, stream.partBytes * kStreamParts, nullptr, GL_STREAM_DRAW);
}

void releaseStream(StreamBuffer& stream) {
#if !KESTRAVON_GLES
    for (GLsync& fence : stream.fences) {
        if (fence) glDeleteSync(fence);
        fence = nullptr;
    }
#endif
    if (stream.vbo) glDeleteBuffers(1, &stream.vbo);
    stream.vbo = 0;
}

#if !KESTRAVON_GLES
namespace {

// Waits until the draws that read a part of the stream in its last round are done.
void awaitPart(StreamBuffer& stream, int part) {
    GLsync& fence = stream.fences[static_cast<std::size_t>(part)];
    if (!fence) return;
    constexpr GLuint64 kSecond = 1000000000;
    GLenum result = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, kSecond);
    while (result == GL_TIMEOUT_EXPIRED) result = glClientWaitSync(fence, 0, kSecond);
    if (result == GL_WAIT_FAILED) glFinish();
    glDeleteSync(fence);
    fence = nullptr;
}

}  // namespace
#endif

GLint writeStream(StreamBuffer& stream, const void* data, GLsizeiptr bytes, GLsizeiptr stride) {
    bindArrayBuffer(stream.vbo);
#if KESTRAVON_GLES
    // WebGL copies every write anyway; fresh storage for each batch keeps
    // the browser from waiting for the draws that read the last one.
    (void)stride;
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data);
    return 0;
#else
    // The buffer is written round and round and never given new storage. A
    // part is fenced once the batches read from it have all been drawn, and
    // written again only once that fence is passed, a round later: by then the
    // frames that read it are normally long finished, so nothing waits.
    GLsizeiptr offset = (stream.used + stride - 1) / stride * stride;
    const bool wrap = offset + bytes > stream.partBytes * kStreamParts;
    if (wrap) offset = 0;
    const int current = stream.used > 0 ? static_cast<int>((stream.used - 1) / stream.partBytes) : -1;
    const int first = static_cast<int>(offset / stream.partBytes);
    const int last = static_cast<int>((offset + bytes - 1) / stream.partBytes);
    int entering = current + 1;
    if (wrap || first != current) {
        // Every batch read from the parts written so far has been drawn.
        for (int p = stream.unfenced; p <= current; ++p)
            stream.fences[static_cast<std::size_t>(p)] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        stream.unfenced = first;
        entering = first;
    }
    for (int p = entering; p <= last; ++p) awaitPart(stream, p);
    stream.used = offset + bytes;
    // Nothing drawn still reads this range, so the driver need not wait.
    void* to = glMapBufferRange(GL_ARRAY_BUFFER, offset, bytes,
                                GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    if (to != nullptr) {
        std::memcpy(to, data, static_cast<std::size_t>(bytes));
        // False when the storage was lost while mapped (a display change):
        // the batch is then written again the plain way.
        if (glUnmapBuffer(GL_ARRAY_BUFFER) != GL_FALSE) return static_cast<GLint>(offset / stride);
    }
    glBufferSubData(GL_ARRAY_BUFFER, offset, bytes, data);
    return static_cast<GLint>(offset / stride);
#endif
}

void bindTexture(GLuint texture) {
    if (g.state.texture != texture) glBindTexture(GL_TEXTURE_2D, g.state.texture = texture);
}

void bindMaterials(GLuint buffer) {
    if (g.state.materials != buffer) glBindBufferBase(GL_UNIFORM_BUFFER, 0, g.state.materials = buffer);
}

void bindSampler(GLuint sampler) {
    if (g.state.sampler != sampler) glBindSampler(0, g.state.sampler = sampler);
}

void setCapability(GLenum capability, int& last, bool on) {
    if (last == static_cast<int>(on)) return;
    last = on;
    if (on) glEnable(capability);
    else glDisable(capability);
}

void setDepthMask(bool on) {
    if (g.state.depthWrite == static_cast<int>(on)) return;
    g.state.depthWrite = on;
    glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void setCulling(bool on, GLenum frontFace) {
    setCapability(GL_CULL_FACE, g.state.cull, on);
    if (on && g.state.frontFace != frontFace) glFrontFace(g.state.frontFace = frontFace);
}

void setUniform(GLint location, float value, float& last) {
    if (last != value) glUniform1f(location, last = value);
}

GLuint makeTexture(int width, int height, const void* pixels, GLint filter, bool coverage) {
    if (width <= 0 || height <= 0) return 0;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (!texture) return 0;
    bindTexture(texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (coverage) {
        // One byte a texel, read as white with that alpha (by the shader:
        // WebGL has no texture swizzle): a quarter of the memory of the same
        // texture in RGBA.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    }
    return texture;
}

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

GpuImage* imageOf(int handle) {
    const int index = handle - kImageHandleBase;
    if (!g.ready || index < 0 || index >= static_cast<int>(g.images.size())) return nullptr;
    GpuImage& image = g.images[static_cast<std::size_t>(index)];
    return image.texture ? &image : nullptr;
}

unsigned createCoverageTexture(int width, int height, const void* coverage) {
    if (!g.ready) return 0;
    flushPrims();
    return makeTexture(width, height, coverage, GL_NEAREST, true);
}

void updateCoverageTexture(unsigned texture, int x, int y, int width, int height, const void* coverage) {
    if (!g.ready || !texture || width <= 0 || height <= 0 || !coverage) return;
    // Draws still held back were made with the old contents.
    if (g.primKind != PrimKind::None && g.primTexture == texture) flushPrims();
    bindTexture(texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RED, GL_UNSIGNED_BYTE, coverage);
}

void deleteTexture(unsigned texture) {
    if (!g.ready || !texture) return;
    if (g.primKind != PrimKind::None && g.primTexture == texture) flushPrims();
    const GLuint t = texture;
    // The name may come back for a new texture: bind it again then.
    if (g.state.texture == t) g.state.texture = ~0u;
    glDeleteTextures(1, &t);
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
