// One OpenGL 3.3 core renderer for the 2D and 3D drawing of the kit.
//
// Nothing is drawn at the moment of the call: draws are collected and issued
// in as few GL calls as the drawing order allows.
//  - Primitives (boxes, images, text triangles, 3D polygons) are appended to
//    one vertex stream while texture, kind and blend state stay the same.
//  - Model draws outside the view are dropped; the rest are collected as
//    instances (one 3x4 transform each) and issued with one instanced draw
//    per model when something else has to be drawn, the state changes, or
//    the frame is shown or read. Large models (backdrops) are cut into
//    pieces at load time and only the pieces in view are drawn.
// Models are opaque and depth-tested, so the order among them does not
// matter; everything else keeps the order of the calls.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/asset_folder.h"
#include "platform/formats/bmp.h"
#include "platform/formats/image_decode.h"
#include "platform/formats/mqo.h"
#include "platform/kit.h"
#include "platform/sdl/gl_math.h"
#include "platform/sdl/sdl_internal.h"

namespace sdlkit {
namespace {

using glmath::Mat4;

// A handle is the base plus an index into the matching vector, so the third model is 0x20002. Both
// ranges share the int type, and the distinct bases let modelOf and imageOf turn away each other's
// handles.
constexpr int kModelHandleBase = 0x20000;
constexpr int kImageHandleBase = 0x40000;

// Both primitive capacities divide by three (24576 = 3 * 8192, 12288 = 3 * 4096), so a full batch
// ends on a whole triangle.
constexpr int kMax2DVertices = 24576;
constexpr int kMax3DVertices = 12288;
// Each instance takes 12 floats, so a full batch uploads 4096 * 48 = 196608 bytes.
constexpr int kMaxInstances = 4096;
constexpr float kPi = 3.14159265358979f;

// ---------------------------------------------------------------- shaders

const char* const kPrimVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColour;
layout(location = 2) in vec2 aUV;
uniform mat4 uMatrix;
out vec4 vColour;
out vec2 vUV;
void main() {
    vColour = aColour;
    vUV = aUV;
    gl_Position = uMatrix * vec4(aPos, 1.0);
}
)";

// With uTextureAlpha at 0 the mix yields alpha 1 whatever the texel holds, so only the vertex
// alpha and uAlphaScale still count. The colour is not premultiplied; the weighting by alpha is
// left to the blend function.
const char* const kPrimFragmentShader = R"(#version 330 core
in vec4 vColour;
in vec2 vUV;
uniform sampler2D uTexture;
uniform float uTextureAlpha;   // 1: use the texture's alpha, 0: treat it as opaque
uniform float uAlphaScale;     // blend parameter / 255
out vec4 outColour;
void main() {
    vec4 t = texture(uTexture, vUV);
    t.a = mix(1.0, t.a, uTextureAlpha);
    vec4 c = t * vColour;
    outColour = vec4(c.rgb, c.a * uAlphaScale);
}
)";

// Untextured primitives (boxes, polygons): no texture fetch per pixel.
const char* const kPlainFragmentShader = R"(#version 330 core
in vec4 vColour;
in vec2 vUV;
uniform float uAlphaScale;
out vec4 outColour;
void main() { outColour = vec4(vColour.rgb, vColour.a * uAlphaScale); }
)";

// Per-vertex lighting: one directional light, white diffuse and specular,
// ambient 0.33 grey.
const char* const kModelVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aRow0;
layout(location = 3) in vec4 aRow1;
layout(location = 4) in vec4 aRow2;
layout(location = 5) in vec3 aDiffuse;
layout(location = 6) in vec3 aBase;       // emissive + ambient term
layout(location = 7) in vec4 aSpecular;   // rgb, power
uniform mat4 uViewProj;
uniform vec3 uEye;
out vec3 vColour;
void main() {
    vec4 p = vec4(aPos, 1.0);
    vec3 world = vec3(dot(aRow0, p), dot(aRow1, p), dot(aRow2, p));
    vec3 n = vec3(dot(aRow0.xyz, aNormal), dot(aRow1.xyz, aNormal), dot(aRow2.xyz, aNormal));
    float nl = length(n);
    n = nl > 0.0 ? n / nl : vec3(0.0);
    const vec3 toLight = vec3(-0.57735027, 0.57735027, -0.57735027);
    float d = max(dot(n, toLight), 0.0);
    vec3 colour = aBase + aDiffuse * d;
    if (d > 0.0) {
        vec3 toEye = uEye - world;
        float el = length(toEye);
        vec3 h = normalize(toLight + (el > 0.0 ? toEye / el : vec3(0.0)));
        colour += aSpecular.rgb * pow(max(dot(n, h), 0.0), max(aSpecular.a, 0.0001));
    }
    vColour = min(colour, vec3(1.0));
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";

// The alpha is fixed at 1 because flushModels turns blending off; the blend mode never reaches a
// model.
const char* const kModelFragmentShader = R"(#version 330 core
in vec3 vColour;
out vec4 outColour;
void main() { outColour = vec4(vColour, 1.0); }
)";

// ---------------------------------------------------------------- state

// Model vertex with its material's lighting terms, so that a model (or a
// piece of one) is a single draw whatever its number of materials.
struct GpuVertex {
    // Plain floats that are uploaded as they lie in memory. uploadModel describes the layout to GL
    // with offsetof, so a new or retyped field needs a matching attribute there and in the model
    // vertex shader.
    float position[3];
    float normal[3];
    float diffuse[3];
    float base[3];      // emissive + ambient
    float specular[4];  // rgb, power
};

// A spatial piece of a large model, culled on its own.
struct GpuChunk {
    // Counted in vertices, not triangles, as glDrawArraysInstanced expects; count is therefore a
    // multiple of three.
    GLint first;
    GLsizei count;
    float centre[3];  // model-space bounding sphere
    float radius;
};

// Holds GL names but has no destructor, so copying or dropping one frees nothing. rendererShutdown
// deletes the names of stored models, and loadModel deletes those of a model that failed to
// upload.
struct GpuModel {
    GLuint vao = 0;
    GLuint vbo = 0;
    std::vector<GpuChunk> chunks;   // one for small models
    // Pairs of distance and chunk index. Keeping the vector with the model spares an allocation at
    // each flush.
    std::vector<std::pair<float, int>> visible;  // scratch for the flush, sized like chunks
    float centre[3] = {0, 0, 0};    // model-space bounding sphere
    float radius = 0.0f;
    // Position and rotation are copied into an instance by drawModel, so changing them later
    // leaves draws already collected as they were.
    float position[3] = {0, 0, 0};
    float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // row-major 3x3
    // Also tells drawModel whether the model is already listed in pendingModels, and serves
    // flushModels as a write cursor while it groups instances. It must be back at 0 whenever the
    // list is cleared.
    int pending = 0;       // instances collected since the last flush
    int pendingBase = 0;   // first instance of this model in the staging order
};

// Width and height are kept for working out the size of rotated draws and for exactQuad; the
// texture itself is not asked for them.
struct GpuImage {
    GLuint texture = 0;
    int width = 0;
    int height = 0;
};

// The model is an index into Renderer::models, not a handle. The rows go to the shader as aRow0 to
// aRow2, with the translation in the fourth number of each row.
struct Instance {
    int model;
    float rows[12];  // 3x4 world transform, row-major
};

// None means that no batch is open. Flat vertices are in screen pixels and ignore depth; Space
// vertices are in world units and follow the camera and the depth settings.
enum class PrimKind { None, Flat, Space };

// The whole state of the renderer in one value, so that assigning a fresh Renderer returns
// everything to its defaults. At most one of the two pending groups, primitives or model
// instances, holds anything at a time.
struct Renderer {
    // Set last in rendererInit. Handle lookups and the drawing calls test it before they touch GL
    // or the fixed-size vectors.
    bool ready = false;

