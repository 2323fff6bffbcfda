// The seam between a window backend (sdl/, win32/) and the shared OpenGL
// renderer: the backend makes an OpenGL 3.3 core context current, hands over
// its entry point loader, and swaps the buffers the renderer filled.
#pragma once

#include <string>

namespace glkit {

// The game picture. Every drawing coordinate, capture and pixel test works on
// this size, whatever the size of the window.
constexpr int kScreenWidth = 1200;
constexpr int kScreenHeight = 600;

// Looks an OpenGL entry point up by name; nullptr when there is none.
using ProcLoader = void* (*)(const char* name);

// Once the context is current. False when the renderer cannot draw (OpenGL
// older than 3.3, an entry point missing, a shader that does not build);
// `why` then says so in one line a player can read.
bool rendererInit(ProcLoader load, std::string& why);
// While the context is still current; releases every texture, model and font.
void rendererShutdown();
bool rendererReady();
// Pictures SaveDrawScreen has written so far, so a backend that hands them on
// (the browser's downloads) looks only after a new one.
int picturesSaved();

// Draws whatever is still held back (before a read-back or a swap).
void rendererFlush();
// Right before the backend swaps buffers: flushes, then puts the game picture
// into the window's drawable of the given size in pixels (scaled to fit, 2:1
// kept, black bars).
void rendererPresent(int drawableWidth, int drawableHeight);

}  // namespace glkit
