// The vertex streams: one buffer each, written round in parts, each part
// fenced once its batches are drawn and written again only past that fence.
#include <algorithm>
#include <cstring>

#include "platform/gl/renderer_internal.h"

namespace glkit {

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

}  // namespace glkit
