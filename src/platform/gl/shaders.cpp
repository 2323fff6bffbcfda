// The renderer's programs: their sources, written for OpenGL 3.3 core, and
// how they are built.
#include <cstring>
#include <string>

#include "platform/gl/renderer_internal.h"

namespace glkit {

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

// The two tests on uTextureAlpha work as follows: 2 exceeds 1.5 and takes the coverage branch,
// while 0 and 1 go to mix, which yields 1.0 and t.a. A coverage texel of 0.5 under a vertex alpha
// of 1.0 and a uAlphaScale of 0.5 leaves alpha 0.25. The colour is not multiplied by that alpha,
// so weighting by it is left to the blend function.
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

// The shader text cannot see the C++ constants, so its array size is a literal held equal to them
// here. Each look takes three vec4s: material 255 starts at 765 and ends at 767, the last element.
// The factor 3 in the shader is a literal too and must change together with kMaterialVec4s.
static_assert(kMaxArrangedMaterials * kMaterialVec4s == 768, "the model program's table of looks");

// Lighting arrives already computed and clamped per vertex, so this only interpolates it. Alpha is
// fixed at 1.0, so blending by source alpha leaves a model opaque.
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

// vUV runs from 0 to 1 across the viewport, so the whole picture is stretched over it, and the
// texture's filtering decides how it scales.
const char* const kPresentFragmentShader = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uPicture;
out vec4 outColour;
void main() { outColour = texture(uPicture, vUV); }
)";

namespace {

// ---------------------------------------------------------------- GL helpers

// The shaders are written for OpenGL 3.3 core. OpenGL ES 3.0 (WebGL 2) takes
// the same code under its own version line and a default float precision.
void setShaderSource(GLuint shader, const char* source) {
#if KESTRAVON_GLES
    // A version line has to come before the rest of the source, so the desktop one is cut off
    // rather than preceded by a second.
    const char* lineEnd = std::strchr(source, '\n');
    // GL joins the two strings in order. The second starts just after the first newline, or is the
    // whole source when there is none.
    const char* parts[2] = {"#version 300 es\nprecision highp float;\n",
                            lineEnd != nullptr ? lineEnd + 1 : source};
    // Null lengths tell GL that each string ends at its terminating zero.
    glShaderSource(shader, 2, parts, nullptr);
#else
    glShaderSource(shader, 1, &source, nullptr);
#endif
}

// Returns a shader the caller must delete, or 0 with the reason in why. On success why is left
// untouched.
GLuint compileShader(GLenum type, const char* source, std::string& why) {
    const GLuint shader = glCreateShader(type);
    setShaderSource(shader, source);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Zero-filled, so it is a valid empty string even if GL writes no log; a longer log is cut
        // to 1023 characters.
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        why = std::string("an OpenGL shader does not build: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// Returns a program the caller owns, or 0 with the reason in why. Both stages are compiled before
// either is checked, so if both fail, why holds the fragment shader's message, written last.
GLuint linkProgram(const char* vertexSource, const char* fragmentSource, std::string& why) {
    const GLuint vs = compileShader(GL_VERTEX_SHADER, vertexSource, why);
    const GLuint fs = compileShader(GL_FRAGMENT_SHADER, fragmentSource, why);
    if (!vs || !fs) {
        // One stage may have compiled although the other failed, and it would otherwise leak.
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // A shader still attached is only marked for deletion and goes when the program does, so
    // deleting the program on a failed link releases both shaders as well.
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

}  // namespace glkit
