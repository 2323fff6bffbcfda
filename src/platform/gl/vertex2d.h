// The renderer's 2D vertex: boxes, images and text in screen pixels.
#pragma once

#include <cstdint>

namespace glkit {

// Colour multiplies the texture (texture 0: plain white).
struct Vertex2D {
    float x, y;
    float u, v;
    std::uint8_t r, g, b, a;
};

// The renderer's 3D primitive vertex: what it draws of a RibbonVertex (the
// normal, specular and second texture set are unused), half its size to upload,
// colour in the order every OpenGL takes.
struct SpaceVertex {
    float x, y, z;
    float u, v;
    std::uint8_t r, g, b, a;
};

}  // namespace glkit
