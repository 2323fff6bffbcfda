// Seams between the parts of the SDL/OpenGL backend: the window and frame
// pacing (system.cpp), the renderer (renderer*.cpp), text (text.cpp) and sound.
#pragma once

#include <cstdint>

struct SDL_Window;

namespace sdlkit {

constexpr int kScreenWidth = 1200;
constexpr int kScreenHeight = 600;

// system.cpp
SDL_Window* window();
bool isRunning();

// renderer: called by initKit once the OpenGL 3.3 core context is current,
// and by shutdownKit before the context goes.
bool rendererInit();
void rendererShutdown();
// Draws whatever the renderer still holds back (batched model draws) before the
// buffer is shown or read.
void rendererFlush();

// 2D textured triangles in screen pixels, for text. Colour multiplies the
// texture (texture 0: plain white). Drawn in the current blend state.
struct Vertex2D {
    float x, y;
    float u, v;
    std::uint8_t r, g, b, a;
};
unsigned createTexture(int width, int height, const void* rgba);   // 0 on failure
void updateTexture(unsigned texture, int x, int y, int width, int height, const void* rgba);
void deleteTexture(unsigned texture);
void drawTriangles2D(unsigned texture, const Vertex2D* vertices, int vertexCount);

// text.cpp
void textShutdown();
// sound.cpp
bool soundInit();
void soundShutdown();

}  // namespace sdlkit
