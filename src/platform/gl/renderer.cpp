// One OpenGL 3.3 core renderer for the 2D and 3D drawing of the kit, shared
// by the window backends: its programs, start, end and the frame's showing.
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
#include <cstring>
#include <string>

#include "platform/gl/renderer_internal.h"

namespace glkit {

Renderer g;

namespace {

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

const char* const kPrimFragmentShader = R"(#version 330 core
in vec4 vColour;
in vec2 vUV;
uniform sampler2D uTexture;
// 1: use the texture's alpha, 0: treat it as opaque, 2: a coverage texture
// (one byte a texel, in red) read as white with that alpha.
uniform float uTextureAlpha;
uniform float uAlphaScale;     // blend parameter / 255
out vec4 outColour;
void main() {
    vec4 t = texture(uTexture, vUV);
    t = uTextureAlpha > 1.5 ? vec4(1.0, 1.0, 1.0, t.r) : vec4(t.rgb, mix(1.0, t.a, uTextureAlpha));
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
layout(location = 5) in uint aMaterial;
// Per look: diffuse, emissive + ambient, specular (rgb, power).
layout(std140) uniform Materials { vec4 uMaterials[768]; };
uniform mat4 uViewProj;
uniform vec3 uEye;
out vec3 vColour;
void main() {
    int m = int(aMaterial) * 3;
    vec3 diffuse = uMaterials[m].rgb;
    vec3 base = uMaterials[m + 1].rgb;
    vec4 specular = uMaterials[m + 2];
    vec4 p = vec4(aPos, 1.0);
    vec3 world = vec3(dot(aRow0, p), dot(aRow1, p), dot(aRow2, p));
    vec3 n = vec3(dot(aRow0.xyz, aNormal), dot(aRow1.xyz, aNormal), dot(aRow2.xyz, aNormal));
    float nl = length(n);
    n = nl > 0.0 ? n / nl : vec3(0.0);
    const vec3 toLight = vec3(-0.57735027, 0.57735027, -0.57735027);
    float d = max(dot(n, toLight), 0.0);
    vec3 colour = base + diffuse * d;
    if (d > 0.0) {
        vec3 toEye = uEye - world;
        float el = length(toEye);
        vec3 h = normalize(toLight + (el > 0.0 ? toEye / el : vec3(0.0)));
        colour += specular.rgb * pow(max(dot(n, h), 0.0), max(specular.a, 0.0001));
    }
    vColour = min(colour, vec3(1.0));
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";

static_assert(kMaxArrangedMaterials * kMaterialVec4s == 768, "the model program's table of looks");

const char* const kModelFragmentShader = R"(#version 330 core
in vec3 vColour;
out vec4 outColour;
void main() { outColour = vec4(vColour, 1.0); }
)";

// The off-screen picture into the window: two triangles over the viewport,
// the fragment shader a bare texture read, which a software rasteriser runs as
// a plain copy or scaling loop instead of a compiled shader per pixel.
const char* const kPresentVertexShader = R"(#version 330 core
out vec2 vUV;
const vec2 kCorners[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(0.0, 1.0),
                                 vec2(0.0, 1.0), vec2(1.0, 0.0), vec2(1.0, 1.0));
void main() {
    vec2 c = kCorners[gl_VertexID];
    vUV = c;
    gl_Position = vec4(c * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kPresentFragmentShader = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uPicture;
out vec4 outColour;
void main() { outColour = texture(uPicture, vUV); }
)";

// ---------------------------------------------------------------- GL helpers

// The shaders are written for OpenGL 3.3 core. OpenGL ES 3.0 (WebGL 2) takes
// the same code under its own version line and a default float precision.
void setShaderSource(GLuint shader, const char* source) {
#if KESTRAVON_GLES
    const char* lineEnd = std::strchr(source, '\n');
    const char* parts[2] = {"#version 300 es\nprecision highp float;\n",
                            lineEnd != nullptr ? lineEnd + 1 : source};
    glShaderSource(shader, 2, parts, nullptr);
#else
    glShaderSource(shader, 1, &source, nullptr);
#endif
}

GLuint compileShader(GLenum type, const char* source, std::string& why) {
    const GLuint shader = glCreateShader(type);
    setShaderSource(shader, source);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        why = std::string("an OpenGL shader does not build: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint linkProgram(const char* vertexSource, const char* fragmentSource, std::string& why) {
    const GLuint vs = compileShader(GL_VERTEX_SHADER, vertexSource, why);
    const GLuint fs = compileShader(GL_FRAGMENT_SHADER, fragmentSource, why);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        why = std::string("an OpenGL program does not link: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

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

// The off-screen picture: colour (a texture, so that showing it is a plain
// texture read) and depth at the picture's size, and the program that shows
// it, made once. It is always read through a sampler.
bool makePictureTarget() {
    if (g.pictureFbo) return true;
    std::string why;
    if (!g.presentProgram) {
        g.presentProgram = linkProgram(kPresentVertexShader, kPresentFragmentShader, why);
        if (!g.presentProgram) return false;
        useProgram(g.presentProgram);
        glUniform1i(glGetUniformLocation(g.presentProgram, "uPicture"), 0);
    }
    glGenFramebuffers(1, &g.pictureFbo);
    glGenTextures(1, &g.pictureColour);
    glGenRenderbuffers(1, &g.pictureDepth);
    bindTexture(g.pictureColour);
#if KESTRAVON_GLES
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kScreenWidth, kScreenHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
#else
    // Stored blue first, as windows are: Mesa's software rasteriser copies and
    // scales only that order on its fast path.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kScreenWidth, kScreenHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
#endif
    bindTexture(0);
    glBindRenderbuffer(GL_RENDERBUFFER, g.pictureDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kScreenWidth, kScreenHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, g.pictureFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.pictureColour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.pictureDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
    // Without it the picture keeps going straight to the window, unscaled.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &g.pictureFbo);
    glDeleteTextures(1, &g.pictureColour);
    glDeleteRenderbuffers(1, &g.pictureDepth);
    g.pictureFbo = g.pictureColour = g.pictureDepth = 0;
    return false;
}

// Puts the off-screen picture into the window at the largest size that keeps
// its 2:1, centred between black bars: texel for texel (nearest) at a whole
// multiple of its size, filtered otherwise.
void showPicture(int drawableWidth, int drawableHeight) {
    int width = drawableWidth, height = drawableWidth / 2;
    if (static_cast<long>(drawableWidth) * kScreenHeight > static_cast<long>(drawableHeight) * kScreenWidth) {
        height = drawableHeight;
        width = drawableHeight * 2;
    }
    const bool wholeMultiple = width % kScreenWidth == 0 && width / kScreenWidth == height / kScreenHeight;
    const int x = (drawableWidth - width) / 2, y = (drawableHeight - height) / 2;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Only the bars need black: a software rasteriser pays for every pixel
    // cleared, and the picture covers the rest.
    if (width != drawableWidth || height != drawableHeight) {
        glViewport(0, 0, drawableWidth, drawableHeight);
        glEnable(GL_SCISSOR_TEST);
        const int bars[2][4] = {
            {0, 0, x > 0 ? x : drawableWidth, x > 0 ? drawableHeight : y},
            {x > 0 ? x + width : 0, y > 0 ? y + height : 0, x > 0 ? drawableWidth - x - width : drawableWidth,
             y > 0 ? drawableHeight - y - height : drawableHeight},
        };
        for (const auto& bar : bars) {
            if (bar[2] <= 0 || bar[3] <= 0) continue;
            glScissor(bar[0], bar[1], bar[2], bar[3]);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
    }
    glViewport(x, y, width, height);
    useProgram(g.presentProgram);
    bindVertexArray(g.flatVao);
    setCapability(GL_BLEND, g.state.blend, false);
    setCapability(GL_DEPTH_TEST, g.state.depthTest, false);
    setCulling(false);
    bindTexture(g.pictureColour);
    bindSampler(wholeMultiple ? g.nearestSampler : g.linearSampler);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    // Not left bound while the next frame draws into it.
    bindTexture(0);
}

}  // namespace

bool rendererInit(ProcLoader load, std::string& why, WindowPicture window) {
    if (g.ready) return true;
    if (!loadGlFunctions(load, why)) return false;
    g.primProgram = linkProgram(kPrimVertexShader, kPrimFragmentShader, why);
    g.plainProgram = linkProgram(kPrimVertexShader, kPlainFragmentShader, why);
    g.modelProgram = linkProgram(kModelVertexShader, kModelFragmentShader, why);
    if (!g.primProgram || !g.plainProgram || !g.modelProgram) {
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
    glUniformBlockBinding(g.modelProgram, glGetUniformBlockIndex(g.modelProgram, "Materials"), 0);
    glUseProgram(g.primProgram);
    glUniform1i(g.uPrimTexture, 0);

    // Screen pixels (origin top-left, y down) to clip space.
    g.screenMatrix = glmath::identity();
    g.screenMatrix.m[0] = 2.0f / kScreenWidth;
    g.screenMatrix.m[5] = -2.0f / kScreenHeight;
    g.screenMatrix.m[12] = -1.0f;
    g.screenMatrix.m[13] = 1.0f;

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


    g.flat.reset(new Vertex2D[kMax2DVertices]);
    g.space.reset(new SpaceVertex[kMax3DVertices]);
    g.instances.reset(new Instance[kMaxInstances]);
    g.instanceStaging.reset(new float[static_cast<std::size_t>(kMaxInstances) * 12]);
    g.pendingModels.reserve(256);
    g.flatCount = g.spaceCount = g.instanceCount = 0;
    g.primKind = PrimKind::None;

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

void rendererShutdown() {
    textShutdown();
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

int picturesSaved() { return g.picturesSaved; }

void rendererFlush() {
    if (g.ready) flushAll();
}

void bindPictureTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, g.offscreen ? g.pictureFbo : 0);
    glViewport(0, 0, kScreenWidth, kScreenHeight);
}

void afterFirstPicture(void (*job)(int), int which) {
    if (job != nullptr) g.later.push_back(Renderer::Later{job, which});
}

void doLaterWork() {
    // The title's first picture is drawn in the first frame and shown by the
    // second one's present.
    if (g.framesShown < 2 || g.laterDone == g.later.size()) return;
    const Renderer::Later piece = g.later[g.laterDone++];
    piece.job(piece.which);
    if (g.laterDone == g.later.size()) {
        g.later.clear();
        g.later.shrink_to_fit();
        g.laterDone = 0;
    }
}

void rendererPresent(int drawableWidth, int drawableHeight) {
    if (!g.ready) return;
    ++g.framesShown;
    flushAll();
    if (g.offscreen && drawableWidth > 0 && drawableHeight > 0)
        showPicture(drawableWidth, drawableHeight);
    // The next frame goes where this window size wants it. A window of the
    // picture's own size shows it without any further pass.
    const bool native = drawableWidth == kScreenWidth && drawableHeight == kScreenHeight;
    g.offscreen = g.alwaysOffscreen || (!native && makePictureTarget());
    bindPictureTarget();
}

}  // namespace glkit
