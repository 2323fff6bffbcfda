// The renderer's own 2D triangles, for the glyph atlas: textures and
// triangles in screen pixels, drawn in the current blend state.
#pragma once

#include "platform/gl/vertex2d.h"

namespace glkit {

unsigned createTexture(int width, int height, const void* rgba);   // 0 on failure
void updateTexture(unsigned texture, int x, int y, int width, int height, const void* rgba);
void deleteTexture(unsigned texture);
void drawTriangles2D(unsigned texture, const Vertex2D* vertices, int vertexCount);

}  // namespace glkit
