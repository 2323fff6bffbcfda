// Text drawing cost once glyphs are cached: time per frame of a HUD's worth of
// text, and heap allocations per frame (expected: none). Needs an X display.
#include <GL/gl.h>
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "platform/gl/gl_backend.h"
#include "platform/kit.h"

namespace {
// SDL looks up entry points for the current context, which is why rendererInit runs after the
// context is made.
void* loadGl(const char* name) { return SDL_GL_GetProcAddress(name); }
}  // namespace

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    // SDL reads these attributes when it creates the window and the context, so setting them later
    // would have no effect on either.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("text bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          glkit::kScreenWidth, glkit::kScreenHeight, SDL_WINDOW_OPENGL);
    // A failed window leaves the context null, so the one test below covers window, context and
    // renderer. Its short circuit also keeps rendererInit from running without a context.
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    std::string why;
    if (!context || !glkit::rendererInit(loadGl, why)) {
        std::fprintf(stderr, "no GL 3.3 context: %s %s\n", SDL_GetError(), why.c_str());
        return 1;
    }
    const int sizes[5][2] = {{12, 5}, {16, 8}, {20, 5}, {20, 5}, {40, 15}};
    int fonts[5];
    for (int i = 0; i < 5; ++i) {
        fonts[i] = kit::CreateFontToHandle("Meiryo UI", sizes[i][0], sizes[i][1], 35, -1, -1, 0, -1);
        if (fonts[i] < 0) {
            std::fprintf(stderr, "text_bench: no font face could be opened\n");
            return 1;
        }
    }

    // The numbers change from frame to frame so that the text is not constant: the score runs from
    // 12345 to 12351 and the distance from 0 to 9, then both repeat.
    auto frame = [&](int n) {
        kit::clearDrawScreen();
        kit::setBlendMode(kit::kBlendAlpha, 255);
        const Colour white = kit::colourValue(255, 255, 255);
        kit::drawFormatText(10, 10, white, fonts[0], "SCORE:%d", 12345 + n % 7);
        kit::drawFormatText(10, 40, white, fonts[1], "%.2f\x81\x93\x83\x4e\x83\x8a\x83\x41", 12.5);
        kit::drawFormatText(10, 80, white, fonts[2], "\x81\x9a\x81\x9a\x81\x9a %d m", n % 10);
        kit::drawFormatText(10, 120, white, fonts[3], "\x81\x7e%d", 3);
        kit::drawFormatText(10, 160, white, fonts[4],
                            "\x8b\x4c\x98\x5e\x8d\x58\x90\x56\x81\x49\x81\x49");
        glkit::rendererFlush();
    };
    // The longest cycle in the texts is 10 frames, so 20 frames show every string that the timed
    // loop will draw.
    for (int n = 0; n < 20; ++n) frame(n);   // every glyph cached
    // Waits for the warm-up's GL work, which would otherwise spill into the timed stretch.
    glFinish();

    constexpr int kFrames = 2000;
    const long before = heapAllocations();
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < kFrames; ++n) frame(n);
    // Belongs to the timed stretch: drawing that is still pending counts towards the time per
    // frame.
    glFinish();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Read before the results are printed, so the difference covers the frames and the timing
    // around them, not the report.
    const long allocations = heapAllocations() - before;
    std::printf("text: %.3f ms per frame (5 strings, clear and flush included), %ld heap allocations in %d frames\n",
                ms / kFrames, allocations, kFrames);

    glkit::rendererShutdown();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    // The exit code tells the outcomes apart: 0 for no allocations, 2 when the frames allocated, 1
    // when the setup failed.
    return allocations == 0 ? 0 : 2;
}
