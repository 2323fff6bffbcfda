// A whole scene drawn with the game's own assets: backdrop, lit blocks and a
// coin, the additive ribbon, an alpha box, an additive image and text, saved
// as a BMP (kept in the test's temporary folder for a look).
#include <cmath>
#include <fstream>

#include "render_fixture.h"

namespace {

using RenderScene = RenderTest;

std::string dataFile(const char* name) { return std::string(KESTRAVON_DATA_DIR) + "/" + name; }

TEST_F(RenderScene, GameAssetsComposeIntoOnePicture) {
    const int back = kit::loadModel(dataFile("back.mqo").c_str());
    const int block = kit::loadModel(dataFile("block.mqo").c_str());
    const int coin = kit::loadModel(dataFile("coinlite.mqo").c_str());
    const int logo = kit::loadImage(dataFile("KESTRAVONTITLE.png").c_str(), 0);
    if (back < 0 || block < 0 || coin < 0 || logo < 0) GTEST_SKIP() << "game assets not generated";
    const int font = kit::CreateFontToHandle("Meiryo UI", 20, 8, kit::kFontAntialiasEdge8x8, -1, -1, 0, -1);

    const double playerX = 300, height = 300;
    kit::setCameraPositionAndTarget(makeVec3(playerX - 190, -300, -300), makeVec3(playerX, -height, 0));
    kit::setModelPosition(back, makeVec3(-1000, 0, 2000));
    kit::drawModel(back);
    for (int i = 0; i < 30; ++i) {
        kit::setModelPosition(block, makeVec3(30.0 * i + 315, -(30.0 * (1 + (i * 7) % 20) + 15), 0));
        kit::drawModel(block);
    }
    kit::setModelPosition(coin, makeVec3(420, -285, 0));
    kit::setModelRotation(coin, makeVec3(0, 0.6, 0));
    kit::drawModel(coin);

    // The ribbon: a fan narrowing to the player's head, additive.
    kit::setBlendMode(kit::kBlendAdd, 230);
    for (int i = 0; i < 300; ++i) {
        const double xa = playerX - 3.0 * (300 - i), xb = xa + 3.0;
        const double ya = -height + 40 * std::sin(i * 0.05), yb = -height + 40 * std::sin((i + 1) * 0.05);
        const double wa = 300 - i, wb = wa - 1;
        RibbonVertex v[6];
        const Vec3 am = makeVec3(xa, ya - wa, 0), bm = makeVec3(xb, yb - wb, 0), ap = makeVec3(xa, ya + wa, 0),
                   bp = makeVec3(xb, yb + wb, 0);
        const Vec3 order[6] = {am, bm, ap, bm, ap, bp};
        for (int k = 0; k < 6; ++k) v[k] = ribbonVertex(order[k].x, order[k].y, order[k].z, 0, 255, 0, 200);
        kit::drawPolygons3D(v, 2, -1, 1);
    }
    kit::setBlendMode(kit::kBlendNone, 0);

    // HUD-like boxes and text.
    kit::drawBox(450, 20, 800, 40, kit::colourValue(100, 100, 100), 1);
    kit::drawBox(450, 20, 640, 40, kit::colourValue(255, 255, 0), 1);
    kit::drawFormatText(20, 20, kit::colourValue(255, 255, 255), font, "SCORE:%d", 12345);
    // "スコア" in Shift-JIS
    kit::drawFormatText(20, 50, kit::colourValue(255, 200, 0), font, "\x83\x58\x83\x52\x83\x41 %.2f", 0.125);

    // A half-dark box and the additive logo over it.
    kit::setBlendMode(kit::kBlendAlpha, 128);
    kit::drawBox(700, 380, 1150, 560, kit::colourValue(0, 0, 0), 1);
    kit::setBlendMode(kit::kBlendAdd, 200);
    kit::drawImageRotated(900, 470, 0.5, 0.0, logo, 1, 0);
    kit::setBlendMode(kit::kBlendNone, 0);

    const auto screen = readScreen();
    const std::string path = tempPath("render_scene.bmp");
    ASSERT_EQ(kit::SaveDrawScreen(0, 0, 1200, 600, path.c_str(), 0, 80, 1, -1), 0);
    std::printf("scene saved to %s\n", path.c_str());
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    EXPECT_EQ(static_cast<long>(in.tellg()), 54L + 3600L * 600L);

    // The ribbon shows green left of the head; the HUD bar is exact.
    const Rgb bar = at(screen, 500, 30);
    EXPECT_EQ(bar.r, 255);
    EXPECT_EQ(bar.g, 255);
    EXPECT_EQ(bar.b, 0);
    double gx = 0, gy = 0;
    EXPECT_TRUE(centroidOf(screen, Rgb{0, 200, 0}, gx, gy));
    EXPECT_LT(gx, 600);
    if (font >= 0) {
        int bright = 0;
        for (int y = 20; y < 45; ++y)
            for (int x = 20; x < 160; ++x) bright += at(screen, x, y).r > 200 && at(screen, x, y).b > 200;
        EXPECT_GT(bright, 30) << "score text";
    }
}

}  // namespace