    GLuint primProgram = 0;
    // GL ignores writes to uniform location -1, so a uniform the driver has removed as unused does
    // no harm.
    GLint uPrimMatrix = -1, uPrimTextureAlpha = -1, uPrimAlphaScale = -1, uPrimTexture = -1;
    GLuint plainProgram = 0;
    GLint uPlainMatrix = -1, uPlainAlphaScale = -1;
    GLuint modelProgram = 0;
    GLint uModelViewProj = -1, uModelEye = -1;

    GLuint flatVao = 0, flatVbo = 0;
    GLuint spaceVao = 0, spaceVbo = 0;
    // Shared by the vertex arrays of all models. Its name must stay the same while models exist,
    // because their attribute setup refers to it; replacing its storage is fine.
    GLuint instanceVbo = 0;
    GLuint nearestSampler = 0;  // for images drawn at their own size

    // Drawing state.
    int blendMode = kit::kBlendNone;
    // Kept as the caller gave it; clampedParam limits it to 0..255 at each use.
    int blendParam = 0;
    bool depthTest = false;
    bool depthWrite = false;
    // Besides placing the view, the eye feeds the specular term of the model shader and the
    // nearest-first order of chunks.
    float eye[3] = {0, 0, 0};
    float target[3] = {0, 0, 1};
    float nearClip = 10.0f;
    float farClip = 10000.0f;
    Mat4 viewProj = glmath::identity();
    // Six planes with unit normals pointing into the view, stored as normal x, y, z and offset.
    // The dot product with a point is its signed distance in world units, negative outside.
    float frustum[6][4] = {};
    Mat4 screenMatrix = glmath::identity();

    // Pending primitives.
    PrimKind primKind = PrimKind::None;
    // Zero stands for an untextured batch and selects the plain program in flushPrims.
    GLuint primTexture = 0;
    bool primTextureAlpha = true;
    bool primExact = false;   // texels land one to one on pixel centres
    bool primOpaque = true;   // every pixel of the batch has alpha 255
    // The vectors keep their full length from rendererInit on and the counters say how much is
    // used, so appending is a memcpy without reallocation.
    std::vector<Vertex2D> flat;      // kMax2DVertices long; flatCount of them in use
    int flatCount = 0;
    std::vector<RibbonVertex> space;  // kMax3DVertices long; spaceCount in use
    int spaceCount = 0;

    // Pending model instances.
    std::vector<Instance> instances;  // kMaxInstances long; instanceCount in use
    int instanceCount = 0;
    // The instances of one flush, regrouped so that those of one model lie side by side; this is
    // what gets uploaded.
    std::vector<float> instanceStaging;  // kMaxInstances * 12
    std::vector<int> pendingModels;      // models with pending instances, in order of first use

    // Entries are appended and not removed before shutdown, which keeps handles valid. Appending
    // can move the elements, so a pointer from modelOf must not be held across loadModel.
    std::vector<GpuModel> models;
    std::vector<GpuImage> images;
    std::vector<std::uint8_t> readback;  // screen-sized, for captures
};

Renderer g;

// ---------------------------------------------------------------- GL helpers

GLuint compileShader(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // A failure returns 0, which GL never uses as a shader name. The log is cut to the buffer, and
    // the failed shader is deleted here so the caller has nothing to free.
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "renderer: shader compile failed: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Returns a program the caller owns, or 0 after printing the reason. Both shaders are compiled
// before either result is tested, so one run reports the errors of both.
GLuint linkProgram(const char* vertexSource, const char* fragmentSource) {
    const GLuint vs = compileShader(GL_VERTEX_SHADER, vertexSource);
    const GLuint fs = compileShader(GL_FRAGMENT_SHADER, fragmentSource);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Deleting a shader that is still attached only marks it; GL frees it together with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        std::fprintf(stderr, "renderer: program link failed: %s\n", log);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Expects tightly packed RGBA rows. A null pointer reserves storage with undefined contents. The
// texture stays bound on the active unit, which is harmless to pending batches since flushPrims
// binds its own. A size of zero or less gives 0.
GLuint makeTexture(int width, int height, const void* rgba, GLint filter) {
    if (width <= 0 || height <= 0) return 0;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (!texture) return 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The texture has no mipmaps, so the minifying filter must be a plain one such as GL_NEAREST
    // or GL_LINEAR; GL's default expects mipmaps and would leave the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // Clamping keeps linear filtering at u or v of 0 and 1 from mixing in texels of the opposite
    // edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return texture;
}

// ---------------------------------------------------------------- camera

void updateCamera() {
    // Must run after any change to eye, target or clip distances, since both the matrix and the
    // culling planes are derived from them. Pending 3D draws have to be flushed first, as they are
    // issued with whatever viewProj holds at that time.
    const Mat4 view = glmath::lookAtLH(g.eye, g.target);
    const Mat4 proj = glmath::perspectiveLH(kPi / 3.0f, static_cast<float>(kScreenWidth) /
                                                            static_cast<float>(kScreenHeight),
                                            g.nearClip, g.farClip);
    // Matrices are column-major and act on column vectors, so the view on the right is applied
    // first.
    g.viewProj = glmath::multiply(proj, view);
    // Clip planes from the rows of the matrix: w ± x, w ± y, w ± z >= 0.
    const float* m = g.viewProj.m;
    for (int p = 0; p < 6; ++p) {
        // Planes come in pairs for x, y and z. For p = 3 the row is 1 and the sign is -1, which
        // gives w - y >= 0.
        const int row = p / 2;
        const float sign = (p % 2 == 0) ? 1.0f : -1.0f;
        float plane[4];
        for (int c = 0; c < 4; ++c) plane[c] = m[c * 4 + 3] + sign * m[c * 4 + row];
        // Dividing by the normal's length turns the plane value into a true distance, which
        // sphereVisible needs to compare it with a radius. A degenerate plane of length 0 is
        // stored undivided to avoid dividing by zero.
        const float len = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        for (int c = 0; c < 4; ++c) g.frustum[p][c] = len > 0 ? plane[c] / len : plane[c];
    }
}

void resetCamera() {
    // The default view looks straight at the screen rectangle of the 2D space.
    const float halfHeight = static_cast<float>(kScreenHeight) * 0.5f;
    // The eye stands in front of the middle of the screen rectangle, at the distance where half
    // the 60 degree field spans half the height. For a height of 480 that is 240 / 0.57735, so z
    // is about -415.7, and at z = 0 one world unit covers one pixel. The angle must agree with the
    // one in updateCamera.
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

// Rejects a sphere only when it lies wholly outside one plane: at distance -5 a radius of 3 is
// dropped and a radius of 6 is kept. Near the corners of the view a sphere may pass although
// nothing of it shows, which costs a draw but never loses a visible one.
bool sphereVisible(const float centre[3], float radius) {
    for (const auto& plane : g.frustum) {
        const float d = plane[0] * centre[0] + plane[1] * centre[1] + plane[2] * centre[2] + plane[3];
        if (d < -radius) return false;
    }
    return true;
}

// ---------------------------------------------------------------- blend and depth

int clampedParam() { return std::clamp(g.blendParam, 0, 255); }

// Alpha and additive blending at parameter 0 leave the picture as it is.
bool drawsNothing() { return g.blendMode != kit::kBlendNone && clampedParam() == 0; }

// The source's own alpha (texture and vertex colour) always weighs in, so
// anti-aliased text and transparent images look right without a blend mode;
// the mode's parameter scales it further.
void applyBlend(GLint alphaScaleUniform) {
    // glUniform1f writes to the program in use, so the caller must select the program that owns
    // this uniform first. A parameter of 128 gives a scale of about 0.502.
    const float scale = g.blendMode == kit::kBlendNone ? 1.0f : static_cast<float>(clampedParam()) / 255.0f;
    glUniform1f(alphaScaleUniform, scale);
    // Opaque pixels without a blend mode simply replace what is there.
    if (g.blendMode == kit::kBlendNone && g.primOpaque) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Both modes weight the source colour by its alpha; adding keeps the full destination colour,
    // alpha blending reduces it by the source's share. The separate factors GL_ZERO, GL_ONE leave
    // the alpha of the frame itself unchanged.
    if (g.blendMode == kit::kBlendAdd)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
}

// Sets the full depth state each time because 2D batches switch it off in between. GL writes no
// depth while the depth test is disabled, so depthWrite takes effect only together with depthTest.
void applyDepth3D() {
    if (g.depthTest) {
        glEnable(GL_DEPTH_TEST);
        // Less-or-equal lets a later surface at exactly the same depth draw over an earlier one.
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(g.depthWrite ? GL_TRUE : GL_FALSE);
}

// ---------------------------------------------------------------- flushing

void flushPrims() {
    // Issues the open batch with the blend, depth and camera state of this moment. Setters that
    // change such state therefore flush before they store the new value.
    if (g.primKind == PrimKind::None) return;
    const bool flat = g.primKind == PrimKind::Flat;
    const int count = flat ? g.flatCount : g.spaceCount;
    if (count > 0) {
        const bool textured = g.primTexture != 0;
        // The program has to be in use before applyBlend and the uniform calls below, which all
        // act on the current program.
        glUseProgram(textured ? g.primProgram : g.plainProgram);
        const GLint matrixUniform = textured ? g.uPrimMatrix : g.uPlainMatrix;
        applyBlend(textured ? g.uPrimAlphaScale : g.uPlainAlphaScale);
        if (textured) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, g.primTexture);
            glUniform1f(g.uPrimTextureAlpha, g.primTextureAlpha ? 1.0f : 0.0f);
            // Bilinear filtering of texel centres gives the texels themselves;
            // nearest sampling gets there far cheaper on a software rasteriser.
            glBindSampler(0, g.primExact ? g.nearestSampler : 0);
        }
        if (flat) {
            // 2D draws neither test nor write depth, so they follow call order alone and do not
            // hide 3D drawn after them.
            glDisable(GL_DEPTH_TEST);
            glDepthMask(GL_FALSE);
            glUniformMatrix4fv(matrixUniform, 1, GL_FALSE, g.screenMatrix.m);
            glBindVertexArray(g.flatVao);
            glBindBuffer(GL_ARRAY_BUFFER, g.flatVbo);
            const GLsizeiptr bytes = static_cast<GLsizeiptr>(count) * sizeof(Vertex2D);
            // Giving the buffer fresh storage before filling it lets the driver keep the old
            // storage for draws still under way, instead of waiting for them.
            glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
            glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, g.flat.data());
        } else {
            applyDepth3D();
            glUniformMatrix4fv(matrixUniform, 1, GL_FALSE, g.viewProj.m);
            glBindVertexArray(g.spaceVao);
            glBindBuffer(GL_ARRAY_BUFFER, g.spaceVbo);
            const GLsizeiptr bytes = static_cast<GLsizeiptr>(count) * sizeof(RibbonVertex);
            glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
            glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, g.space.data());
        }
        glDrawArrays(GL_TRIANGLES, 0, count);
    }
    // Closing the batch also makes the next beginPrims work out primOpaque anew.
    g.flatCount = 0;
    g.spaceCount = 0;
    g.primKind = PrimKind::None;
}

