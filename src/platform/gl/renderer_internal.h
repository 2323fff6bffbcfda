// Inside the shared renderer: its state and the steps its files share.
// Nothing is drawn at the moment of a kit call: draws are collected and
// issued in as few GL calls as the drawing order allows (primitives.cpp
// for primitives, models.cpp for model instances).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/assets/formats/model_arrange.h"
#include "platform/gl/draw2d.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/gl_math.h"
#include "platform/kit.h"


namespace glkit {

using glmath::Mat4;

constexpr int kModelHandleBase = 0x20000;
constexpr int kImageHandleBase = 0x40000;

constexpr int kMax2DVertices = 24576;
constexpr int kMax3DVertices = 12288;
constexpr int kMaxInstances = 4096;
constexpr float kPi = 3.14159265358979f;

// Model vertex naming its look in the model's table of them, and a run of
// vertices drawn at once (formats/model_arrange.h).
using GpuVertex = ArrangedVertex;
using GpuChunk = ArrangedChunk;
// A model's looks as the model program reads them: three vec4 each
// (diffuse, emissive + ambient, specular with its power), as many as any model may have.
constexpr int kMaterialVec4s = 3;
constexpr std::size_t kMaterialTableBytes = kMaxArrangedMaterials * kMaterialVec4s * 4 * sizeof(float);

// Below this size on the screen (the bounding sphere's diameter, in pixels)
// a model is drawn as its stand-in: a block is then about four pixels
// across, too small to show its panels, and its dozens of triangles cost a
// software rasteriser as much as a large one.
constexpr float kStandInPixels = 7.0f;

// A stream of vertices (or instances) drawn soon after they are written: one
// buffer, each batch written after the last, in parts that are written again
// only once the draws reading them are done (batch.cpp).
constexpr int kStreamParts = 4;
struct StreamBuffer {
    GLuint vbo = 0;
    GLsizeiptr partBytes = 0;   // the buffer holds kStreamParts of them
    GLsizeiptr used = 0;   // where the last batch ended
    int unfenced = 0;      // the first part written since fences were last set
#if !KESTRAVON_GLES
    GLsync fences[kStreamParts] = {};
#endif
};

struct GpuModel {
    std::string path;   // its file, read again when the context is made anew
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint materials = 0;   // uniform buffer of its looks
    std::vector<GpuChunk> chunks;   // one for small models
    std::vector<std::pair<float, int>> visible;  // scratch for the flush, sized like chunks
    float centre[3] = {0, 0, 0};    // model-space bounding sphere
    float radius = 0.0f;
    // +1 when every triangle's corners turn counter-clockwise about its
    // normals (seen from the side the normals point to), -1 when all turn the
    // other way; 0 when they disagree. A model that agrees throughout lights
    // only the faces its normals show, so its back faces can be culled.
    int winding = 0;
    float position[3] = {0, 0, 0};
    float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // row-major 3x3
    // A box over the model's bounds whose faces carry the average look of
    // what the model shows from each side: drawn in its place where it is
    // only a few pixels across (count 0: the model has none).
    GpuChunk standIn{0, 0, {0, 0, 0}, 0};
    int pending = 0;       // instances collected since the last flush
    int pendingBase = 0;   // first instance of this model in the staging order
    int pendingFar = 0;    // of those, drawn as the stand-in (after the others)
    int nearCount = 0;     // scratch for the flush
};

struct GpuImage {
    GLuint texture = 0;
    int width = 0;
    int height = 0;
    std::string path;   // its file, read again when the context is made anew
};

struct Instance {
    int model;
    bool distant;    // drawn as the model's stand-in
    float rows[12];  // 3x4 world transform, row-major
};

enum class PrimKind { None, Flat, Space };

// What the renderer last set of OpenGL's state, so that a flush sets only what
// changed (each call costs the CPU, and in a browser a call into JavaScript).
// -1 and ~0u: not known, set on first use. Depth func (LEQUAL), blend equation
// (add), cull face (back), clear values and the texture unit never change
// after the start.
struct GlState {
    GLuint program = ~0u, vao = ~0u, arrayBuffer = ~0u, texture = ~0u, sampler = ~0u, materials = ~0u;
    int blend = -1, blendAdd = -1, depthTest = -1, depthWrite = -1, cull = -1;
    GLenum frontFace = 0;
    // Uniforms: which matrix each program holds (0 the screen's, otherwise the
    // camera's stamp), and the last values set.
    std::uint32_t primMatrix = ~0u, plainMatrix = ~0u, modelCamera = ~0u;
    float primAlphaScale = -1.0f, plainAlphaScale = -1.0f, primTextureAlpha = -1.0f;
};

struct Renderer {
    bool ready = false;

