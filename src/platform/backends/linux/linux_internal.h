// Seams between the parts of the SDL backend: the window and frame pacing
// (system.cpp), the window's size (window_size.cpp), the glyph source and the
// audio output.
#pragma once

struct SDL_Window;

namespace sdlkit {

// system.cpp
SDL_Window* window();
bool isRunning();

// window_size.cpp
void fitWindowToDesktop(SDL_Window* window);
// F11 and Alt+Enter: the window and full screen at the desktop's resolution,
// in turn; no pointer over a full-screen picture.
void toggleFullScreen(SDL_Window* window);

}  // namespace sdlkit
