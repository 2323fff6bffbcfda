/*
 * Fills the global table of OpenGL pointers in two stages, first the name lookups, then a version
 * query made through the pointers just found. A failure at either stage leaves the table all null
 * and a one-line reason in `why`.
 */
#include "platform/gl/gl_api.h"

#include <cstdio>

namespace glkit {

GlFunctions gl;

bool loadGlFunctions(ProcLoader load, std::string& why) {
    gl = GlFunctions{};
    if (load == nullptr) {
        why = "no OpenGL entry points";
        return false;
    }
// For ActiveTexture this asks for "glActiveTexture". The `return false` leaves loadGlFunctions
// itself, so `why` names just the first missing entry.
#define KESTRAVON_GL_LOAD(type, name)                                                \
    gl.name = reinterpret_cast<type>(load("gl" #name));                             \
    if (gl.name == nullptr) {                                                       \
        why = "OpenGL 3.3 is not available (gl" #name " is missing)";               \
        gl = GlFunctions{};                                                         \
        return false;                                                               \
    }
    KESTRAVON_GL_FUNCTIONS(KESTRAVON_GL_LOAD)
#undef KESTRAVON_GL_LOAD

    // An entry point can exist while the context is older than asked for.
    // OpenGL ES 3.0 (WebGL 2) has everything the renderer takes from 3.3.
    constexpr GLint kMinorNeeded = KESTRAVON_GLES ? 0 : 3;
    constexpr const char* kNeeded = KESTRAVON_GLES ? "WebGL 2" : "OpenGL 3.3";
    // A context before 3.0 does not know these queries and leaves the zeros in place, which the
    // test below rejects.
    GLint major = 0, minor = 0;
    gl.GetIntegerv(GL_MAJOR_VERSION, &major);
    gl.GetIntegerv(GL_MINOR_VERSION, &minor);
    if (major < 3 || (major == 3 && minor < kMinorNeeded)) {
        // Read before the table is cleared, since GetString is called through it.
        const char* version = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
        char text[160];
        std::snprintf(text, sizeof text, "%s is not available (the driver offers %s)", kNeeded,
                      version != nullptr ? version : "an older version");
        why = text;
        gl = GlFunctions{};
        return false;
    }
    return true;
}

}  // namespace glkit
