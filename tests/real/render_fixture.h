// A real window with an OpenGL 3.3 core context for the renderer tests, and
// helpers to read the picture back. The window is made as the game's is, with
// colour only, so the picture is drawn off screen and copied in when shown.
#pragma once

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gl/draw2d.h"
#include "platform/gl/gl_backend.h"
#include "platform/kit.h"

struct Rgb {
    int r, g, b;
};

class RenderTest : public ::testing::Test {
public:
    static void* loadGl(const char* name) { return SDL_GL_GetProcAddress(name); }

    static void SetUpTestSuite() { openWindow(glkit::WindowPicture::AlwaysCopied); }

    // A window with depth for a renderer that draws into it in place.
    static void openWindow(glkit::WindowPicture mode) {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, mode == glkit::WindowPicture::DrawnInPlace ? 24 : 0);
        window_ = SDL_CreateWindow("render test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                   glkit::kScreenWidth, glkit::kScreenHeight, SDL_WINDOW_OPENGL);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        context_ = SDL_GL_CreateContext(window_);
        ASSERT_NE(context_, nullptr) << SDL_GetError();
        std::string why;
        ASSERT_TRUE(glkit::rendererInit(loadGl, why, mode)) << why;
    }

    static void TearDownTestSuite() {
        glkit::rendererShutdown();
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        context_ = nullptr;
        window_ = nullptr;
        SDL_Quit();
    }

    // Every test starts from the state the game sets up at start-up.
    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        kit::setDrawTarget(kit::kBackBuffer);
        kit::setBlendMode(kit::kBlendNone, 0);
        kit::setDepthTest(1);
        kit::setDepthWrite(1);
        kit::setCameraClip(10.0f, 20000.0f);
        kit::clearDrawScreen();
    }

    // Every test leaves OpenGL without a recorded error.
    void TearDown() override {
        glkit::rendererFlush();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // The whole picture where the renderer draws it, top row first.
    static std::vector<std::uint8_t> readScreen() {
        glkit::rendererFlush();
        std::vector<std::uint8_t> raw(glkit::kScreenWidth * glkit::kScreenHeight * 4);
        GLint target = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(target));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(target == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0);
        glReadPixels(0, 0, glkit::kScreenWidth, glkit::kScreenHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                     raw.data());
        std::vector<std::uint8_t> top(raw.size());
        const std::size_t row = glkit::kScreenWidth * 4;
        for (int y = 0; y < glkit::kScreenHeight; ++y)
            std::copy(raw.begin() + (glkit::kScreenHeight - 1 - y) * row,
                      raw.begin() + (glkit::kScreenHeight - y) * row, top.begin() + y * row);
        return top;
    }

    static Rgb at(const std::vector<std::uint8_t>& screen, int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * glkit::kScreenWidth + x) * 4;
        return Rgb{screen[i], screen[i + 1], screen[i + 2]};
    }

    Rgb pixel(int x, int y) { return at(readScreen(), x, y); }

    // Centre of the pixels whose colour is close to `c`; false when there are none.
    static bool centroidOf(const std::vector<std::uint8_t>& screen, Rgb c, double& cx, double& cy) {
        double sx = 0, sy = 0;
        long n = 0;
        for (int y = 0; y < glkit::kScreenHeight; ++y)
            for (int x = 0; x < glkit::kScreenWidth; ++x) {
                const Rgb p = at(screen, x, y);
                if (std::abs(p.r - c.r) < 30 && std::abs(p.g - c.g) < 30 && std::abs(p.b - c.b) < 30) {
                    sx += x + 0.5;
                    sy += y + 0.5;
                    ++n;
                }
            }
        if (n == 0) return false;
        cx = sx / n;
        cy = sy / n;
        return true;
    }

    // A name in the temporary folder, free of an earlier run's file: the
    // capture never replaces one.
    static std::string tempPath(const char* name) {
        const std::string path = std::string(::testing::TempDir()) + name;
        std::remove(path.c_str());
        return path;
    }

    static void writeFile(const std::string& path, const std::string& bytes) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    static inline SDL_Window* window_ = nullptr;
    static inline SDL_GLContext context_ = nullptr;
};

inline RibbonVertex ribbonVertex(float x, float y, float z, int r, int g, int b, int a) {
    RibbonVertex v{};
    v.position = Vec3{x, y, z};
    v.normal = Vec3{0, 0, -1};
    v.diffuse = kit::colourRecord(r, g, b, a);
    v.specular = kit::colourRecord(255, 255, 255, a);
    return v;
}
