// The OpenGL 3.3 core entry points the renderer uses, looked up at start-up
// through the window backend (SDL_GL_GetProcAddress, wglGetProcAddress), so
// one renderer serves every backend and nothing links against a GL library.
// In a browser the same calls are WebGL 2 (OpenGL ES 3.0) ones.
//
// Only this folder includes this header. It maps each glName to the looked-up
// pointer (gl.Name), so no other OpenGL header may be included after it.
#pragma once

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
// OpenGL ES clears depth with a float: the backend hands glClearDepthf over
// for glClearDepth.
using PFNGLCLEARDEPTHPROC = PFNGLCLEARDEPTHFPROC;
// Defined in both branches, as 1 or 0, so it is tested with #if; an #ifdef would be true on the
// desktop as well.
#define KESTRAVON_GLES 1
#else
#include <GL/glcorearb.h>
// The desktop header supplies the constants and the PFNGL...PROC pointer types; the functions
// themselves are reached through the looked-up table below, so nothing has to be linked.
#define KESTRAVON_GLES 0
#endif

#include "platform/gl/gl_backend.h"

// The one list of entry points, written as rows for a macro X that the user of the list passes in:
// X gets the pointer type and the name without its gl prefix. A new entry point needs a row here
// and a #define at the end of this header. The last row brings in KESTRAVON_GL_MAPPING, which may
// be defined further down because a macro's body is expanded where it is used, not where it is
// written. Every row but the last needs its trailing backslash, or the list ends there.
#define KESTRAVON_GL_FUNCTIONS(X)                                           \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                  \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                      \
    X(PFNGLBINDBUFFERBASEPROC, BindBufferBase)                              \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                            \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                          \
    X(PFNGLBINDSAMPLERPROC, BindSampler)                                    \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                    \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                            \
    X(PFNGLBLENDEQUATIONPROC, BlendEquation)                                \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                        \
    X(PFNGLBUFFERDATAPROC, BufferData)                                      \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)              \
    X(PFNGLCLEARPROC, Clear)                                                \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                      \
    X(PFNGLCLEARDEPTHPROC, ClearDepth)                                      \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                \
    X(PFNGLCREATESHADERPROC, CreateShader)                                  \
    X(PFNGLCULLFACEPROC, CullFace)                                          \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                      \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                    \
    X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)                              \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                  \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                              \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                      \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                        \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                        \
    X(PFNGLDISABLEPROC, Disable)                                            \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                      \
    X(PFNGLDRAWARRAYSINSTANCEDPROC, DrawArraysInstanced)                    \
    X(PFNGLENABLEPROC, Enable)                                              \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)            \
    X(PFNGLFINISHPROC, Finish)                                              \
    X(PFNGLFRONTFACEPROC, FrontFace)                                        \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)            \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                  \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                      \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                            \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                          \
    X(PFNGLGENSAMPLERSPROC, GenSamplers)                                    \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                    \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                            \
    X(PFNGLGETERRORPROC, GetError)                                          \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                    \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                        \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                  \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                          \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                    \
    X(PFNGLGETSTRINGPROC, GetString)                                        \
    X(PFNGLGETUNIFORMBLOCKINDEXPROC, GetUniformBlockIndex)                  \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                      \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                    \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                    \
    X(PFNGLREADBUFFERPROC, ReadBuffer)                                      \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                      \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                    \
    X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)                        \
    X(PFNGLSCISSORPROC, Scissor)                                            \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                  \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                      \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                                        \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                        \
    X(PFNGLUNIFORM3FVPROC, Uniform3fv)                                      \
    X(PFNGLUNIFORMBLOCKBINDINGPROC, UniformBlockBinding)                    \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                          \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                      \
    X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)                    \
    X(PFNGLVERTEXATTRIBIPOINTERPROC, VertexAttribIPointer)                  \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                    \
    X(PFNGLVIEWPORTPROC, Viewport)                                          \
    KESTRAVON_GL_MAPPING(X)

// Writing into a buffer through a mapping, and fences to know when the
// draws reading it are done; WebGL 2 has no mapping, and the streams there
// are written with glBufferSubData instead.
#if KESTRAVON_GLES
#define KESTRAVON_GL_MAPPING(X)
#else
// The rows that exist on the desktop only. In a browser the list is empty, so GlFunctions has no
// such members there, and code calling one of these five has to stand under #if !KESTRAVON_GLES to
// compile.
#define KESTRAVON_GL_MAPPING(X)                                             \
    X(PFNGLCLIENTWAITSYNCPROC, ClientWaitSync)                              \
    X(PFNGLDELETESYNCPROC, DeleteSync)                                      \
    X(PFNGLFENCESYNCPROC, FenceSync)                                        \
    X(PFNGLMAPBUFFERRANGEPROC, MapBufferRange)                              \
    X(PFNGLUNMAPBUFFERPROC, UnmapBuffer)
