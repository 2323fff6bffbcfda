// Textures: images, glyph coverage, their handles.
#include "platform/gl/renderer_internal.h"

namespace glkit {

GLuint makeTexture(int width, int height, const void* pixels, GLint filter, bool coverage) {
    if (width <= 0 || height <= 0) return 0;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (!texture) return 0;
    bindTexture(texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (coverage) {
        // One byte a texel, read as white with that alpha (by the shader:
        // WebGL has no texture swizzle): a quarter of the memory of the same
        // texture in RGBA.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    }
    return texture;
}

GpuImage* imageOf(int handle) {
    const int index = handle - kImageHandleBase;
    if (!g.ready || index < 0 || index >= static_cast<int>(g.images.size())) return nullptr;
    GpuImage& image = g.images[static_cast<std::size_t>(index)];
    return image.texture ? &image : nullptr;
}

unsigned createCoverageTexture(int width, int height, const void* coverage) {
    if (!g.ready) return 0;
    flushPrims();
    return makeTexture(width, height, coverage, GL_NEAREST, true);
}

void updateCoverageTexture(unsigned texture, int x, int y, int width, int height, const void* coverage) {
    if (!g.ready || !texture || width <= 0 || height <= 0 || !coverage) return;
    // Draws still held back were made with the old contents.
    if (g.primKind != PrimKind::None && g.primTexture == texture) flushPrims();
    bindTexture(texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RED, GL_UNSIGNED_BYTE, coverage);
}

void deleteTexture(unsigned texture) {
    if (!g.ready || !texture) return;
    if (g.primKind != PrimKind::None && g.primTexture == texture) flushPrims();
    const GLuint t = texture;
    // The name may come back for a new texture: bind it again then.
    if (g.state.texture == t) g.state.texture = ~0u;
    glDeleteTextures(1, &t);
}

}  // namespace glkit
