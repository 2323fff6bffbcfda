// The renderer's own 2D triangles, for the glyph atlas: textures and
// triangles in screen pixels, drawn in the current blend state.
#pragma once

#include "platform/gl/vertex2d.h"

namespace glkit {

// A texture of one byte a texel, sampled as white with alpha = that byte.
unsigned createCoverageTexture(int width, int height, const void* coverage);   // 0 on failure
void updateCoverageTexture(unsigned texture, int x, int y, int width, int height, const void* coverage);
void deleteTexture(unsigned texture);
void drawTriangles2D(unsigned texture, const Vertex2D* vertices, int vertexCount);

}  // namespace glkit
