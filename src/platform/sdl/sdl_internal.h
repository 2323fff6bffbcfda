// Seams between the parts of the SDL backend: the window and frame pacing
// (system.cpp), the glyph source and the audio output.
#pragma once

struct SDL_Window;

namespace sdlkit {

// system.cpp
SDL_Window* window();
bool isRunning();

}  // namespace sdlkit
