// The GL state last set, kept so that a call that would change nothing is
// never made.
#include "platform/gl/renderer_internal.h"

namespace glkit {

// The assignment inside the call records the new name and passes it on. A program bound around
// this function would leave the record stale, and a needed call could be skipped.
void useProgram(GLuint program) {
    if (g.state.program != program) glUseProgram(g.state.program = program);
}

void bindVertexArray(GLuint vao) {
    if (g.state.vao != vao) glBindVertexArray(g.state.vao = vao);
}

void bindArrayBuffer(GLuint buffer) {
    if (g.state.arrayBuffer != buffer) glBindBuffer(GL_ARRAY_BUFFER, g.state.arrayBuffer = buffer);
}

void bindTexture(GLuint texture) {
    if (g.state.texture != texture) glBindTexture(GL_TEXTURE_2D, g.state.texture = texture);
}

// Uniform buffer binding point 0 is the one tracked here.
void bindMaterials(GLuint buffer) {
    if (g.state.materials != buffer) glBindBufferBase(GL_UNIFORM_BUFFER, 0, g.state.materials = buffer);
}

void bindSampler(GLuint sampler) {
    if (g.state.sampler != sampler) glBindSampler(0, g.state.sampler = sampler);
}

// Because last is an int, a value other than 0 or 1 matches neither state and forces the next call
// through.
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

// The winding is neither sent nor recorded while culling is off; the next call that turns it on
// compares it again.
void setCulling(bool on, GLenum frontFace) {
    setCapability(GL_CULL_FACE, g.state.cull, on);
    if (on && g.state.frontFace != frontFace) glFrontFace(g.state.frontFace = frontFace);
}

// A uniform belongs to the program in use, so that program must be bound first and last must be
// its own record.
void setUniform(GLint location, float value, float& last) {
    if (last != value) glUniform1f(location, last = value);
}

}  // namespace glkit
