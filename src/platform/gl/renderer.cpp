// One OpenGL 3.3 core renderer for the 2D and 3D drawing of the kit, shared
// by the window backends: its start and its end.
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
#include <cstddef>
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/assets/asset_folder.h"
#include "platform/assets/formats/image_decode.h"
#include "platform/assets/formats/model_arrange.h"
#include "platform/core/later_work.h"
#include "platform/gl/renderer_internal.h"

namespace glkit {

Renderer g;

namespace {

// A sampler of the picture or an image: clamped at the edges, filtered so.
GLuint makeSampler(GLint filter) {
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, filter);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, filter);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return sampler;
}

// The programs, the streams and their vertex arrays, the samplers and the
// state no draw changes: at the start, and again for a context given back.
bool makeObjects(std::string& why) {
    g.primProgram = linkProgram(kPrimVertexShader, kPrimFragmentShader, why);
    g.plainProgram = linkProgram(kPrimVertexShader, kPlainFragmentShader, why);
    g.modelProgram = linkProgram(kModelVertexShader, kModelFragmentShader, why);
    if (!g.primProgram || !g.plainProgram || !g.modelProgram) return false;
    g.uPrimMatrix = glGetUniformLocation(g.primProgram, "uMatrix");
    g.uPrimTextureAlpha = glGetUniformLocation(g.primProgram, "uTextureAlpha");
    g.uPrimAlphaScale = glGetUniformLocation(g.primProgram, "uAlphaScale");
    g.uPrimTexture = glGetUniformLocation(g.primProgram, "uTexture");
    g.uPlainMatrix = glGetUniformLocation(g.plainProgram, "uMatrix");
    g.uPlainAlphaScale = glGetUniformLocation(g.plainProgram, "uAlphaScale");
    g.uModelViewProj = glGetUniformLocation(g.modelProgram, "uViewProj");
    g.uModelEye = glGetUniformLocation(g.modelProgram, "uEye");
    glUniformBlockBinding(g.modelProgram, glGetUniformBlockIndex(g.modelProgram, "Materials"), 0);
    glUseProgram(g.primProgram);
    glUniform1i(g.uPrimTexture, 0);

    glGenVertexArrays(1, &g.flatVao);
    glBindVertexArray(g.flatVao);
    makeStream(g.flatStream, kMax2DVertices * sizeof(Vertex2D));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D),
                          reinterpret_cast<const void*>(offsetof(Vertex2D, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex2D),
                          reinterpret_cast<const void*>(offsetof(Vertex2D, r)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D),
                          reinterpret_cast<const void*>(offsetof(Vertex2D, u)));

    glGenVertexArrays(1, &g.spaceVao);
    glBindVertexArray(g.spaceVao);
    makeStream(g.spaceStream, kMax3DVertices * sizeof(SpaceVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpaceVertex),
                          reinterpret_cast<const void*>(offsetof(SpaceVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SpaceVertex),
                          reinterpret_cast<const void*>(offsetof(SpaceVertex, r)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(SpaceVertex),
                          reinterpret_cast<const void*>(offsetof(SpaceVertex, u)));
    glBindVertexArray(0);

    g.nearestSampler = makeSampler(GL_NEAREST);
    g.linearSampler = makeSampler(GL_LINEAR);

    makeStream(g.instanceStream, kMaxInstances * 12 * sizeof(float));

    // The state no draw changes, once; the rest is set as draws need it.
    g.state = GlState{};
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDepthFunc(GL_LEQUAL);
    glBlendEquation(GL_FUNC_ADD);
    glActiveTexture(GL_TEXTURE0);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glViewport(0, 0, kScreenWidth, kScreenHeight);
    return true;
}

}  // namespace

bool rendererInit(ProcLoader load, std::string& why, WindowPicture window) {
    if (g.ready) return true;
    if (!loadGlFunctions(load, why)) return false;

    // Screen pixels (origin top-left, y down) to clip space.
    g.screenMatrix = glmath::identity();
    g.screenMatrix.m[0] = 2.0f / kScreenWidth;
    g.screenMatrix.m[5] = -2.0f / kScreenHeight;
    g.screenMatrix.m[12] = -1.0f;
    g.screenMatrix.m[13] = 1.0f;

    g.flat.reset(new Vertex2D[kMax2DVertices]);
    g.space.reset(new SpaceVertex[kMax3DVertices]);
    g.instances.reset(new Instance[kMaxInstances]);
    g.instanceStaging.reset(new float[static_cast<std::size_t>(kMaxInstances) * 12]);
    g.pendingModels.reserve(256);
    g.flatCount = g.spaceCount = g.instanceCount = 0;
    g.primKind = PrimKind::None;

    if (!makeObjects(why)) {
        rendererShutdown();
        return false;
    }
    g.blendMode = kit::kBlendNone;
    g.blendParam = 0;
    g.depthTest = false;
    g.depthWrite = false;
    resetCamera();
    g.ready = true;
    g.alwaysOffscreen = window == WindowPicture::AlwaysCopied;
    if (g.alwaysOffscreen) {
        // Without it nothing 3D could be drawn: the window has no depth.
        if (!makePictureTarget()) {
            why = "the OpenGL driver cannot draw into an off-screen picture";
            rendererShutdown();
            return false;
        }
        g.offscreen = true;
        bindPictureTarget();
    }
    return true;
}

