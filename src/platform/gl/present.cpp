// The frame shown: the off-screen picture the game is drawn into when the
// window is not the picture's size, and its showing scaled into the window.
#include <string>

#include "platform/core/later_work.h"
#include "platform/gl/renderer_internal.h"

namespace glkit {

// The off-screen picture: colour (a texture, so that showing it is a plain
// texture read) and depth at the picture's size, and the program that shows
// it, made once. It is always read through a sampler.
bool makePictureTarget() {
    if (g.pictureFbo) return true;
    std::string why;
    if (!g.presentProgram) {
        g.presentProgram = linkProgram(kPresentVertexShader, kPresentFragmentShader, why);
        if (!g.presentProgram) return false;
        useProgram(g.presentProgram);
        glUniform1i(glGetUniformLocation(g.presentProgram, "uPicture"), 0);
    }
    glGenFramebuffers(1, &g.pictureFbo);
    glGenTextures(1, &g.pictureColour);
    glGenRenderbuffers(1, &g.pictureDepth);
    bindTexture(g.pictureColour);
#if KESTRAVON_GLES
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kScreenWidth, kScreenHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
#else
    // Stored blue first, as windows are: Mesa's software rasteriser copies and
    // scales only that order on its fast path.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kScreenWidth, kScreenHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
#endif
    bindTexture(0);
    glBindRenderbuffer(GL_RENDERBUFFER, g.pictureDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kScreenWidth, kScreenHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, g.pictureFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.pictureColour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.pictureDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
    // Without it the picture keeps going straight to the window, unscaled.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &g.pictureFbo);
    glDeleteTextures(1, &g.pictureColour);
    glDeleteRenderbuffers(1, &g.pictureDepth);
    g.pictureFbo = g.pictureColour = g.pictureDepth = 0;
    return false;
}

namespace {

// Puts the off-screen picture into the window at the largest size that keeps
// its 2:1, centred between black bars: texel for texel (nearest) at a whole
// multiple of its size, filtered otherwise.
void showPicture(int drawableWidth, int drawableHeight) {
    int width = drawableWidth, height = drawableWidth / 2;
    if (static_cast<long>(drawableWidth) * kScreenHeight > static_cast<long>(drawableHeight) * kScreenWidth) {
        height = drawableHeight;
        width = drawableHeight * 2;
    }
    const bool wholeMultiple = width % kScreenWidth == 0 && width / kScreenWidth == height / kScreenHeight;
    const int x = (drawableWidth - width) / 2, y = (drawableHeight - height) / 2;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Only the bars need black: a software rasteriser pays for every pixel
    // cleared, and the picture covers the rest.
    if (width != drawableWidth || height != drawableHeight) {
        glViewport(0, 0, drawableWidth, drawableHeight);
        glEnable(GL_SCISSOR_TEST);
        const int bars[2][4] = {
            {0, 0, x > 0 ? x : drawableWidth, x > 0 ? drawableHeight : y},
            {x > 0 ? x + width : 0, y > 0 ? y + height : 0, x > 0 ? drawableWidth - x - width : drawableWidth,
             y > 0 ? drawableHeight - y - height : drawableHeight},
        };
        for (const auto& bar : bars) {
            if (bar[2] <= 0 || bar[3] <= 0) continue;
            glScissor(bar[0], bar[1], bar[2], bar[3]);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
    }
    glViewport(x, y, width, height);
    useProgram(g.presentProgram);
    bindVertexArray(g.flatVao);
    setCapability(GL_BLEND, g.state.blend, false);
    setCapability(GL_DEPTH_TEST, g.state.depthTest, false);
    setCulling(false);
    bindTexture(g.pictureColour);
    bindSampler(wholeMultiple ? g.nearestSampler : g.linearSampler);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    // Not left bound while the next frame draws into it.
    bindTexture(0);
}

}  // namespace

void bindPictureTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, g.offscreen ? g.pictureFbo : 0);
    glViewport(0, 0, kScreenWidth, kScreenHeight);
}

void rendererPresent(int drawableWidth, int drawableHeight) {
    if (!g.ready) return;
    laterwork::framePresented();
    flushAll();
    if (g.offscreen && drawableWidth > 0 && drawableHeight > 0)
        showPicture(drawableWidth, drawableHeight);
    // The next frame goes where this window size wants it. A window of the
    // picture's own size shows it without any further pass.
    const bool native = drawableWidth == kScreenWidth && drawableHeight == kScreenHeight;
    g.offscreen = g.alwaysOffscreen || (!native && makePictureTarget());
    bindPictureTarget();
}

}  // namespace glkit
