// Cost of a play frame's drawing on the real backend at 1200x600: the median
// time of an empty frame (clear and present) against a frame with the drawing
// load of a busy play frame: 1000 block draws, 50 coin draws, 300 two-triangle
// polygon calls, 100 texts, plus the backdrop and a few boxes.
//
// Run under an X server (DISPLAY). Goes through the kit (initKit,
// presentFrame) with pacing off (KESTRAVON_NO_PACING=1) and waits for the GPU
// (glFinish) after every frame, so the figures are the drawing cost only. The
// models are the game's, from the DATA folder of the build; without them it
// exits non-zero.
#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/gl/gl_backend.h"
#include "platform/kit.h"

namespace {

// FRAME_COST_SKIP leaves parts of the busy frame out to see what they cost:
// any of the letters b (backdrop), m (blocks and coins), l (labels),
// r (ribbon), h (HUD), f (flash).
bool skipped(char part) {
    const char* skip = std::getenv("FRAME_COST_SKIP");
    return skip && std::strchr(skip, part);
}

struct Scene {
    int block = -1, coin = -1, backdrop = -1, font = -1;
    std::vector<RibbonVertex> ribbon = std::vector<RibbonVertex>(6);
    bool skipBackdrop = skipped('b'), skipModels = skipped('m'), skipLabels = skipped('l'),
         skipRibbon = skipped('r'), skipHud = skipped('h'), skipFlash = skipped('f');
};

void emptyFrame() { kit::clearDrawScreen(); }

void busyFrame(Scene& s, int frame, bool backdropOnly = false) {
    kit::clearDrawScreen();
    const double distance = 5.0 * frame;
    const double playerX = 300, height = 300 + 100 * std::sin(frame * 0.05);
    kit::setCameraPositionAndTarget(makeVec3(playerX - 190, -300, -300), makeVec3(playerX, -height, 0));
    kit::setModelPosition(s.backdrop, makeVec3(-distance, 0, 2000));
    if (!s.skipBackdrop) kit::drawModel(s.backdrop);
    if (backdropOnly) return;
    // Column pass: every column has a block, every 20th a coin, every 10th a label.
    for (int i = 0; i < 1000; ++i) {
        const double x = 30.0 * i + 615 - distance;
        const int row = 1 + (i * 7) % 20;
        kit::setModelPosition(s.block, makeVec3(x, -(30.0 * row + 15), 0));
        if (!s.skipModels) kit::drawModel(s.block);
        if (i % 20 == 0 && !s.skipModels) {
            kit::setModelPosition(s.coin, makeVec3(x, -(30.0 * ((row + 5) % 20) + 15), 0));
            kit::setModelRotation(s.coin, makeVec3(0, frame * 0.1 + i, 0));
            kit::drawModel(s.coin);
        }
        if (i % 10 == 0 && !s.skipLabels) {
            // Labels are drawn in the course's order, interleaved with its models;
            // ~90 of them land on the screen.
            const int sx = static_cast<int>(i * 1.25) % 1150;
            kit::drawFormatText(sx, 575, kit::colourValue(255, 0, 0), s.font, "%d", i * 30);
        }
    }
    // Ribbon: 300 two-triangle calls under additive blending.
    kit::setBlendMode(kit::kBlendAdd, 230);
    for (int i = 0; i < (s.skipRibbon ? 0 : 300); ++i) {
        // The trail trails the head by 9 units a frame (full speed).
        const float xa = static_cast<float>(playerX - 9.0 * (300 - i)), xb = xa + 9.0f;
        const float wa = static_cast<float>(300 - i), wb = wa - 1;
        const float y = static_cast<float>(-height);
        const Vec3 am{xa, y - wa, 0}, ap{xa, y + wa, 0}, bm{xb, y - wb, 0}, bp{xb, y + wb, 0};
        const Vec3 order[6] = {am, bm, ap, bm, ap, bp};
        for (int k = 0; k < 6; ++k) {
            RibbonVertex& v = s.ribbon[static_cast<std::size_t>(k)];
            v.position = order[k];
            v.normal = Vec3{0, 0, -1};
            v.diffuse = kit::colourRecord(0, 255, 0, 200);
            v.specular = kit::colourRecord(255, 255, 255, 200);
        }
        kit::drawPolygons3D(s.ribbon.data(), 2, -1, 1);
    }
    kit::setBlendMode(kit::kBlendNone, 0);
    // HUD: boxes and the remaining texts.
    if (s.skipHud) return;
    kit::drawBox(450, 20, 800, 40, kit::colourValue(100, 100, 100), 1);
    kit::drawBox(450, 20, 600, 40, kit::colourValue(255, 255, 0), 1);
    kit::drawBox(599, 20, 601, 40, kit::colourValue(0, 255, 255), 1);
    for (int t = 0; t < 10; ++t)
        kit::drawFormatText(20 + 110 * t, 60, kit::colourValue(255, 255, 255), s.font, "SCORE:%d", frame + t);
    // Screen flash at strength 0, as most frames end.
    if (s.skipFlash) return;
    kit::setBlendMode(kit::kBlendAdd, 0);
    kit::drawBox(0, 0, 1200, 600, kit::colourValue(255, 255, 255), 1);
}

struct Timing {
    double total = 0;   // frame drawn, presented and finished by the GPU
    double submit = 0;  // the kit calls alone, up to the flush
    long allocations = 0;  // C++ heap allocations in all measured frames
};

// Empty, backdrop-only and busy frames alternate, so a load on the machine
// hits them alike.
void measure(Scene& scene, int frames, Timing& empty, Timing& backdrop, Timing& busy) {
    std::vector<double> t[6];
    for (auto& v : t) v.reserve(static_cast<std::size_t>(frames));
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    long allocations[3] = {0, 0, 0};
    for (int i = 0; i < frames + 20; ++i)
        for (int kind = 0; kind < 3; ++kind) {
            const long allocationsBefore = heapAllocations();
            const auto start = Clock::now();
            if (kind == 0)
                emptyFrame();
            else
                busyFrame(scene, i, kind == 1);
            glkit::rendererFlush();
            const auto submitted = Clock::now();
            kit::presentFrame();
            kit::processMessages();
            glFinish();
            const auto end = Clock::now();
            if (i < 20) continue;
            allocations[kind] += heapAllocations() - allocationsBefore;
            t[kind * 2].push_back(ms(start, end));
            t[kind * 2 + 1].push_back(ms(start, submitted));
        }
    empty = Timing{median(t[0]), median(t[1]), allocations[0]};
    backdrop = Timing{median(t[2]), median(t[3]), allocations[1]};
    busy = Timing{median(t[4]), median(t[5]), allocations[2]};
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    setenv("KESTRAVON_NO_PACING", "1", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // sound plays no part here
    kit::setGraphicsMode(glkit::kScreenWidth, glkit::kScreenHeight, 32, 60);
    kit::setLogFile(0);
    kit::setWindowText("frame cost bench");
    kit::ChangeWindowMode(1);
    if (kit::initKit() != 0) {
        std::fprintf(stderr, "initKit failed (no X server in DISPLAY?)\n");
        return 1;
    }
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    kit::setDrawTarget(kit::kBackBuffer);
    kit::setDepthTest(1);
    kit::setDepthWrite(1);
    kit::setCameraClip(10.0f, 20000.0f);
    Scene scene;
    // The game's own models, from the DATA folder the build puts beside us.
    std::string data;
    if (char* base = SDL_GetBasePath()) {
        data = std::string(base) + "../game/DATA/";
        SDL_free(base);
    }
    scene.block = kit::loadModel((data + "block2.mqo").c_str());
    scene.coin = kit::loadModel((data + "coinlite.mqo").c_str());
    scene.backdrop = kit::loadModel((data + "back.mqo").c_str());
    scene.font = kit::CreateFontToHandle("Meiryo UI", 16, 8, kit::kFontAntialiasEdge8x8, -1, -1, 0, -1);
    // Frames without their models or text would time next to nothing.
    if (scene.block < 0 || scene.coin < 0 || scene.backdrop < 0 || scene.font < 0) {
        std::fprintf(stderr, "frame_cost_bench: could not load %s{block2,coinlite,back}.mqo or a font\n",
                     data.c_str());
        kit::shutdownKit();
        return 2;
    }
    std::printf("models: %s{block2,coinlite,back}.mqo\n", data.c_str());

    // FRAME_COST_SHOT=file.bmp saves one busy frame for a look.
    if (const char* shot = std::getenv("FRAME_COST_SHOT")) {
        busyFrame(scene, 100);
        kit::SaveDrawScreen(0, 0, 1200, 600, shot, 0, 80, 1, -1);
    }
    Timing empty, backdrop, busy;
    measure(scene, frames, empty, backdrop, busy);
    std::printf("empty frame (clear + present): %8.3f ms median (kit calls %.3f ms)\n", empty.total, empty.submit);
    std::printf("backdrop only:                 %8.3f ms median (kit calls %.3f ms)\n", backdrop.total,
                backdrop.submit);
    std::printf("busy frame:                    %8.3f ms median (kit calls %.3f ms)\n", busy.total, busy.submit);
    std::printf("  (1000 block draws, 50 coin draws, 300 polygon calls, 100 texts, backdrop, HUD boxes)\n");
    std::printf("ratio busy / empty: %.2f\n", busy.total / empty.total);
    std::printf("ratio busy / backdrop only: %.2f\n", busy.total / backdrop.total);
    std::printf("C++ heap allocations in %d measured frames: empty %ld, backdrop %ld, busy %ld\n", frames,
                empty.allocations, backdrop.allocations, busy.allocations);

    kit::shutdownKit();
    return 0;
}
