// The seam between a window backend (backends/linux, windows, web) and the
// shared OpenGL renderer: the backend makes an OpenGL 3.3 core context (WebGL
// 2 in the browser) current, hands over its entry point loader, and swaps the
// buffers the renderer filled.
#pragma once

#include <string>

#include "platform/core/picture_size.h"

namespace glkit {

// The game picture's size, as the renderer names it.
constexpr int kScreenWidth = picture::kWidth;
constexpr int kScreenHeight = picture::kHeight;

// Looks an OpenGL entry point up by name; nullptr when there is none.
using ProcLoader = void* (*)(const char* name);

// How the window's own framebuffer is used.
enum class WindowPicture {
    // The window has a depth buffer, and the picture is drawn straight into it
    // while the window is the picture's size (scaled from an off-screen
    // target otherwise).
    DrawnInPlace,
    // The window has colour only: the picture is always drawn off screen and
    // then copied or scaled in. A software rasteriser copies a depthless
    // window's picture on a fast path several times cheaper than any draw into
    // a window with depth, so at any size but the picture's own this costs far
    // less, and at that size about a millisecond more.
    AlwaysCopied,
};

// Once the context is current. False when the renderer cannot draw (OpenGL
// older than 3.3, an entry point missing, a shader that does not build);
// `why` then says so in one line a player can read.
bool rendererInit(ProcLoader load, std::string& why, WindowPicture window = WindowPicture::DrawnInPlace);
// While the context is still current; releases every texture, model and font.
void rendererShutdown();
bool rendererReady();
// Called with the file's name each time SaveDrawScreen has written a picture
// whole, for a backend that hands pictures on (the browser's downloads);
// nullptr: nobody is told.
void onPictureSaved(void (*saved)(const char* fileName));

// After the context was lost and given back (a browser's WebGL), with it
// current again: every program, buffer, vertex array, sampler and texture is
// made anew (models and images read again from their files, text from the
// glyphs in memory), the state cache starts afresh, and the drawing state
// (camera, blending, handles) stays as it was. False, `why` saying so, when
// something cannot be made: the renderer is then of no use until shut down.
bool rendererRestore(std::string& why);

// Draws whatever is still held back (before a read-back or a swap).
void rendererFlush();
// Right before the backend swaps buffers: flushes, then puts the game picture
// into the window's drawable of the given size in pixels (scaled to fit, 2:1
// kept, black bars).
void rendererPresent(int drawableWidth, int drawableHeight);

}  // namespace glkit