// Points the instance attributes of the bound model VAO at instance `first`.
void pointInstances(int first) {
    for (int row = 0; row < 3; ++row) {
        // GL 3.3 has no base-instance draw call, so the start is chosen by moving the attribute
        // pointers. For first = 2 and row = 1 the offset is (24 + 4) * 4 = 112 bytes. The instance
        // buffer must be bound to GL_ARRAY_BUFFER, because glVertexAttribPointer records that
        // binding.
        const std::size_t offset =
            (static_cast<std::size_t>(first) * 12 + static_cast<std::size_t>(row) * 4) * sizeof(float);
        glVertexAttribPointer(2 + row, 4, GL_FLOAT, GL_FALSE, 12 * sizeof(float),
                              reinterpret_cast<const void*>(offset));
    }
}

// Relies on the model's vertex array being bound and pointInstances having been called for the
// first instance wanted.
void drawChunk(const GpuChunk& chunk, int instances) {
    glDrawArraysInstanced(GL_TRIANGLES, chunk.first, chunk.count, instances);
}

void flushModels() {
    if (g.instanceCount == 0) return;
    // Group the collected instances by model.
    int base = 0;
    // First half of a counting sort: each model gets the start of its own run in the staging
    // array. With 3 instances of one model and 2 of the next, the bases are 0 and 3. The pending
    // counts are zeroed to be counted up again as write positions.
    for (int m : g.pendingModels) {
        g.models[m].pendingBase = base;
        base += g.models[m].pending;
        g.models[m].pending = 0;
    }
    // Second half: each transform goes to the next free slot of its model's run, which brings the
    // pending counts back to their old values.
    for (int i = 0; i < g.instanceCount; ++i) {
        GpuModel& model = g.models[g.instances[i].model];
        std::memcpy(&g.instanceStaging[static_cast<std::size_t>(model.pendingBase + model.pending) * 12],
                    g.instances[i].rows, sizeof g.instances[i].rows);
        ++model.pending;
    }
    glUseProgram(g.modelProgram);
    // Models are drawn opaque whatever the blend mode, which is why setBlendMode need not flush
    // them.
    glDisable(GL_BLEND);
    applyDepth3D();
    glUniformMatrix4fv(g.uModelViewProj, 1, GL_FALSE, g.viewProj.m);
    glUniform3fv(g.uModelEye, 1, g.eye);
    glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(g.instanceCount) * 12 * sizeof(float);
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, g.instanceStaging.data());
    for (int m : g.pendingModels) {
        GpuModel& model = g.models[m];
        glBindVertexArray(model.vao);
        // The GL_ARRAY_BUFFER binding is not part of the vertex array object, and pointInstances
        // needs the instance buffer there.
        glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
        // A model in one piece was already culled as a whole by drawModel, so all its instances go
        // out in a single call.
        if (model.chunks.size() == 1) {
            pointInstances(model.pendingBase);
            drawChunk(model.chunks[0], model.pending);
        } else {
            // Large models (backdrops) are drawn a few times a frame: their pieces
            // are culled, and drawn nearest first so the depth test spares the rest.
            for (int i = 0; i < model.pending; ++i) {
                const float* rows = &g.instanceStaging[static_cast<std::size_t>(model.pendingBase + i) * 12];
                // The visible pieces differ from instance to instance, so each instance is drawn
                // by itself with an instance count of 1.
                pointInstances(model.pendingBase + i);
                std::size_t visible = 0;
                for (std::size_t k = 0; k < model.chunks.size(); ++k) {
                    const GpuChunk& chunk = model.chunks[k];
                    // World centre of the piece under this instance's transform. The radius is
                    // used unchanged because the transform only turns and moves, without scaling.
                    float c[3];
                    for (int r = 0; r < 3; ++r)
                        c[r] = rows[r * 4] * chunk.centre[0] + rows[r * 4 + 1] * chunk.centre[1] +
                               rows[r * 4 + 2] * chunk.centre[2] + rows[r * 4 + 3];
                    if (!sphereVisible(c, chunk.radius)) continue;
                    const float dx = c[0] - g.eye[0], dy = c[1] - g.eye[1], dz = c[2] - g.eye[2];
                    // Distance to the near side of the sphere. It is negative when the eye is
                    // inside, which rightly sorts that piece to the front.
                    const float nearest = std::sqrt(dx * dx + dy * dy + dz * dz) - chunk.radius;
                    model.visible[visible++] = {nearest, static_cast<int>(k)};
                }
                // Only the filled front part is sorted. Pairs compare by distance first, and the
                // chunk index settles ties.
                std::sort(model.visible.begin(), model.visible.begin() + static_cast<std::ptrdiff_t>(visible));
                for (std::size_t k = 0; k < visible; ++k)
                    drawChunk(model.chunks[static_cast<std::size_t>(model.visible[k].second)], 1);
            }
        }
        model.pending = 0;
    }
    g.pendingModels.clear();
    g.instanceCount = 0;
}

