// The kit's system calls on Linux: the settings made before start-up, the
// start-up itself (the display, the sound, the window and its context, the
// renderer) and the shutdown, the frame shown, what the player is told and
// random numbers. The window, the events and keys, the frame pacing and the
// window's size have files of their own.
#include <SDL.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/assets/asset_prefetch.h"
#include "platform/audio/sound_bank.h"
#include "platform/backends/linux/display_lost.h"
#include "platform/backends/linux/font_source.h"
#include "platform/backends/linux/gamepad.h"
#include "platform/backends/linux/instance_lock.h"
#include "platform/backends/linux/linux_internal.h"
#include "platform/backends/linux/session_end.h"
#include "platform/backends/linux/sound_internal.h"
#include "platform/core/key_snapshot.h"
#include "platform/core/later_work.h"
#include "platform/core/shiftjis.h"
#include "platform/core/start_failure.h"
#include "platform/core/window_request.h"
#include "platform/gl/gl_backend.h"
#include "platform/kit.h"
#include "platform/records/files.h"

namespace {

using linuxkit::SystemState;
using linuxkit::sys;

void releaseAll() {
    SystemState& s = sys();
    linuxkit::gamepadsClose();
    audio::bankClose();
    linuxkit::destroyWindow();
    SDL_Quit();
    linuxkit::releaseInstance(s.instanceClaim);
    s.instanceClaim = -1;
    s.running = false;
    windowrequest::setKitRunning(false);
    keys::reset();
}

// Says why the window could not be made, with SDL's own words when it has
// some, and lets everything go.
int failStart(const char* cause) {
    const char* detail = SDL_GetError();
    kit::tellPlayer(startFailureLine(cause, detail != nullptr ? detail : "").c_str());
    releaseAll();
    return -1;
}

// Software GL (llvmpipe) allocates and frees buffers of several megabytes
// for every draw of many vertices. By default glibc hands such blocks back to
// the kernel on free and adapts its threshold as it goes, so depending on the
// order of past allocations a frame can end up faulting tens of megabytes of
// fresh pages in, and run three times slower than the one before. Keep them
// in the heap instead; the memory is reused frame after frame.
// And one heap for all threads: what the prefetch thread decodes is freed here
// once it is uploaded, and in an arena of that thread's own the memory would
// never serve the game again (start-up held 12 MB more at its peak).
void keepLargeBlocksInHeap() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace

namespace linuxkit {
SystemState& sys() {
    static SystemState s;
    return s;
}
SDL_Window* window() { return sys().window; }
bool isRunning() { return sys().running; }
}  // namespace linuxkit

namespace kit {

int setWindowText(const char* shiftJisText) {
    if (shiftJisText == nullptr) return -1;
    SystemState& s = sys();
    s.windowText = shiftJisText;
    if (s.window != nullptr) SDL_SetWindowTitle(s.window, shiftJisToUtf8(shiftJisText).c_str());
    return 0;
}

int setWindowIcon(int resourceId) {
    if (resourceId != kit::kWindowIcon) return -1;
    SystemState& s = sys();
    s.iconResource = resourceId;
    if (s.window != nullptr) linuxkit::setIcon(s.window);
    return 0;
}

int prefetchAssets(const char* const* paths, int count) {
    keepLargeBlocksInHeap();
    // The fonts' library starts on that thread too.
    prefetch::start(paths, count, fonttext::warmUpFontLibrary);
    return 0;
}

int initKit() {
    SystemState& s = sys();
    if (s.running) return 0;

    // Hang-up, terminate and Ctrl+C end the run as a window close does, for
    // all three alike, so SDL's own handlers (two of them) stay out.
    sessionend::watch();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

    s.instanceClaim = linuxkit::claimInstance(linuxkit::instanceLockName(s.windowText));
    if (s.instanceClaim < 0) return kAnotherCopy;

    // Before the GL driver starts its threads, whose arenas follow this too.
    keepLargeBlocksInHeap();

    // A windowed game should not switch the desktop's compositor off.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (!linuxkit::initVideo()) {
        const char* display = SDL_getenv("DISPLAY");
        const std::string cause = std::string("no display could be opened, DISPLAY=") +
                                  (display != nullptr ? display : "(not set)");
        return failStart(cause.c_str());
    }

    // The sound, whose device opens on a thread of its own while the window
    // and the assets are made (no device at all can take a tenth of a second
    // to find out). A sound device is no reason to stop: without one the kit
    // mixes into nothing. Game controllers once the title is on the screen:
    // nobody plays before it.
    audio::bankOpen();
    laterwork::afterFirstPicture(
        [](int) {
            linuxkit::awaitSoundDevice();
            linuxkit::gamepadsOpen();
        },
        0);

    if (!linuxkit::createWindow()) return failStart("the window could not be created");
    if (!linuxkit::createGlContext()) return failStart("OpenGL 3.3 is not available");

    s.pacer.start(windowrequest::requested().frameRate);
    SDL_GL_SetSwapInterval(s.pacer.on() ? 1 : 0);

    // Keys are read by position; no text input, no input method window.
    SDL_StopTextInput();

    keys::reset();
    s.running = true;
    windowrequest::setKitRunning(true);
    s.closed = false;
    s.hadFocus = false;
    s.inactive = false;

    std::string why;
    SDL_ClearError();
    if (!glkit::rendererInit(linuxkit::glProcAddress, why, glkit::WindowPicture::AlwaysCopied)) {
        const std::string cause = "the OpenGL 3.3 renderer could not be set up" +
                                  (why.empty() ? std::string() : ": " + why);
        return failStart(cause.c_str());
    }
    // After SDL and the GL driver have set up their own X connections' handling.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) linuxkit::endRunOnLostDisplay();

    s.random.seed(static_cast<std::uint32_t>(linuxkit::monotonicNs() / 1'000'000));
    return 0;
}

int shutdownKit() {
    SystemState& s = sys();
    prefetch::stop();
    if (!s.running) {
        // No run took place: the folder is left as it was found.
        files::releaseLocksLeavingNothing();
        return -1;
    }
    files::releaseLocks();
    glkit::rendererShutdown();
    releaseAll();
    return 0;
}

int tellPlayer(const char* text) {
    if (text == nullptr) return -1;
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    return 0;
}

int answerPlayer(const char* text, int) {
    if (text == nullptr) return -1;
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : -1;
}

int presentFrame() {
    SystemState& s = sys();
    if (!s.running) return -1;
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(s.window, &drawableWidth, &drawableHeight);
    glkit::rendererPresent(drawableWidth, drawableHeight);
    SDL_GL_SwapWindow(s.window);
    // Faster than the display refreshes: the swap may not wait for it.
    if (const bool faster = pacing::speed() > 1; faster != s.fasterThanDisplay) {
        s.fasterThanDisplay = faster;
        SDL_GL_SetSwapInterval(s.pacer.on() && !faster ? 1 : 0);
    }
    linuxkit::frameTimerAfterFrame();
    return 0;
}

int randomInt(int n) { return sys().random.next(n); }
std::uint32_t randomSeed() { return sys().random.seedUsed(); }
void seedRandom(std::uint32_t seed) { sys().random.seed(seed); }

}  // namespace kit