    GLuint primProgram = 0;
    GLint uPrimMatrix = -1, uPrimTextureAlpha = -1, uPrimAlphaScale = -1, uPrimTexture = -1;
    GLuint plainProgram = 0;
    GLint uPlainMatrix = -1, uPlainAlphaScale = -1;
    GLuint modelProgram = 0;
    GLint uModelViewProj = -1, uModelEye = -1;

    // The game picture is drawn straight into the window while the window
    // shows it at its own size, and otherwise into this off-screen target,
    // which the showing scales into the window.
    GLuint pictureFbo = 0, pictureColour = 0, pictureDepth = 0;   // colour: a texture
    bool offscreen = false;
    bool alwaysOffscreen = false;   // the window has no depth buffer
    GLuint presentProgram = 0;
    GLuint linearSampler = 0;   // for the picture scaled by other than a whole multiple

    GLuint flatVao = 0, spaceVao = 0;
    StreamBuffer flatStream, spaceStream, instanceStream;
    GLuint nearestSampler = 0;  // for images drawn at their own size

    // Drawing state.
    int blendMode = kit::kBlendNone;
    int blendParam = 0;
    bool depthTest = false;
    bool depthWrite = false;
    float eye[3] = {0, 0, 0};
    float target[3] = {0, 0, 1};
    float nearClip = 10.0f;
    float farClip = 10000.0f;
    float projYScale = 1.0f;   // 1 / tan(half the vertical field of view)
    Mat4 viewProj = glmath::identity();
    std::uint32_t cameraStamp = 1;   // changes with viewProj; never 0
    float frustum[6][4] = {};
    Mat4 screenMatrix = glmath::identity();

    // Pending primitives.
    PrimKind primKind = PrimKind::None;
    GLuint primTexture = 0;
    bool primTextureAlpha = true;
    bool primCoverage = false;  // the texture is a glyph atlas page (one byte a texel)
    bool primExact = false;   // texels land one to one on pixel centres
    bool primOpaque = true;   // every pixel of the batch has alpha 255
    // The streams below are made with new[] and never cleared: only the pages
    // a frame writes take memory.
    std::unique_ptr<Vertex2D[]> flat;      // kMax2DVertices long; flatCount of them in use
    int flatCount = 0;
    // The screen pixels the pending 2D primitives may touch, and the planes
    // through its edges (left, right, top, bottom; inward normals) in world
    // space for the current camera, made when first needed.
    float flatArea[4] = {0, 0, 0, 0};   // left, top, right, bottom
    float flatPlanes[4][4] = {};
    bool flatPlanesReady = false;
    std::unique_ptr<SpaceVertex[]> space;  // kMax3DVertices long; spaceCount in use
    int spaceCount = 0;

    // Pending model instances.
    std::unique_ptr<Instance[]> instances;  // kMaxInstances long; instanceCount in use
    int instanceCount = 0;
    std::unique_ptr<float[]> instanceStaging;  // kMaxInstances * 12
    std::vector<int> pendingModels;      // models with pending instances, in order of first use

    std::vector<GpuModel> models;
    std::vector<GpuImage> images;
    std::vector<std::uint8_t> readback;  // for captures: made screen-sized by the first one
    void (*pictureSaved)(const char* fileName) = nullptr;