bool rendererRestore(std::string& why) {
    if (!g.ready) return false;
    // Whatever was collected went to the lost context, and every name of it
    // is void now: forgotten, not deleted (the new context never made them).
    discardPending();
    g.primProgram = g.plainProgram = g.modelProgram = g.presentProgram = 0;
    g.flatVao = g.spaceVao = 0;
    for (StreamBuffer* stream : {&g.flatStream, &g.spaceStream, &g.instanceStream}) *stream = StreamBuffer{};
    g.nearestSampler = g.linearSampler = 0;
    g.pictureFbo = g.pictureColour = g.pictureDepth = 0;
    textForgetTextures();
    // The new context may hand out the same names again: what the cache says
    // is bound means nothing now.
    g.state = GlState{};
    if (!makeObjects(why)) return false;

    for (GpuModel& model : g.models) {
        ArrangedModel source;
        GpuModel fresh;
        if (!loadArrangedModel(assetPath(model.path.c_str()).c_str(), source) || !uploadModel(source, fresh)) {
            why = "the model " + model.path + " cannot be made again";
            return false;
        }
        fresh.path = std::move(model.path);
        std::copy(model.position, model.position + 3, fresh.position);
        std::copy(model.rotation, model.rotation + 9, fresh.rotation);
        model = std::move(fresh);
    }
    for (GpuImage& image : g.images) {
        RgbaImage pixels;
        if (!loadImageFile(assetPath(image.path.c_str()).c_str(), pixels) || pixels.width != image.width ||
            pixels.height != image.height) {
            why = "the image " + image.path + " cannot be made again";
            return false;
        }
        image.texture = makeTexture(pixels.width, pixels.height, pixels.pixels.data(), GL_LINEAR);
        if (!image.texture) {
            why = "the image " + image.path + " cannot be made again";
            return false;
        }
    }
    // The picture goes where it went before.
    if (g.offscreen && !makePictureTarget()) {
        why = "the off-screen picture cannot be made again";
        return false;
    }
    bindPictureTarget();
    return true;
}

void rendererShutdown() {
    textShutdown();
    laterwork::dropAll();
    // Without entry points nothing was ever made.
    if (gl.DeleteBuffers == nullptr) {
        g = Renderer{};
        return;
    }
    for (GpuModel& m : g.models) releaseModel(m);
    for (GpuImage& i : g.images)
        if (i.texture) glDeleteTextures(1, &i.texture);
    for (StreamBuffer* stream : {&g.flatStream, &g.spaceStream, &g.instanceStream}) releaseStream(*stream);
    if (g.flatVao) glDeleteVertexArrays(1, &g.flatVao);
    if (g.nearestSampler) glDeleteSamplers(1, &g.nearestSampler);
    if (g.linearSampler) glDeleteSamplers(1, &g.linearSampler);
    if (g.presentProgram) glDeleteProgram(g.presentProgram);
    if (g.spaceVao) glDeleteVertexArrays(1, &g.spaceVao);
    if (g.primProgram) glDeleteProgram(g.primProgram);
    if (g.plainProgram) glDeleteProgram(g.plainProgram);
    if (g.modelProgram) glDeleteProgram(g.modelProgram);
    if (g.pictureFbo) glDeleteFramebuffers(1, &g.pictureFbo);
    if (g.pictureColour) glDeleteTextures(1, &g.pictureColour);
    if (g.pictureDepth) glDeleteRenderbuffers(1, &g.pictureDepth);
    g = Renderer{};
    gl = GlFunctions{};
}

bool rendererReady() { return g.ready; }

void onPictureSaved(void (*saved)(const char* fileName)) { g.pictureSaved = saved; }

void rendererFlush() {
    if (g.ready) flushAll();
}

}  // namespace glkit
