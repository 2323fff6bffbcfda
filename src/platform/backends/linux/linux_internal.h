// The Linux backend's shared state, and the seams between its parts: the
// kit's start-up, shutdown, settings and system calls (system.cpp), the
// window, its icon and its OpenGL context (window.cpp), the events, the pause
// while inactive and the keys of each frame (message_pump.cpp), the frame
// pacing (frame_timer.cpp), the window's size and full screen
// (window_size.cpp). The glyph source and the audio output have headers of
// their own (font_source.h, sound_internal.h).
#pragma once

#include <SDL_video.h>

#include <cstdint>
#include <string>

#include "platform/core/frame_pacer.h"
#include "platform/core/random.h"

namespace linuxkit {

// system.cpp
struct SystemState {
    // Requested before initialisation.
    int iconResource = 0;
    std::string windowText;  // Shift-JIS bytes

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    int instanceClaim = -1;
    bool running = false;
    bool closed = false;
    bool hadFocus = false;
    bool inactive = false;

    pacing::FramePacer pacer;
    bool fasterThanDisplay = false;

    KitRandom random;
};
SystemState& sys();

SDL_Window* window();
bool isRunning();

// window.cpp
// Without its display server SDL falls back to an invisible off-screen
// driver; false when no real one could be started.
bool initVideo();
// The window, shown at the requested size and fitted to the desktop, with the
// icon if one was asked for; false when SDL could make none.
bool createWindow();
// The OpenGL 3.3 core context, current on the window; false when there is none.
bool createGlContext();
// The context and the window let go, where there are any.
void destroyWindow();
void setIcon(SDL_Window* window);
// The renderer's entry point loader.
void* glProcAddress(const char* name);

// frame_timer.cpp
std::int64_t monotonicNs();
// Right after the swap: waits until the next frame is due.
void frameTimerAfterFrame();

// window_size.cpp
void fitWindowToDesktop(SDL_Window* window);
// F11 and Alt+Enter: the window and full screen at the desktop's resolution,
// in turn; no pointer over a full-screen picture.
void toggleFullScreen(SDL_Window* window);

}  // namespace linuxkit