    GlState state;
};

extern Renderer g;

// state_cache.cpp
// OpenGL state through GlState: each call only where the value changes.
void useProgram(GLuint program);
void bindVertexArray(GLuint vao);
void bindArrayBuffer(GLuint buffer);
void bindTexture(GLuint texture);   // on unit 0, the only one used
void setCulling(bool on, GLenum frontFace = GL_CCW);
void setCapability(GLenum capability, int& last, bool on);
void bindSampler(GLuint sampler);   // on unit 0; 0 for the texture's own filtering
void bindMaterials(GLuint buffer);  // a model's looks, for the model program
void setDepthMask(bool on);
void setUniform(GLint location, float value, float& last);

// stream_ring.cpp
// Room for a few frames of the usual batches, and for the largest one.
constexpr GLsizeiptr kStreamBytes = 256 * 1024;
void makeStream(StreamBuffer& stream, GLsizeiptr largestBatch);
void releaseStream(StreamBuffer& stream);
// Binds the stream, writes `bytes` into it at a multiple of `stride` and
// returns the index of the first element written, in strides.
GLint writeStream(StreamBuffer& stream, const void* data, GLsizeiptr bytes, GLsizeiptr stride);

// textures.cpp
// RGBA pixels, or (coverage) one byte a texel sampled as white with that alpha.
GLuint makeTexture(int width, int height, const void* pixels, GLint filter, bool coverage = false);
GpuImage* imageOf(int handle);

// camera.cpp
void updateCamera();
void resetCamera();
// Inline: the column pass asks both of every block, a thousand times a frame.
inline bool sphereVisible(const float centre[3], float radius) {
    for (const auto& plane : g.frustum) {
        const float d = plane[0] * centre[0] + plane[1] * centre[1] + plane[2] * centre[2] + plane[3];
        if (d < -radius) return false;
    }
    return true;
}
// False only when a sphere cannot reach a pixel the pending 2D primitives touch,
// so a model there may be drawn before them with the same picture.
bool sphereMeetsFlat(const float centre[3], float radius);

// primitives.cpp
int clampedParam();
// Alpha and additive blending at parameter 0 leave the picture as it is.
bool drawsNothing();
void applyDepth3D();
// Draws the pending primitives, and before them the model instances still
// held back (all of which were called before those primitives, or touch
// none of their pixels).
void flushPrims();
void flushAll();
void discardPending();
// Makes room for `vertices` more primitive vertices of one kind and texture.
void beginPrims(PrimKind kind, GLuint texture, bool textureAlpha, int vertices, bool exact = false);
void pushFlat(const Vertex2D* vertices, int count);
void pushQuad(const float x[4], const float y[4], const float u[4], const float v[4],
              std::uint8_t r, std::uint8_t gr, std::uint8_t b, std::uint8_t a);
void pushRect(float x1, float y1, float x2, float y2, Colour colour);
bool exactQuad(const GpuImage& image, const float x[4], const float y[4], const float u[4]);

// shaders.cpp
extern const char* const kPrimVertexShader;
extern const char* const kPrimFragmentShader;
extern const char* const kPlainFragmentShader;
extern const char* const kModelVertexShader;
extern const char* const kModelFragmentShader;
extern const char* const kPresentVertexShader;
extern const char* const kPresentFragmentShader;
// 0 when the program does not build; `why` then says so.
GLuint linkProgram(const char* vertexSource, const char* fragmentSource, std::string& why);

// present.cpp
// The off-screen picture and the program that shows it, made once; false
// when the driver cannot make it.
bool makePictureTarget();
// The framebuffer the game picture is drawn into, bound for drawing and reading.
void bindPictureTarget();

// models.cpp
inline GpuModel* modelOf(int handle) {
    const int index = handle - kModelHandleBase;
    if (!g.ready || index < 0 || index >= static_cast<int>(g.models.size())) return nullptr;
    return &g.models[static_cast<std::size_t>(index)];
}
bool uploadModel(const ArrangedModel& source, GpuModel& out);
void releaseModel(GpuModel& model);
void flushModels();

// text.cpp
void textShutdown();
// The fonts' textures belonged to a lost context: each is made again from its
// glyph atlas (kept in memory) when next drawn with.
void textForgetTextures();

}  // namespace glkit