#endif

namespace glkit {

// One pointer per row of the list, null until it has been looked up, so no gl call may run before
// loadGlFunctions has succeeded.
struct GlFunctions {
// Turns a row into a member: X(PFNGLCLEARPROC, Clear) becomes "PFNGLCLEARPROC Clear = nullptr;".
// It is undefined right after its use so that it does not leak into the files including this
// header.
#define KESTRAVON_GL_MEMBER(type, name) type name = nullptr;
    // Expands the whole list, the mapping rows included where they exist, so the struct cannot
    // fall out of step with the list.
    KESTRAVON_GL_FUNCTIONS(KESTRAVON_GL_MEMBER)
#undef KESTRAVON_GL_MEMBER
};

// Only declared here: all files share one table, which needs exactly one definition in a source
// file. The #defines below read it at every call, so a pointer that is replaced takes effect at
// once.
extern GlFunctions gl;

// Looks every entry point up and checks the context is OpenGL 3.3 or later
// (OpenGL ES 3.0, that is WebGL 2, in a browser). False with a reason when it
// is not.
bool loadGlFunctions(ProcLoader load, std::string& why);

}  // namespace glkit

// Calls read as plain OpenGL.
#define glActiveTexture ::glkit::gl.ActiveTexture
// The leading :: finds the table from any namespace, such as kit in loads.cpp. These are plain
// name replacements without parameters, so they also rewrite a variable or a declaration that
// happens to bear the name; that is why a GL header included later would no longer parse.
#define glAttachShader ::glkit::gl.AttachShader
// models.cpp calls this directly for GL_UNIFORM_BUFFER only; for GL_ARRAY_BUFFER it goes through
// bindArrayBuffer.
#define glBindBuffer ::glkit::gl.BindBuffer
// Besides the numbered binding point this also changes the buffer's general binding, the one
// glBindBuffer sets.
#define glBindBufferBase ::glkit::gl.BindBufferBase
#define glBindFramebuffer ::glkit::gl.BindFramebuffer
#define glBindRenderbuffer ::glkit::gl.BindRenderbuffer
#define glBindSampler ::glkit::gl.BindSampler
#define glBindTexture ::glkit::gl.BindTexture
#define glBindVertexArray ::glkit::gl.BindVertexArray
#define glBlendEquation ::glkit::gl.BlendEquation
#define glBlendFuncSeparate ::glkit::gl.BlendFuncSeparate
#define glBufferData ::glkit::gl.BufferData
#define glBufferSubData ::glkit::gl.BufferSubData
#define glCheckFramebufferStatus ::glkit::gl.CheckFramebufferStatus
// Desktop only, although the #define stands in both builds: a macro that is never used does no
// harm, and a use in the browser build stops at compile time because gl has no such member.
#define glClientWaitSync ::glkit::gl.ClientWaitSync
// Clears depth only while depth writing is on, which is why clearDrawScreen calls
// setDepthMask(true) first. The scissor rectangle limits it too when the scissor test is enabled.
#define glClear ::glkit::gl.Clear
#define glClearColor ::glkit::gl.ClearColor
// Takes a double on the desktop and a float in a browser, following the pointer type chosen at the
// top of this header.
#define glClearDepth ::glkit::gl.ClearDepth
// Reports nothing by itself: success is asked for with glGetShaderiv, and the message comes from
// glGetShaderInfoLog.
#define glCompileShader ::glkit::gl.CompileShader
#define glCreateProgram ::glkit::gl.CreateProgram
#define glCreateShader ::glkit::gl.CreateShader
#define glCullFace ::glkit::gl.CullFace
#define glDeleteBuffers ::glkit::gl.DeleteBuffers
#define glDeleteFramebuffers ::glkit::gl.DeleteFramebuffers
#define glDeleteProgram ::glkit::gl.DeleteProgram
#define glDeleteRenderbuffers ::glkit::gl.DeleteRenderbuffers
#define glDeleteSamplers ::glkit::gl.DeleteSamplers
#define glDeleteShader ::glkit::gl.DeleteShader
// Desktop only, like the other fence and mapping calls.
#define glDeleteSync ::glkit::gl.DeleteSync
#define glDeleteTextures ::glkit::gl.DeleteTextures
#define glDeleteVertexArrays ::glkit::gl.DeleteVertexArrays
#define glDepthFunc ::glkit::gl.DepthFunc
// Governs glClear as well as draws, so a mask left off would keep the old depth through a clear.
#define glDepthMask ::glkit::gl.DepthMask
#define glDisable ::glkit::gl.Disable
#define glDrawArrays ::glkit::gl.DrawArrays
// Has no first-instance argument in OpenGL 3.3 or ES 3.0, so models.cpp moves the attribute
// pointers to choose where a draw's instances begin.
#define glDrawArraysInstanced ::glkit::gl.DrawArraysInstanced
#define glEnable ::glkit::gl.Enable
#define glEnableVertexAttribArray ::glkit::gl.EnableVertexAttribArray
// Desktop only; the fence it returns is released with glDeleteSync.
#define glFenceSync ::glkit::gl.FenceSync
#define glFinish ::glkit::gl.Finish
#define glFrontFace ::glkit::gl.FrontFace
#define glFramebufferRenderbuffer ::glkit::gl.FramebufferRenderbuffer
#define glFramebufferTexture2D ::glkit::gl.FramebufferTexture2D
#define glGenBuffers ::glkit::gl.GenBuffers
#define glGenFramebuffers ::glkit::gl.GenFramebuffers
#define glGenRenderbuffers ::glkit::gl.GenRenderbuffers
#define glGenSamplers ::glkit::gl.GenSamplers
#define glGenTextures ::glkit::gl.GenTextures
#define glGenVertexArrays ::glkit::gl.GenVertexArrays
#define glGetError ::glkit::gl.GetError
#define glGetIntegerv ::glkit::gl.GetIntegerv
#define glGetProgramInfoLog ::glkit::gl.GetProgramInfoLog
#define glGetProgramiv ::glkit::gl.GetProgramiv
#define glGetShaderInfoLog ::glkit::gl.GetShaderInfoLog
#define glGetShaderiv ::glkit::gl.GetShaderiv
#define glGetString ::glkit::gl.GetString
// Used together with glUniformBlockBinding, since shaders of OpenGL 3.3 and ES 3.0 cannot name a
// block's binding point in their own source.
#define glGetUniformBlockIndex ::glkit::gl.GetUniformBlockIndex
// Gives -1 for a uniform the linker dropped as unused; setting location -1 is silently ignored, so
// it is not an error in itself.
#define glGetUniformLocation ::glkit::gl.GetUniformLocation
// As with compiling, the result has to be asked for, here with glGetProgramiv and
// glGetProgramInfoLog.
#define glLinkProgram ::glkit::gl.LinkProgram
// Desktop only; the buffer must be unmapped again before a draw reads it.
#define glMapBufferRange ::glkit::gl.MapBufferRange
// Sets how rows in memory are aligned, 4 bytes by default. One-byte coverage needs 1 unless its
// width is a multiple of 4: a row 10 texels wide would otherwise be read as 12 bytes, and each
// later row would start 2 bytes further off.
#define glPixelStorei ::glkit::gl.PixelStorei
#define glReadBuffer ::glkit::gl.ReadBuffer
#define glReadPixels ::glkit::gl.ReadPixels
#define glRenderbufferStorage ::glkit::gl.RenderbufferStorage
#define glSamplerParameteri ::glkit::gl.SamplerParameteri
// Counts y from the bottom of the target, as glViewport does, whereas Area in font_cache.h has its
// top above its bottom.
#define glScissor ::glkit::gl.Scissor
#define glShaderSource ::glkit::gl.ShaderSource
#define glTexImage2D ::glkit::gl.TexImage2D
#define glTexParameteri ::glkit::gl.TexParameteri
// Replaces part of a texture but cannot change its size; a larger picture needs glTexImage2D.
#define glTexSubImage2D ::glkit::gl.TexSubImage2D
#define glUniform1f ::glkit::gl.Uniform1f
#define glUniform1i ::glkit::gl.Uniform1i
#define glUniform3fv ::glkit::gl.Uniform3fv
#define glUniformBlockBinding ::glkit::gl.UniformBlockBinding
// Takes glmath::Mat4 as it is, with GL_FALSE for the transpose argument, because both are
// column-major.
#define glUniformMatrix4fv ::glkit::gl.UniformMatrix4fv
// Desktop only; a result of GL_FALSE means the written contents were lost and have to be written
// again.
#define glUnmapBuffer ::glkit::gl.UnmapBuffer
#define glUseProgram ::glkit::gl.UseProgram
// A divisor of 1 steps the attribute once per instance, as for the transform rows in models.cpp;
// the default 0 steps it per vertex.
#define glVertexAttribDivisor ::glkit::gl.VertexAttribDivisor
// Keeps integers as integers for the shader; glVertexAttribPointer would turn them into floats.
// The material index in models.cpp depends on this.
#define glVertexAttribIPointer ::glkit::gl.VertexAttribIPointer
// Remembers the buffer bound to GL_ARRAY_BUFFER at the moment of the call, in the bound vertex
// array, so the right buffer has to be bound first.
#define glVertexAttribPointer ::glkit::gl.VertexAttribPointer
#define glViewport ::glkit::gl.Viewport
