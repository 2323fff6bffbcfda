// The renderer made anew in a fresh context, as after a browser's lost WebGL
// context is given back: the old context and every object in it are gone, and
// the same handles draw the same picture again.
#include "render_fixture.h"

namespace {

using RenderRestore = RenderTest;

std::string dataFile(const char* name) { return std::string(KESTRAVON_DATA_DIR) + "/" + name; }

TEST_F(RenderRestore, AFreshContextDrawsTheSamePictureWithTheSameHandles) {
    const int back = kit::loadModel(dataFile("back.mqo").c_str());
    const int block = kit::loadModel(dataFile("block.mqo").c_str());
    const int logo = kit::loadImage(dataFile("KESTRAVONTITLE.png").c_str(), 0);
    if (back < 0 || block < 0 || logo < 0) GTEST_SKIP() << "game assets not generated";
    const int font = kit::CreateFontToHandle("Meiryo UI", 20, 8, kit::kFontAntialiasEdge8x8, -1, -1, 0, -1);

    // Models with their positions, an image, text, a box and blending: each
    // kind of object the renderer makes.
    kit::setModelPosition(back, makeVec3(-1000, 0, 2000));
    kit::setModelRotation(block, makeVec3(0, 0.4, 0));
    const auto draw = [&] {
        kit::clearDrawScreen();
        kit::setCameraPositionAndTarget(makeVec3(110, -300, -300), makeVec3(300, -300, 0));
        kit::drawModel(back);
        for (int i = 0; i < 10; ++i) {
            kit::setModelPosition(block, makeVec3(30.0 * i + 315, -(30.0 * (1 + (i * 7) % 20) + 15), 0));
            kit::drawModel(block);
        }
        kit::drawBox(450, 20, 640, 40, kit::colourValue(255, 255, 0), 1);
        kit::drawFormatText(20, 20, kit::colourValue(255, 255, 255), font, "SCORE:%d", 12345);
        kit::setBlendMode(kit::kBlendAdd, 200);
        kit::drawImageRotated(900, 470, 0.5, 0.0, logo, 1, 0);
        kit::setBlendMode(kit::kBlendNone, 0);
        return readScreen();
    };
    const std::vector<std::uint8_t> before = draw();

    SDL_GL_DeleteContext(context_);
    context_ = SDL_GL_CreateContext(window_);
    ASSERT_NE(context_, nullptr) << SDL_GetError();
    std::string why;
    ASSERT_TRUE(glkit::rendererRestore(why)) << why;
    const std::vector<std::uint8_t> after = draw();

    ASSERT_EQ(after.size(), before.size());
    long differing = 0, lit = 0;
    for (std::size_t i = 0; i < before.size(); i += 4) {
        if (before[i] != after[i] || before[i + 1] != after[i + 1] || before[i + 2] != after[i + 2]) ++differing;
        if (before[i] + before[i + 1] + before[i + 2] > 60) ++lit;
    }
    EXPECT_GT(lit, 10000) << "the scene drew next to nothing";
    EXPECT_EQ(differing, 0) << "pixels that differ in the fresh context";
    // The text is there again: white letters at the score.
    int white = 0;
    for (int y = 20; y < 45; ++y)
        for (int x = 20; x < 160; ++x) {
            const Rgb p = at(after, x, y);
            if (p.r > 200 && p.g > 200 && p.b > 200) ++white;
        }
    EXPECT_GT(white, 30);
}

}  // namespace
