// OpenGL 3.3 core through WGL. A window's pixel format can be set only once,
// so the window gets its format first, then a plain (legacy) context on it
// for long enough to look up wglCreateContextAttribsARB, which makes the core
// context the game draws with.
#include <windows.h>
#include <GL/gl.h>
#include <GL/wglext.h>

#include <cstdint>
#include <string>

#include "platform/backends/windows/windows_internal.h"

namespace {

// Loaded on the first call and kept in the static for the rest of the run, so addresses taken from
// it stay valid.
HMODULE openGlLibrary() {
    static HMODULE library = LoadLibraryW(L"opengl32.dll");
    return library;
}

// wglGetProcAddress answers 0, 1, 2, 3 or -1 for a name it does not know,
// depending on the driver.
bool validProc(PROC proc) {
    // Signed, so that an all-ones pointer compares equal to -1 in 32-bit and 64-bit builds alike.
    const auto value = reinterpret_cast<std::intptr_t>(proc);
    return value != 0 && value != 1 && value != 2 && value != 3 && value != -1;
}

template <typename Function>
Function wglFunction(const char* name) {
    // WGL looks the name up for the context current on this thread; with none current the lookup
    // fails. The marker values become nullptr, so callers need only a null test.
    const PROC proc = wglGetProcAddress(name);
    return validProc(proc) ? reinterpret_cast<Function>(reinterpret_cast<void*>(proc)) : nullptr;
}

bool choosePixelFormat(HDC dc, std::string& why) {
    PIXELFORMATDESCRIPTOR wanted{};
    wanted.nSize = sizeof wanted;
    wanted.nVersion = 1;
    wanted.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    wanted.iPixelType = PFD_TYPE_RGBA;
    wanted.cColorBits = 24;
    wanted.cAlphaBits = 8;
    // Depth lives with the off-screen picture; the window only shows it.
    wanted.cDepthBits = 0;
    wanted.cStencilBits = 0;
    wanted.iLayerType = PFD_MAIN_PLANE;
    const int format = ChoosePixelFormat(dc, &wanted);
    if (format == 0) {
        why = "no pixel format for OpenGL";
        return false;
    }
    PIXELFORMATDESCRIPTOR chosen{};
    DescribePixelFormat(dc, format, sizeof chosen, &chosen);
    if (!(chosen.dwFlags & PFD_SUPPORT_OPENGL) || !SetPixelFormat(dc, format, &chosen)) {
        why = "the window takes no OpenGL pixel format";
        return false;
    }
    return true;
}

}  // namespace

namespace winkit {

// wglGetProcAddress finds extensions and functions newer than OpenGL 1.1. The old ones, such as
// glClear, are exports of opengl32.dll itself, so they come from the second lookup. The result is
// nullptr when neither knows the name.
void* glProcAddress(const char* name) {
    const PROC proc = wglGetProcAddress(name);
    if (validProc(proc)) return reinterpret_cast<void*>(proc);
    HMODULE library = openGlLibrary();
    return library != nullptr ? reinterpret_cast<void*>(GetProcAddress(library, name)) : nullptr;
}

// On success the core context is current on the calling thread, and out holds it with the window's
// device context until destroyGlContext. On failure out stays empty, what was acquired here is
// released, and why holds the reason.
bool createGlContext(HWND window, GlContext& out, std::string& why) {
    out = GlContext{};
    HDC dc = GetDC(window);
    if (dc == nullptr) {
        why = "no device context for the window";
        return false;
    }
    if (!choosePixelFormat(dc, why)) {
        ReleaseDC(window, dc);
        return false;
    }

    HGLRC legacy = wglCreateContext(dc);
    if (legacy == nullptr || !wglMakeCurrent(dc, legacy)) {
        if (legacy != nullptr) wglDeleteContext(legacy);
        ReleaseDC(window, dc);
        why = "no OpenGL driver";
        return false;
    }
    // Must be looked up while the legacy context is current.
    const auto createContextAttribs =
        wglFunction<PFNWGLCREATECONTEXTATTRIBSARBPROC>("wglCreateContextAttribsARB");
    HGLRC core = nullptr;
    if (createContextAttribs != nullptr) {
        // Name and value pairs, ended by a single 0.
        const int attributes[] = {
            WGL_CONTEXT_MAJOR_VERSION_ARB, 3,
            WGL_CONTEXT_MINOR_VERSION_ARB, 3,
            WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_CORE_PROFILE_BIT_ARB,
            0,
        };
        core = createContextAttribs(dc, nullptr, attributes);
    }
    // The legacy context goes only after the core one has been made, since the function that makes
    // it was looked up through it.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(legacy);

    if (core == nullptr || !wglMakeCurrent(dc, core)) {
        if (core != nullptr) wglDeleteContext(core);
        ReleaseDC(window, dc);
        why = createContextAttribs == nullptr ? "the driver cannot make modern OpenGL contexts"
                                              : "the driver has no OpenGL 3.3 core profile";
        return false;
    }
    out.dc = dc;
    out.context = core;
    return true;
}

// Needs the window still alive, so releaseAll calls it before DestroyWindow. The context is made
// not current before it is deleted, and the device context goes last. Emptying the struct makes a
// second call do nothing.
void destroyGlContext(HWND window, GlContext& context) {
    if (context.context != nullptr) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context.context);
    }
    if (context.dc != nullptr) ReleaseDC(window, context.dc);
    context = GlContext{};
}

// Acts on the current context: 0 swaps without waiting, 1 waits for one vertical refresh. False
// means the extension is absent or the driver refused.
bool setSwapInterval(int interval) {
    const auto swapInterval = wglFunction<PFNWGLSWAPINTERVALEXTPROC>("wglSwapIntervalEXT");
    return swapInterval != nullptr && swapInterval(interval) != FALSE;
}

}  // namespace winkit