// The order of the two calls does not matter: beginPrims flushes models before primitives are
// added, and drawModel flushes primitives before an instance is added, so one of them finds
// nothing to do.
void flushAll() {
    flushModels();
    flushPrims();
}

// Drops collected work without drawing it. The per-model counts must be cleared with the list; a
// count left above 0 would keep drawModel from listing that model again, and its instances would
// not be drawn.
void discardPending() {
    for (int m : g.pendingModels) g.models[m].pending = 0;
    g.pendingModels.clear();
    g.instanceCount = 0;
    g.flatCount = 0;
    g.spaceCount = 0;
    g.primKind = PrimKind::None;
}

// Makes room for `vertices` more primitive vertices of one kind and texture.
void beginPrims(PrimKind kind, GLuint texture, bool textureAlpha, int vertices, bool exact = false) {
    // Models collected earlier have to reach the screen before the primitives that follow them.
    flushModels();
    // A batch is one draw call with one texture, sampler and set of uniforms, so any difference
    // closes it. With no batch open the kind differs as well, and flushPrims then returns at once.
    if (g.primKind != kind || g.primTexture != texture || g.primTextureAlpha != textureAlpha ||
        g.primExact != exact)
        flushPrims();
    const int capacity = kind == PrimKind::Flat ? kMax2DVertices : kMax3DVertices;
    const int used = kind == PrimKind::Flat ? g.flatCount : g.spaceCount;
    // Flushing empties the batch but does not enlarge it, so callers must not ask for more than
    // the capacity. With 24570 vertices in use, 6 more still fit and 24 more cause a flush.
    if (used + vertices > capacity) flushPrims();
    // Starting value for a new batch only: untextured or alpha-ignoring draws count as opaque
    // until a vertex alpha below 255 turns up, while a texture whose alpha is used is assumed to
    // have transparent texels. A continued batch keeps the answer it has reached.
    if (g.primKind == PrimKind::None) g.primOpaque = texture == 0 || !textureAlpha;
    g.primKind = kind;
    g.primTexture = texture;
    g.primTextureAlpha = textureAlpha;
    g.primExact = exact;
}

// Expects beginPrims to have made room for at least this many vertices; the copy itself checks
// nothing. Once one translucent vertex has cleared primOpaque, the scan is skipped for the rest of
// the batch.
void pushFlat(const Vertex2D* vertices, int count) {
    for (int i = 0; i < count && g.primOpaque; ++i) g.primOpaque = vertices[i].a == 255;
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

// Covers pixels from x1, y1 up to but not including x2, y2. The colour is 0xRRGGBB and the casts
// keep the low byte of each shift, so 0xFF8000 becomes 255, 128, 0. The texture coordinates are
// unused by the plain program.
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
    // The texture's v is not checked because both callers map 0 to the top and 1 to the bottom. A
    // 32 by 32 image from x 10 to 42 qualifies; a 33 wide image centred on x = 100 starts at 83.5
    // and keeps linear filtering.
    const bool upright = x[0] == x[3] && x[1] == x[2] && y[0] == y[1] && y[2] == y[3];
    return upright && u[0] == 0.0f && u[1] == 1.0f && x[1] - x[0] == static_cast<float>(image.width) &&
           y[3] - y[0] == static_cast<float>(image.height) && x[0] == std::floor(x[0]) &&
           y[0] == std::floor(y[0]);
}

// Returns null before initialisation and for a handle outside the stored range. The pointer is
// good only until the next loadImage, which may move the vector's contents.
GpuImage* imageOf(int handle) {
    const int index = handle - kImageHandleBase;
    if (!g.ready || index < 0 || index >= static_cast<int>(g.images.size())) return nullptr;
    GpuImage& image = g.images[static_cast<std::size_t>(index)];
    return image.texture ? &image : nullptr;
}

// A null result is what makes the model functions of the kit return -1 for a bad handle or a
// renderer that is not ready.
GpuModel* modelOf(int handle) {
    const int index = handle - kModelHandleBase;
    if (!g.ready || index < 0 || index >= static_cast<int>(g.models.size())) return nullptr;
    return &g.models[static_cast<std::size_t>(index)];
}

// The centre is the middle of the bounding box and the radius reaches the farthest vertex, so the
// sphere encloses all vertices without being the smallest possible. Vertices at 0 and 10 on one
// axis give centre 5 and radius about 5.0015. An empty range gives centre 0 and a radius of 0.001.
template <typename V>
void sphereAround(const std::vector<V>& vertices, std::size_t first, std::size_t count, float centre[3],
                  float& radius) {
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (std::size_t i = first; i < first + count; ++i)
        for (int c = 0; c < 3; ++c) {
            const float v = vertices[i].position[c];
            // The first vertex sets both limits; starting from the zeros alone would wrongly pull
            // the origin into the box.
            if (i == first || v < lo[c]) lo[c] = v;
            if (i == first || v > hi[c]) hi[c] = v;
        }
    for (int c = 0; c < 3; ++c) centre[c] = 0.5f * (lo[c] + hi[c]);
    float r2 = 0;
    for (std::size_t i = first; i < first + count; ++i) {
        float d2 = 0;
        for (int c = 0; c < 3; ++c) {
            const float d = vertices[i].position[c] - centre[c];
            d2 += d * d;
        }
        r2 = std::max(r2, d2);
    }
    // The small relative and absolute margins absorb rounding here and in the later transform, so
    // that a piece touching the edge of the view is not culled.
    radius = std::sqrt(r2) * 1.0001f + 1e-3f;
}

// Triangles per culled piece of a large model.
constexpr std::size_t kChunkTriangles = 512;
// That is 2048 triangles. Up to this size a model stays in one piece and its instances share one
// draw; above it, each instance is culled and drawn piece by piece.
constexpr std::size_t kChunkedAbove = 4 * kChunkTriangles;

// Lighting terms of a material under the one white light with ambient 0.33.
GpuVertex litVertex(const MqoVertex& v, const MqoMaterial& m) {
    GpuVertex out{};
    for (int c = 0; c < 3; ++c) {
        out.position[c] = v.position[c];
        out.normal[c] = v.normal[c];
        // Clamped before use so that a colour outside 0..1 cannot make the lighting terms negative
        // or overbright.
        const float col = std::clamp(m.col[c], 0.0f, 1.0f);
        out.diffuse[c] = col * m.dif;
        // The part of the colour that needs no light. With colour 0.5, emission 0.2 and ambient
        // 0.6 it is 0.1 + 0.099 = 0.199.
        out.base[c] = col * m.emi + col * m.amb * 0.33f;
        // The same value in all three channels, so highlights are white and do not take the
        // material's colour.
        out.specular[c] = m.spc;
    }
    out.specular[3] = m.power;
    return out;
}

