/*
 * Replaces the entry points in the renderer's gl table with wrappers that add to a tally and then
 * call the driver's own function. install() sorts each entry point into a group by its name, once,
 * and each wrapped call afterwards passes through count(). totals() hands out a copy of the tally,
 * and since() subtracts an earlier copy, so a stretch of work is measured by taking one copy
 * before it. The tally is a plain global without a lock, so the calls must come from one thread.
 */
#include "gl_calls.h"

#include <cstring>

#include "platform/gl/gl_api.h"

namespace glcalls {

namespace {

enum Kind { kOther, kDraw, kState, kUpload };

Counts g_counts;

// Names are compared whole and without the gl prefix, as they stand in the table. One that is in
// no list becomes kOther and shows only in the total, so a new entry point has to be listed here
// to count in a group.
Kind kindOf(const char* name) {
    static const char* const draws[] = {"DrawArrays", "DrawArraysInstanced", "Clear"};
    static const char* const uploads[] = {"BufferData", "BufferSubData", "MapBufferRange", "TexImage2D",
                                         "TexSubImage2D"};
    static const char* const state[] = {
        "ActiveTexture", "BindBuffer", "BindFramebuffer", "BindSampler", "BindTexture", "BindVertexArray",
        "BlendEquation", "BlendFuncSeparate", "ClearColor", "ClearDepth", "CullFace", "DepthFunc",
        "DepthMask", "Disable", "Enable", "FrontFace", "Uniform1f", "Uniform1i", "Uniform3fv",
        "UniformMatrix4fv", "UseProgram", "VertexAttribPointer", "Viewport", "PixelStorei",
        "VertexAttribDivisor", "EnableVertexAttribArray", "ReadBuffer", "Scissor", "BindBufferBase",
        "VertexAttribIPointer", "UniformBlockBinding"};
    for (const char* n : draws)
        if (std::strcmp(n, name) == 0) return kDraw;
    for (const char* n : uploads)
        if (std::strcmp(n, name) == 0) return kUpload;
    for (const char* n : state)
        if (std::strcmp(n, name) == 0) return kState;
    return kOther;
}

// A call raises the total and at most one group, so the three groups together may come to less
// than calls.
void count(Kind kind) {
    ++g_counts.calls;
    if (kind == kDraw) ++g_counts.draws;
    else if (kind == kState) ++g_counts.state;
    else if (kind == kUpload) ++g_counts.uploads;
}

}  // namespace

void install() {
    using glkit::gl;
    // Each entry point keeps the driver's own in a static of its wrapper; a
    // renderer started again (new entry points) is wrapped again.
#define KESTRAVON_GL_COUNT(type, name)                                        \
    {                                                                         \
        static type original = nullptr;                                       \
        static const Kind kind = kindOf(#name);                               \
        static const type wrapper = [](auto... args) {                        \
            count(kind);                                                      \
            return original(args...);                                         \
        };                                                                    \
        if (gl.name != nullptr && gl.name != wrapper) {                       \
            original = gl.name;                                               \
            gl.name = wrapper;                                                \
        }                                                                     \
    }
    // Each expansion is a block of its own, which gives every entry point separate statics. The
    // test against wrapper matters when install() runs twice: without it the wrapper would be
    // stored as its own original and call itself without end.
    KESTRAVON_GL_FUNCTIONS(KESTRAVON_GL_COUNT)
#undef KESTRAVON_GL_COUNT
}

Counts totals() { return g_counts; }

Counts since(const Counts& before) {
    return Counts{g_counts.calls - before.calls, g_counts.draws - before.draws, g_counts.state - before.state,
                  g_counts.uploads - before.uploads};
}

}  // namespace glcalls
