#include "stream_log.h"

#include <algorithm>
#include <map>

#include "platform/gl/gl_api.h"

namespace streamlog {

namespace {

struct Region {
    GLintptr offset;
    GLsizeiptr length;
    long lastDraw;   // the last draw that may read it (-1: none yet)
};

struct Log {
    long event = 0;
    GLuint bound = 0;   // GL_ARRAY_BUFFER
    std::map<GLuint, std::vector<Region>> written;   // what each buffer holds now
    std::map<GLsync, long> madeAt;                   // fence -> event it was set at
    std::map<GLsync, long> waitedAt;                 // fence -> event it was last waited for at
    long lastWaitedFenceMade = -1;   // the latest setting time among fences waited for
    int fencesLive = 0;              // set and not yet deleted
    int mostFencesLive = 0;
    std::vector<std::string> unsafe;
    int rewrites = 0;
} g_log;

// The entry points watched: the renderer's name, and ours in its place.
#define STREAMLOG_HOOKS(X)                        \
    X(BindBuffer, bindBuffer)                     \
    X(MapBufferRange, mapBufferRange)             \
    X(DrawArrays, drawArrays)                     \
    X(DrawArraysInstanced, drawArraysInstanced)   \
    X(FenceSync, fenceSync)                       \
    X(DeleteSync, deleteSync)                     \
    X(ClientWaitSync, clientWaitSync)

// The driver's own, called on from ours.
#define STREAMLOG_ORIGINAL(name, ours) decltype(glkit::GlFunctions::name) g_##ours;
STREAMLOG_HOOKS(STREAMLOG_ORIGINAL)
#undef STREAMLOG_ORIGINAL

// A draw may read whatever each stream last wrote.
void drawn() {
    const long at = ++g_log.event;
    for (auto& [buffer, regions] : g_log.written)
        if (!regions.empty()) regions.back().lastDraw = at;
}

void APIENTRY bindBuffer(GLenum target, GLuint buffer) {
    if (target == GL_ARRAY_BUFFER) g_log.bound = buffer;
    g_bindBuffer(target, buffer);
}

void* APIENTRY mapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access) {
    ++g_log.event;
    std::vector<Region>& regions = g_log.written[g_log.bound];
    bool rewrote = false;
    for (auto it = regions.begin(); it != regions.end();) {
        const bool overlaps = it->offset < offset + length && offset < it->offset + it->length;
        if (!overlaps) {
            ++it;
            continue;
        }
        rewrote = true;
        // Safe when a fence set after its last draw was waited for since.
        if (it->lastDraw >= 0 && g_log.lastWaitedFenceMade < it->lastDraw)
            g_log.unsafe.push_back("buffer " + std::to_string(g_log.bound) + " bytes " +
                                   std::to_string(offset) + "+" + std::to_string(length) +
                                   " written over a draw at event " + std::to_string(it->lastDraw));
        it = regions.erase(it);
    }
    if (rewrote) ++g_log.rewrites;
    regions.push_back(Region{offset, length, -1});
    return g_mapBufferRange(target, offset, length, access);
}

void APIENTRY drawArrays(GLenum mode, GLint first, GLsizei count) {
    drawn();
    g_drawArrays(mode, first, count);
}

void APIENTRY drawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei instances) {
    drawn();
    g_drawArraysInstanced(mode, first, count, instances);
}

GLsync APIENTRY fenceSync(GLenum condition, GLbitfield flags) {
    const GLsync fence = g_fenceSync(condition, flags);
    g_log.madeAt[fence] = ++g_log.event;
    g_log.mostFencesLive = std::max(g_log.mostFencesLive, ++g_log.fencesLive);
    return fence;
}

void APIENTRY deleteSync(GLsync fence) {
    if (fence != nullptr && g_log.madeAt.erase(fence) > 0) --g_log.fencesLive;
    g_deleteSync(fence);
}

GLenum APIENTRY clientWaitSync(GLsync fence, GLbitfield flags, GLuint64 timeout) {
    const GLenum result = g_clientWaitSync(fence, flags, timeout);
    if (result == GL_ALREADY_SIGNALED || result == GL_CONDITION_SATISFIED) {
        const auto made = g_log.madeAt.find(fence);
        if (made != g_log.madeAt.end())
            g_log.lastWaitedFenceMade = std::max(g_log.lastWaitedFenceMade, made->second);
    }
    return result;
}

}  // namespace

void start() {
    using glkit::gl;
    g_log = Log{};
    GLint bound = 0;
    gl.GetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    g_log.bound = static_cast<GLuint>(bound);
#define STREAMLOG_INSTALL(name, ours) \
    g_##ours = gl.name;               \
    gl.name = ours;
    STREAMLOG_HOOKS(STREAMLOG_INSTALL)
#undef STREAMLOG_INSTALL
}

void stop() {
    using glkit::gl;
#define STREAMLOG_RESTORE(name, ours) gl.name = g_##ours;
    STREAMLOG_HOOKS(STREAMLOG_RESTORE)
#undef STREAMLOG_RESTORE
}

std::vector<std::string> unsafeRewrites() { return g_log.unsafe; }
int rewrites() { return g_log.rewrites; }
int mostFencesLive() { return g_log.mostFencesLive; }

}  // namespace streamlog