// Flattens the model into lit vertices; large models are cut into pieces
// (median splits along the longest axis of the triangle centres) that are
// culled on their own. Fills `out`'s chunks and bounds.
bool arrangeModel(const MqoModel& source, GpuModel& out, std::vector<GpuVertex>& ordered) {
    // Stands in for a batch whose material index is out of range. It is static, so the pointers
    // kept in the triangle list stay valid.
    static const MqoMaterial kNoMaterial{};
    struct Tri {
        std::uint32_t first;  // first corner in source.vertices
        // Points into the source model or to kNoMaterial; the source must stay unchanged until the
        // vertices have been written out.
        const MqoMaterial* material;
        float key;            // centroid along the split axis
    };
    std::vector<Tri> tris;
    for (const MqoBatch& b : source.batches) {
        // A batch that ends in a partial triangle or runs past the vertex list rejects the whole
        // model, since the code below reads three corners per triangle unchecked. The sum is taken
        // as size_t so that two large 32-bit values do not wrap where size_t is wider.
        if (b.count % 3 != 0 || static_cast<std::size_t>(b.first) + b.count > source.vertices.size()) return false;
        const MqoMaterial* material = (b.material >= 0 && b.material < static_cast<int>(source.materials.size()))
                                          ? &source.materials[static_cast<std::size_t>(b.material)]
                                          : &kNoMaterial;
        for (std::uint32_t t = 0; t < b.count; t += 3) tris.push_back(Tri{b.first + t, material, 0.0f});
    }
    const std::vector<MqoVertex>& all = source.vertices;
    // A model without triangles is accepted with no chunks; drawModel then returns success without
    // collecting anything.
    if (tris.empty()) return true;

    std::vector<std::pair<std::size_t, std::size_t>> pieces;
    // Half-open ranges of triangles still to be split, used as a stack in place of recursion.
    std::vector<std::pair<std::size_t, std::size_t>> todo{{0, tris.size()}};
    // The sum of the three corners rather than their mean; leaving out the division by 3 changes
    // neither the order nor the choice of the longest axis.
    auto centroid = [&](const Tri& t, int c) {
        return all[t.first].position[c] + all[t.first + 1].position[c] + all[t.first + 2].position[c];
    };
    while (!todo.empty()) {
        const auto [begin, end] = todo.back();
        todo.pop_back();
        // The second test looks at the whole model, so a small one is taken as a single piece at
        // the first pass. A model of 3000 triangles is halved to 1500, 750 and 375, which makes
        // eight pieces.
        if (end - begin <= kChunkTriangles || tris.size() <= kChunkedAbove) {
            pieces.push_back({begin, end});
            continue;
        }
        float lo[3], hi[3];
        for (int c = 0; c < 3; ++c) lo[c] = hi[c] = centroid(tris[begin], c);
        for (std::size_t i = begin; i < end; ++i)
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], centroid(tris[i], c));
                hi[c] = std::max(hi[c], centroid(tris[i], c));
            }
        int axis = 0;
        for (int c = 1; c < 3; ++c)
            if (hi[c] - lo[c] > hi[axis] - lo[axis]) axis = c;
        for (std::size_t i = begin; i < end; ++i) tris[i].key = centroid(tris[i], axis);
        // Splitting by count rather than by position leaves two non-empty halves even if all
        // centres coincide, so the loop is sure to end.
        const std::size_t mid = begin + (end - begin) / 2;
        // Only a partition around the median is needed, not a full sort, so this takes linear time
        // on average.
        std::nth_element(tris.begin() + static_cast<std::ptrdiff_t>(begin), tris.begin() + static_cast<std::ptrdiff_t>(mid),
                         tris.begin() + static_cast<std::ptrdiff_t>(end),
                         [](const Tri& a, const Tri& b) { return a.key < b.key; });
        // The back half is pushed first so that the front half is taken next, and the pieces come
        // out in the order of the triangle list.
        todo.push_back({mid, end});
        todo.push_back({begin, mid});
    }
    // Vertices are written out without indices, three per triangle, so that each piece is one
    // unbroken range and each corner can carry its own material terms.
    ordered.reserve(tris.size() * 3);
    for (const auto& [begin, end] : pieces) {
        GpuChunk chunk{static_cast<GLint>(ordered.size()), 0, {0, 0, 0}, 0};
        for (std::size_t i = begin; i < end; ++i)
            for (int k = 0; k < 3; ++k) ordered.push_back(litVertex(all[tris[i].first + k], *tris[i].material));
        chunk.count = static_cast<GLsizei>(ordered.size()) - chunk.first;
        sphereAround(ordered, static_cast<std::size_t>(chunk.first), static_cast<std::size_t>(chunk.count),
                     chunk.centre, chunk.radius);
        out.chunks.push_back(chunk);
    }
    // Bounds of the whole model, used by drawModel to drop an instance before it is collected.
    sphereAround(ordered, 0, ordered.size(), out.centre, out.radius);
    return true;
}

// Needs g.instanceVbo to exist already, because the vertex array set up here refers to it. If
// arrangeModel refuses the source, this returns before any GL object is created.
bool uploadModel(const MqoModel& source, GpuModel& out) {
    std::vector<GpuVertex> ordered;
    if (!arrangeModel(source, out, ordered)) return false;
    // One slot per chunk is the most a flush can fill, so flushModels may write to it without
    // growing it.
    out.visible.assign(out.chunks.size(), {0.0f, 0});
    glGenVertexArrays(1, &out.vao);
    glGenBuffers(1, &out.vbo);
    glBindVertexArray(out.vao);
    glBindBuffer(GL_ARRAY_BUFFER, out.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ordered.size() * sizeof(GpuVertex)),
                 ordered.empty() ? nullptr : ordered.data(), GL_STATIC_DRAW);
    // Locations 2 to 4 are left out here because they carry the instance rows, which come from
    // another buffer.
    struct Attribute {
        GLuint index;
        GLint size;
        std::size_t offset;
    } const attributes[] = {
        {0, 3, offsetof(GpuVertex, position)}, {1, 3, offsetof(GpuVertex, normal)},
        {5, 3, offsetof(GpuVertex, diffuse)},  {6, 3, offsetof(GpuVertex, base)},
        {7, 4, offsetof(GpuVertex, specular)},
    };
    for (const Attribute& a : attributes) {
        glEnableVertexAttribArray(a.index);
        glVertexAttribPointer(a.index, a.size, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                              reinterpret_cast<const void*>(a.offset));
    }
    // Each attribute remembers the buffer bound when its pointer is set, so the switch must come
    // after the model's own attributes and before the rows.
    glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
    for (int row = 0; row < 3; ++row) {
        glEnableVertexAttribArray(2 + row);
        glVertexAttribPointer(2 + row, 4, GL_FLOAT, GL_FALSE, 12 * sizeof(float),
                              reinterpret_cast<const void*>(static_cast<std::size_t>(row) * 4 * sizeof(float)));
        // A divisor of 1 moves to the next transform once per instance; with the default of 0 each
        // vertex would read a different one.
        glVertexAttribDivisor(2 + row, 1);
    }
    // Unbinding keeps later attribute calls from altering this model's setup by accident.
    glBindVertexArray(0);
    return true;
}

}  // namespace

// ---------------------------------------------------------------- seam

bool rendererInit() {
    // Calling it again while running is harmless. Otherwise a GL context must be current, as the
    // calls below depend on it.
    if (g.ready) return true;
    g.primProgram = linkProgram(kPrimVertexShader, kPrimFragmentShader);
    g.plainProgram = linkProgram(kPrimVertexShader, kPlainFragmentShader);
    g.modelProgram = linkProgram(kModelVertexShader, kModelFragmentShader);
    if (!g.primProgram || !g.plainProgram || !g.modelProgram) {
        // Deletes whichever programs did link and resets the state, so that a later attempt starts
        // clean.
        rendererShutdown();
        return false;
    }
    g.uPrimMatrix = glGetUniformLocation(g.primProgram, "uMatrix");
    g.uPrimTextureAlpha = glGetUniformLocation(g.primProgram, "uTextureAlpha");
    g.uPrimAlphaScale = glGetUniformLocation(g.primProgram, "uAlphaScale");
    g.uPrimTexture = glGetUniformLocation(g.primProgram, "uTexture");
    g.uPlainMatrix = glGetUniformLocation(g.plainProgram, "uMatrix");
    g.uPlainAlphaScale = glGetUniformLocation(g.plainProgram, "uAlphaScale");
    g.uModelViewProj = glGetUniformLocation(g.modelProgram, "uViewProj");
    g.uModelEye = glGetUniformLocation(g.modelProgram, "uEye");
    glUseProgram(g.primProgram);
    // Texture unit 0, the unit flushPrims activates before binding. Samplers are set with the
    // program in use, and the value stays with the program.
    glUniform1i(g.uPrimTexture, 0);

    // Screen pixels (origin top-left, y down) to clip space.
    g.screenMatrix = glmath::identity();
    // Maps x from 0..width to -1..1 and y from 0..height to 1..-1; the negative y scale does the
    // flip. At a width of 640, x = 160 gives 160 * 2 / 640 - 1 = -0.5. Elements 12 and 13 are the
    // translation in column-major order.
    g.screenMatrix.m[0] = 2.0f / kScreenWidth;
    g.screenMatrix.m[5] = -2.0f / kScreenHeight;
    g.screenMatrix.m[12] = -1.0f;
    g.screenMatrix.m[13] = 1.0f;

    glGenVertexArrays(1, &g.flatVao);
    glGenBuffers(1, &g.flatVbo);
    glBindVertexArray(g.flatVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.flatVbo);
    glBufferData(GL_ARRAY_BUFFER, kMax2DVertices * sizeof(Vertex2D), nullptr, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    // Only x and y are supplied; GL fills the missing z of the shader's vec3 with 0.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D),
                          reinterpret_cast<const void*>(offsetof(Vertex2D, x)));
    glEnableVertexAttribArray(1);
    // Normalised, so a byte of 255 reaches the shader as 1.0.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex2D),
                          reinterpret_cast<const void*>(offsetof(Vertex2D, r)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D),
                          reinterpret_cast<const void*>(offsetof(Vertex2D, u)));

    glGenVertexArrays(1, &g.spaceVao);
    glGenBuffers(1, &g.spaceVbo);
    glBindVertexArray(g.spaceVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.spaceVbo);
    glBufferData(GL_ARRAY_BUFFER, kMax3DVertices * sizeof(RibbonVertex), nullptr, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(RibbonVertex),
                          reinterpret_cast<const void*>(offsetof(RibbonVertex, position)));
    glEnableVertexAttribArray(1);  // diffuse, stored blue, green, red, alpha
    // GL_BGRA in place of a component count makes GL swap red and blue while fetching. It is
    // allowed only with normalised attributes, and here with unsigned bytes.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(RibbonVertex),
                          reinterpret_cast<const void*>(offsetof(RibbonVertex, diffuse)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(RibbonVertex),
                          reinterpret_cast<const void*>(offsetof(RibbonVertex, u)));
    glBindVertexArray(0);

    // A bound sampler object overrides the texture's own filter and wrap settings, so one image
    // can be drawn with either filter without changing the texture.
    glGenSamplers(1, &g.nearestSampler);
    glSamplerParameteri(g.nearestSampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(g.nearestSampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(g.nearestSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(g.nearestSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glGenBuffers(1, &g.instanceVbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, kMaxInstances * 12 * sizeof(float), nullptr, GL_STREAM_DRAW);


    // Sized in full once; the push functions and the flushes copy into these by index and rely on
    // the length being there.
    g.flat.assign(kMax2DVertices, Vertex2D{});
    g.space.assign(kMax3DVertices, RibbonVertex{});
    g.instances.assign(kMaxInstances, Instance{});
    g.instanceStaging.assign(static_cast<std::size_t>(kMaxInstances) * 12, 0.0f);
    g.pendingModels.reserve(256);
    // Four bytes for each pixel of the whole screen, which is enough for any clamped capture
    // rectangle.
    g.readback.assign(static_cast<std::size_t>(kScreenWidth) * kScreenHeight * 4, 0);
    g.flatCount = g.spaceCount = g.instanceCount = 0;
    g.primKind = PrimKind::None;

    // Quads may arrive mirrored, turned over or in either winding, so no side may be culled.
    glDisable(GL_CULL_FACE);
    glViewport(0, 0, kScreenWidth, kScreenHeight);
    g.blendMode = kit::kBlendNone;
    g.blendParam = 0;
    g.depthTest = false;
    g.depthWrite = false;
    resetCamera();
    g.ready = true;
    return true;
}

// Also serves a half-finished rendererInit, since names still at 0 are skipped. The GL context
// must still be current. Draws still pending are dropped, not issued.
void rendererShutdown() {
    for (GpuModel& m : g.models) {
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
    }
    for (GpuImage& i : g.images)
        if (i.texture) glDeleteTextures(1, &i.texture);
    if (g.flatVbo) glDeleteBuffers(1, &g.flatVbo);
    if (g.spaceVbo) glDeleteBuffers(1, &g.spaceVbo);
    if (g.instanceVbo) glDeleteBuffers(1, &g.instanceVbo);
    if (g.flatVao) glDeleteVertexArrays(1, &g.flatVao);
    if (g.nearestSampler) glDeleteSamplers(1, &g.nearestSampler);
    if (g.spaceVao) glDeleteVertexArrays(1, &g.spaceVao);
    if (g.primProgram) glDeleteProgram(g.primProgram);
    if (g.plainProgram) glDeleteProgram(g.plainProgram);
    if (g.modelProgram) glDeleteProgram(g.modelProgram);
    // Clears the names just deleted so they cannot be deleted twice, and empties the vectors,
    // after which old handles no longer resolve.
    g = Renderer{};
}

void rendererFlush() {
    if (g.ready) flushAll();
}

// Returns a plain GL texture name, not an image handle. It is not recorded in g.images, so
// rendererShutdown does not free it; that is left to deleteTexture.
unsigned createTexture(int width, int height, const void* rgba) {
    if (!g.ready) return 0;
    flushPrims();
    return makeTexture(width, height, rgba, GL_NEAREST);
}

// The rectangle must lie inside the texture and the source rows must be tightly packed. Invalid
// arguments are ignored without a report.
void updateTexture(unsigned texture, int x, int y, int width, int height, const void* rgba) {
    if (!g.ready || !texture || width <= 0 || height <= 0 || !rgba) return;
    // Draws still held back were made with the old contents.
    if (g.primKind != PrimKind::None && g.primTexture == texture) flushPrims();
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

void deleteTexture(unsigned texture) {
    if (!g.ready || !texture) return;
    // The open batch names this texture and must be drawn while it exists. GL may also hand the
    // same name out again, and the batch would then show another texture's contents.
    if (g.primKind != PrimKind::None && g.primTexture == texture) flushPrims();
    const GLuint t = texture;
    glDeleteTextures(1, &t);
}

// The vertices are copied or drawn before the return, so the caller may reuse its array at once.
// Texture 0 draws plain coloured triangles.
void drawTriangles2D(unsigned texture, const Vertex2D* vertices, int vertexCount) {
    if (!g.ready || !vertices || vertexCount < 3 || drawsNothing()) return;
    // Leftover vertices that do not make a triangle are dropped, so 8 become 6.
    vertexCount -= vertexCount % 3;
    // Text wholly off the screen is not worth a draw.
    float minX = vertices[0].x, maxX = minX, minY = vertices[0].y, maxY = minY;
    for (int i = 1; i < vertexCount; ++i) {
        minX = std::min(minX, vertices[i].x);
        maxX = std::max(maxX, vertices[i].x);
        minY = std::min(minY, vertices[i].y);
        maxY = std::max(maxY, vertices[i].y);
    }
    // Tests the bounding box of the whole call, not single triangles; a box that merely touches an
    // edge covers no pixel.
    if (maxX <= 0 || maxY <= 0 || minX >= kScreenWidth || minY >= kScreenHeight) return;
    while (vertexCount > 0) {
        // Longer lists are cut into capacity-sized parts, since beginPrims cannot make room for
        // more. The part must be a multiple of three so that no triangle is split between two
        // draws.
        const int chunk = std::min(vertexCount, kMax2DVertices - kMax2DVertices % 3);
        beginPrims(PrimKind::Flat, texture, true, chunk);
        pushFlat(vertices, chunk);
        vertices += chunk;
        vertexCount -= chunk;
    }
}

}  // namespace sdlkit

// ---------------------------------------------------------------- kit operations

namespace kit {

using sdlkit::g;

// Only the back buffer is accepted. Selecting it again still has an effect: the camera and clip
// distances return to their defaults, which is why pending draws go out first with the old view.
int setDrawTarget(int screen) {
    if (!g.ready || screen != kBackBuffer) return -1;
    sdlkit::flushAll();
    sdlkit::resetCamera();
    return 0;
}

int clearDrawScreen() {
    if (!g.ready) return -1;
    // Whatever is still held back would be cleared away anyway.
    sdlkit::discardPending();
    // glClear respects the depth mask, and a 2D batch leaves the mask off; without this line the
    // old depth values would survive. The next flush sets the mask again from the stored state.
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return 0;
}

int loadModel(const char* path) {
    if (!g.ready || !path) return -1;
    MqoModel source;
    if (!loadMqoFile(assetPath(path).c_str(), source)) return -1;
    sdlkit::GpuModel model;
    // On failure any GL names already created are released here, because the model never gets into
    // g.models and shutdown would not find them.
    if (!sdlkit::uploadModel(source, model)) {
        if (model.vbo) glDeleteBuffers(1, &model.vbo);
        if (model.vao) glDeleteVertexArrays(1, &model.vao);
        return -1;
    }
    // Moving copies the GL names along with the vectors; the local model has no destructor that
    // could delete them.
    g.models.push_back(std::move(model));
    return sdlkit::kModelHandleBase + static_cast<int>(g.models.size()) - 1;
}

// The unnamed second argument has no effect. Returns a handle for the drawing calls, or -1 if the
// file cannot be read or its data is incomplete.
int loadImage(const char* path, int) {
    if (!g.ready || !path) return -1;
    RgbaImage image;
    // The pixel count is checked against the stated size because glTexImage2D reads width * height
    // * 4 bytes without knowing how long the buffer is.
    if (!loadImageFile(assetPath(path).c_str(), image) || image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<std::size_t>(image.width) * image.height * 4)
        return -1;
    sdlkit::flushPrims();
    // Linear filtering suits scaled and turned images; draws at the image's own size switch to
    // nearest through exactQuad.
    const GLuint texture = sdlkit::makeTexture(image.width, image.height, image.pixels.data(), GL_LINEAR);
    if (!texture) return -1;
    g.images.push_back(sdlkit::GpuImage{texture, image.width, image.height});
    return sdlkit::kImageHandleBase + static_cast<int>(g.images.size()) - 1;
}

// Keeps the low eight bits of each part and does not clamp, so 256 becomes 0. The values 255, 128,
// 0 give 0xFF8000. The parameter g hides the renderer state inside this function.
Colour colourValue(int r, int g, int b) {
    return (static_cast<Colour>(r & 0xFF) << 16) | (static_cast<Colour>(g & 0xFF) << 8) |
           static_cast<Colour>(b & 0xFF);
}

int setBlendMode(int mode, int param) {
    if (mode != kBlendNone && mode != kBlendAlpha && mode != kBlendAdd) return -1;
    // Compares the clamped values, so going from 255 to 300 does not break the batch. The flush
    // has to come before the new mode is stored, because applyBlend reads the mode at flush time.
    if (g.ready && (mode != g.blendMode || std::clamp(param, 0, 255) != sdlkit::clampedParam()))
        sdlkit::flushPrims();
    g.blendMode = mode;
    g.blendParam = param;
    return 0;
}

// The right and bottom edges are exclusive once the corners are sorted: 10 to 20 covers pixels 10
// to 19. A box without width or height counts as success and draws nothing.
int drawBox(int x1, int y1, int x2, int y2, Colour colour, int filled) {
    if (!g.ready) return -1;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (x1 == x2 || y1 == y2 || sdlkit::drawsNothing()) return 0;
    // Room for the worst case, four border strips of 6 vertices each, is taken at once because the
    // pushes below do not check for space. A filled box uses 6 of them.
    sdlkit::beginPrims(sdlkit::PrimKind::Flat, 0, true, 24);
    const float l = static_cast<float>(x1), t = static_cast<float>(y1), r = static_cast<float>(x2),
                b = static_cast<float>(y2);
    if (filled) {
        sdlkit::pushRect(l, t, r, b, colour);
    } else {
        // The one-pixel border of the same pixels, corners drawn once.
        sdlkit::pushRect(l, t, r, t + 1, colour);
        // A box one pixel high is complete with its top row, and one of two rows needs no sides.
        // The sides leave out the top and bottom rows; overlapping corners would show darker or
        // brighter under blending.
        if (b - t > 1) sdlkit::pushRect(l, b - 1, r, b, colour);
        if (b - t > 2) {
            sdlkit::pushRect(l, t + 1, l + 1, b - 1, colour);
            if (r - l > 1) sdlkit::pushRect(r - 1, t + 1, r, b - 1, colour);
        }
    }
    return 0;
}

// The corners run top left, top right, bottom right, bottom left. The quad is drawn as two
// triangles, each mapping the texture linearly, so a shape that is not a parallelogram shows a
// bend along the diagonal.
int drawImageQuad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int image,
                  int transparent) {
    sdlkit::GpuImage* img = sdlkit::imageOf(image);
    if (!img) return -1;
    if (sdlkit::drawsNothing()) return 0;
    const float x[4] = {static_cast<float>(x1), static_cast<float>(x2), static_cast<float>(x3),
                        static_cast<float>(x4)};
    const float y[4] = {static_cast<float>(y1), static_cast<float>(y2), static_cast<float>(y3),
                        static_cast<float>(y4)};
    const float u[4] = {0, 1, 1, 0};
    const float v[4] = {0, 0, 1, 1};
    sdlkit::beginPrims(sdlkit::PrimKind::Flat, img->texture, transparent != 0, 6,
                       sdlkit::exactQuad(*img, x, y, u));
    // White at full alpha leaves the texture's colours unchanged.
    sdlkit::pushQuad(x, y, u, v, 255, 255, 255, 255);
    return 0;
}

int drawImageRotated(int centreX, int centreY, double scale, double angle, int image,
                     int transparent, int mirror) {
    sdlkit::GpuImage* img = sdlkit::imageOf(image);
    if (!img) return -1;
    if (sdlkit::drawsNothing()) return 0;
    // Half the scaled size, so the corners lie around the origin and turn about the image's
    // centre.
    const double hw = img->width * scale * 0.5, hh = img->height * scale * 0.5;
    const double c = std::cos(angle), s = std::sin(angle);
    const double cx[4] = {-hw, hw, hw, -hw};
    const double cy[4] = {-hh, -hh, hh, hh};
    float x[4], y[4];
    // The angle is in radians. At a quarter turn the top right corner (hw, -hh) lands at (hh, hw)
    // from the centre, which is the lower right.
    for (int i = 0; i < 4; ++i) {
        // Positive angles turn clockwise on the screen (y points down).
        x[i] = static_cast<float>(centreX + cx[i] * c - cy[i] * s);
        y[i] = static_cast<float>(centreY + cx[i] * s + cy[i] * c);
    }
    // Mirroring swaps only the texture's left and right, not the corners, so the image is flipped
    // first and then turned.
    const float u[4] = {mirror ? 1.0f : 0.0f, mirror ? 0.0f : 1.0f, mirror ? 0.0f : 1.0f,
                        mirror ? 1.0f : 0.0f};
    const float v[4] = {0, 0, 1, 1};
    sdlkit::beginPrims(sdlkit::PrimKind::Flat, img->texture, transparent != 0, 6,
                       sdlkit::exactQuad(*img, x, y, u));
    sdlkit::pushQuad(x, y, u, v, 255, 255, 255, 255);
    return 0;
}

// Depth settings are read when a batch is flushed, so draws already collected must go out before
// the change. Comparing as truth values means that 1 followed by 2 does not cause a needless
// flush.
int setDepthTest(int enabled) {
    if (!g.ready) return -1;
    if ((enabled != 0) != g.depthTest) sdlkit::flushAll();
    g.depthTest = enabled != 0;
    return 0;
}

int setDepthWrite(int enabled) {
    if (!g.ready) return -1;
    // Flushes both kinds of pending draws, as models and 3D polygons both take the mask from
    // applyDepth3D.
    if ((enabled != 0) != g.depthWrite) sdlkit::flushAll();
    g.depthWrite = enabled != 0;
    return 0;
}

int setCameraClip(float nearClip, float farClip) {
    // Written as negated comparisons so that NaN is refused too. A near distance of 0 would break
    // the perspective division.
    if (!g.ready || !(nearClip > 0.0f) || !(farClip > nearClip)) return -1;
    sdlkit::flushAll();
    g.nearClip = nearClip;
    g.farClip = farClip;
    sdlkit::updateCamera();
    return 0;
}

int setCameraPositionAndTarget(Vec3 position, Vec3 target) {
    if (!g.ready) return -1;
    const float eye[3] = {position.x, position.y, position.z};
    const float at[3] = {target.x, target.y, target.z};
    // An unchanged camera returns before the flush, so setting it again each frame does not split
    // batches. The test is bytewise: 0.0 and -0.0 count as different, which costs only a
    // recalculation.
    if (std::memcmp(eye, g.eye, sizeof eye) == 0 && std::memcmp(at, g.target, sizeof at) == 0) return 0;
    sdlkit::flushAll();
    std::memcpy(g.eye, eye, sizeof eye);
    std::memcpy(g.target, at, sizeof at);
    sdlkit::updateCamera();
    return 0;
}

// No flush is needed, since instances already collected carry their own copy of the transform. The
// same model can thus be moved and drawn many times in one batch.
int setModelPosition(int model, Vec3 position) {
    sdlkit::GpuModel* m = sdlkit::modelOf(model);
    if (!m) return -1;
    m->position[0] = position.x;
    m->position[1] = position.y;
    m->position[2] = position.z;
    return 0;
}

int setModelRotation(int model, Vec3 angles) {
    sdlkit::GpuModel* m = sdlkit::modelOf(model);
    if (!m) return -1;
    // Turned about x first, then y, then z: R = Rz * Ry * Rx.
    const double cx = std::cos(angles.x), sx = std::sin(angles.x);
    // Angles are in radians. With only z set to a quarter turn, the first column becomes (0, 1,
    // 0), so the model's x axis points along y.
    const double cy = std::cos(angles.y), sy = std::sin(angles.y);
    const double cz = std::cos(angles.z), sz = std::sin(angles.z);
    const double r[9] = {
        cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx,
        sz * cy, sz * sy * sx + cz * cx, sz * sy * cx - cz * sx,
        -sy,     cy * sx,                cy * cx,
    };
    // Stored row by row, as drawModel copies it into the instance rows. The matrix holds no scale,
    // and the culling depends on that when it uses radii unchanged.
    for (int i = 0; i < 9; ++i) m->rotation[i] = static_cast<float>(r[i]);
    return 0;
}

// Collects one instance with the model's present position and rotation; the GL draw follows at a
// later flush. A model out of view also returns 0.
int drawModel(int model) {
    sdlkit::GpuModel* m = sdlkit::modelOf(model);
    if (!m) return -1;
    if (m->chunks.empty()) return 0;
    const float* r = m->rotation;
    const float centre[3] = {
        r[0] * m->centre[0] + r[1] * m->centre[1] + r[2] * m->centre[2] + m->position[0],
        r[3] * m->centre[0] + r[4] * m->centre[1] + r[5] * m->centre[2] + m->position[1],
        r[6] * m->centre[0] + r[7] * m->centre[1] + r[8] * m->centre[2] + m->position[2],
    };
    // Tested before flushPrims, so that a model out of sight does not break up the primitive
    // batch.
    if (!sdlkit::sphereVisible(centre, m->radius)) return 0;
    sdlkit::flushPrims();
    // The slot is taken after this test, so the index stays below kMaxInstances. The flush also
    // sets m->pending to 0, which makes the model get listed again below.
    if (g.instanceCount == sdlkit::kMaxInstances) sdlkit::flushModels();
    sdlkit::Instance& inst = g.instances[static_cast<std::size_t>(g.instanceCount++)];
    inst.model = model - sdlkit::kModelHandleBase;
    for (int row = 0; row < 3; ++row) {
        inst.rows[row * 4 + 0] = r[row * 3 + 0];
        inst.rows[row * 4 + 1] = r[row * 3 + 1];
        inst.rows[row * 4 + 2] = r[row * 3 + 2];
        inst.rows[row * 4 + 3] = m->position[row];
    }
    // Listed at its first instance only; a second entry would make flushModels count and draw the
    // model twice.
    if (m->pending++ == 0) g.pendingModels.push_back(inst.model);
    return 0;
}

int drawPolygons3D(const RibbonVertex* vertices, int triangleCount, int texture, int transparent) {
    // The upper limit keeps the vertex count in an int: 2^24 * 3 is 50331648.
    if (!g.ready || !vertices || triangleCount <= 0 || triangleCount > (1 << 24)) return -1;
    GLuint tex = 0;
    // -1 asks for untextured polygons, while any other value must be a valid image handle.
    if (texture != -1) {
        sdlkit::GpuImage* img = sdlkit::imageOf(texture);
        if (!img) return -1;
        tex = img->texture;
    }
    // With depth writes off, an invisible draw changes nothing at all.
    if (sdlkit::drawsNothing() && !g.depthWrite) return 0;
    int remaining = triangleCount * 3;
    while (remaining > 0) {
        const int chunk = std::min(remaining, sdlkit::kMax3DVertices - sdlkit::kMax3DVertices % 3);
        // The plain program has no use for the transparency flag, so it is fixed to true without a
        // texture. Untextured calls with different flags can then share a batch.
        sdlkit::beginPrims(sdlkit::PrimKind::Space, tex, transparent != 0 || tex == 0, chunk);
        // The same opacity scan as in pushFlat, on the other vertex type; it lets fully opaque
        // polygons be drawn without blending.
        for (int i = 0; i < chunk && g.primOpaque; ++i) g.primOpaque = vertices[i].diffuse.a == 255;
        std::memcpy(&g.space[static_cast<std::size_t>(g.spaceCount)], vertices, sizeof(RibbonVertex) * chunk);
        g.spaceCount += chunk;
        vertices += chunk;
        remaining -= chunk;
    }
    return 0;
}

ColourRecord colourRecord(int r, int g, int b, int a) {
    return ColourRecord{static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g),
                        static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(a)};
}

int SaveDrawScreen(int x1, int y1, int x2, int y2, const char* fileName, int saveType, int, int, int) {
    if (!g.ready || !fileName || saveType != 0) return -1;
    // Clamping to the screen also guarantees that the result fits in g.readback. A rectangle that
    // is empty afterwards, or given with swapped corners, returns -1.
    x1 = std::clamp(x1, 0, sdlkit::kScreenWidth);
    x2 = std::clamp(x2, 0, sdlkit::kScreenWidth);
    y1 = std::clamp(y1, 0, sdlkit::kScreenHeight);
    y2 = std::clamp(y2, 0, sdlkit::kScreenHeight);
    if (x2 <= x1 || y2 <= y1) return -1;
    // Draws still held back belong to the picture and have to reach the back buffer before it is
    // read.
    sdlkit::flushAll();
    const int w = x2 - x1, h = y2 - y1;
    // Rows are written without padding, in keeping with the rowBytes used below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    // GL rows run bottom-up; the file writer takes the top row first.
    glReadPixels(x1, sdlkit::kScreenHeight - y2, w, h, GL_RGBA, GL_UNSIGNED_BYTE, g.readback.data());
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    std::uint8_t* px = g.readback.data();
    // Swaps rows from the outside inwards within the same buffer; with an odd height the middle
    // row is already in place.
    for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(px + top * rowBytes, px + (top + 1) * rowBytes, px + bottom * rowBytes);
    return writeBmp24(fileName, px, w, h) ? 0 : -1;
}

}  // namespace kit
