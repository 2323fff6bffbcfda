// 2D drawing of the real renderer: boxes, blending, images and the textured
// triangles that text is built from, checked on pixels read back.
#include <png.h>

#include <algorithm>
#include <cmath>

#include "render_fixture.h"
#include "stream_log.h"

namespace {

using Render2D = RenderTest;

// A 4x2 RGBA picture with distinct texels; texel (3, 1) is fully transparent.
const std::uint8_t kPicture[2][4][4] = {
    {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}},
    {{0, 255, 255, 255}, {255, 0, 255, 255}, {128, 64, 32, 255}, {10, 20, 30, 0}},
};

// Each call rewrites the same temp file and returns its path, even after a failed write. The check
// has to be an EXPECT, because an ASSERT cannot be used in a function that returns a value; the
// caller's own check on the image handle then stops the test.
std::string writePicturePng() {
    const std::string path = RenderTest::tempPath("render_picture.png");
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 4;
    image.height = 2;
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 tells libpng that the rows are packed, here 16 bytes each, which is how
    // kPicture is laid out. The texels are already 8-bit, so no conversion is asked for.
    EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, kPicture, 0, nullptr));
    return path;
}

// Takes x first although the array is indexed by row first, and drops the alpha. For the
// transparent texel (3, 1) it still gives the stored 10, 20, 30.
Rgb texel(int x, int y) { return Rgb{kPicture[y][x][0], kPicture[y][x][1], kPicture[y][x][2]}; }

// Compares each channel on its own, so one wrong pixel can report up to three failures and the
// test goes on. A tolerance of 0 demands an exact match.
void expectColour(Rgb got, Rgb want, int tolerance, const char* what) {
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

TEST_F(Render2D, BoxCoversExactlyItsPixelsRightAndBottomEdgesExclusive) {
    // Fills x 10..49 and y 20..59. The last argument chooses between a filled box (1) and a one
    // pixel outline (0).
    kit::drawBox(10, 20, 50, 60, kit::colourValue(12, 34, 56), 1);
    kit::drawBox(100, 100, 110, 105, kit::colourValue(255, 255, 255), 0);
    kit::drawBox(300, 300, 290, 290, kit::colourValue(0, 0, 255), 1);  // corners given backwards
    kit::drawBox(400, 400, 400, 420, kit::colourValue(255, 0, 0), 1);   // no width: nothing
    // One read serves all four boxes, since none of them overlap.
    const auto screen = readScreen();
    const Rgb box{12, 34, 56}, white{255, 255, 255}, blue{0, 0, 255}, black{0, 0, 0};
    struct Probe {
        int x, y;
        Rgb want;
    } const probes[] = {
        {10, 20, box},    {49, 59, box},     {30, 40, box},     {50, 40, black},   {30, 60, black},
        {9, 40, black},   {30, 19, black},   {49, 20, box},     {10, 59, box},     {50, 60, black},
        // outline: the border pixels of (100,100)-(109,104), nothing inside
        {100, 100, white}, {109, 100, white}, {100, 104, white}, {109, 104, white}, {105, 100, white},
        {100, 102, white}, {109, 102, white}, {105, 104, white}, {105, 102, black}, {101, 101, black},
        {110, 102, black}, {105, 105, black}, {99, 102, black},
        {290, 290, blue}, {299, 299, blue},  {300, 295, black}, {295, 300, black},
        {400, 405, black},
    };
    for (const Probe& p : probes) {
        const Rgb got = at(screen, p.x, p.y);
        EXPECT_EQ(got.r, p.want.r) << "at " << p.x << "," << p.y;
        EXPECT_EQ(got.g, p.want.g) << "at " << p.x << "," << p.y;
        EXPECT_EQ(got.b, p.want.b) << "at " << p.x << "," << p.y;
    }
}

// Thousands of batches in one picture fill the vertex streams several times
// over, and one batch is larger than a round of them: every box still shows its
// own colour, and no range was written again while a draw might still read it.
TEST_F(Render2D, BatchesFillingTheStreamsManyTimesOverEachShow) {
    streamlog::start();
    // Triangles in space, each its own batch, under what follows.
    for (int i = 0; i < 6000; ++i) {
        kit::setBlendMode(i % 2 == 0 ? kit::kBlendAdd : kit::kBlendAlpha, 255);
        RibbonVertex v[3] = {};
        const float x = static_cast<float>(i % 1200), y = static_cast<float>(i % 600);
        v[0].position = Vec3{x, y, 0};
        v[1].position = Vec3{x + 2, y, 0};
        v[2].position = Vec3{x, y + 2, 0};
        for (RibbonVertex& c : v) c.diffuse = kit::colourRecord(0, 0, 255, 255);
        kit::drawPolygons3D(v, 1, -1, 0);
    }
    constexpr int kColumns = 240, kRows = 60;   // 5 x 5 boxes over the top half
    auto colourOf = [](int i) { return kit::colourValue(40 + i % 200, 255 - i % 97, (i * 7) % 256); };
    for (int i = 0; i < kColumns * kRows; ++i) {
        // Each change of blend mode ends a batch; alpha at 255 paints as plainly.
        kit::setBlendMode(i % 2 == 0 ? kit::kBlendNone : kit::kBlendAlpha, 255);
        const int x = (i % kColumns) * 5, y = (i / kColumns) * 5;
        kit::drawBox(x, y, x + 5, y + 5, colourOf(i), 1);
    }
    // One batch of 4,000 boxes, 480,000 bytes of vertices, over the bottom half.
    kit::setBlendMode(kit::kBlendNone, 0);
    for (int i = 0; i < 4000; ++i) {
        const int x = (i % 100) * 12, y = 300 + (i / 100) * 7;
        kit::drawBox(x, y, x + 12, y + 7, colourOf(i), 1);
    }
    const auto screen = readScreen();
    streamlog::stop();
    int wrong = 0;
    auto check = [&](int x, int y, int i) {
        const Rgb got = at(screen, x, y);
        const auto c = static_cast<int>(colourOf(i));
        if (got.r != ((c >> 16) & 0xFF) || got.g != ((c >> 8) & 0xFF) || got.b != (c & 0xFF)) ++wrong;
    };
    for (int i = 0; i < kColumns * kRows; ++i) check((i % kColumns) * 5 + 2, (i / kColumns) * 5 + 2, i);
    for (int i = 0; i < 4000; ++i) check((i % 100) * 12 + 6, 300 + (i / 100) * 7 + 3, i);
    EXPECT_EQ(wrong, 0);
    // Both streams went round more than once.
    EXPECT_GT(streamlog::rewrites(), 6000);
    // A part is fenced once a round and its fence deleted when passed: never
    // more fences at once than the renderer's three streams have parts.
    EXPECT_LE(streamlog::mostFencesLive(), 3 * 4);
    EXPECT_GT(streamlog::mostFencesLive(), 0);
    const std::vector<std::string> unsafe = streamlog::unsafeRewrites();
    EXPECT_TRUE(unsafe.empty()) << unsafe.size() << " unsafe writes, the first: " << unsafe.front();
}

TEST_F(Render2D, BlendModesFollowTheirFormulas) {
    struct Case {
        int mode, param;
        Rgb dst, src;
    } const cases[] = {
        {kit::kBlendAlpha, 128, {200, 100, 0}, {0, 100, 255}},
        {kit::kBlendAlpha, 64, {200, 100, 0}, {0, 100, 255}},
        {kit::kBlendAlpha, 255, {200, 100, 0}, {0, 100, 255}},
        {kit::kBlendAlpha, 0, {200, 100, 0}, {0, 100, 255}},
        {kit::kBlendAlpha, -40, {200, 100, 0}, {0, 100, 255}},
        {kit::kBlendAlpha, 999, {200, 100, 0}, {0, 100, 255}},
        {kit::kBlendAdd, 100, {200, 100, 0}, {50, 100, 255}},
        {kit::kBlendAdd, 255, {200, 100, 0}, {100, 100, 255}},
        {kit::kBlendAdd, 229, {10, 20, 30}, {255, 255, 255}},
        {kit::kBlendAdd, 0, {200, 100, 0}, {255, 255, 255}},
        {kit::kBlendAdd, -1, {200, 100, 0}, {255, 255, 255}},
        {kit::kBlendNone, 77, {200, 100, 0}, {0, 100, 255}},
    };
    // The source box covers only the middle of the background box, so (50, 50) shows the blended
    // colour while (10, 10) must keep the background exactly.
    for (const Case& c : cases) {
        kit::clearDrawScreen();
        // The mode survives a clear, so without this reset the background would be blended with
        // the previous case's mode and would no longer be the exact dst colour.
        kit::setBlendMode(kit::kBlendNone, 0);
        kit::drawBox(0, 0, 100, 100, kit::colourValue(c.dst.r, c.dst.g, c.dst.b), 1);
        kit::setBlendMode(c.mode, c.param);
        kit::drawBox(20, 20, 80, 80, kit::colourValue(c.src.r, c.src.g, c.src.b), 1);
        // Parameters out of range count as the nearest limit: -40 acts as 0 and leaves the
        // background, 999 acts as 255.
        const int p = std::clamp(c.param, 0, 255);
        // Works on one channel. Alpha 128 with 0 over 200 gives 200 * (1 - 128/255) = 99.6, so 100
        // is expected. Additive 229 with 255 over 30 gives 259, which is held at 255. Without
        // blending the parameter has no effect.
        auto blend = [&](int d, int s) {
            if (c.mode == kit::kBlendNone) return static_cast<double>(s);
            if (c.mode == kit::kBlendAdd) return std::min(255.0, d + s * p / 255.0);
            return s * p / 255.0 + d * (1.0 - p / 255.0);
        };
        const auto screen = readScreen();
        const Rgb want{static_cast<int>(std::lround(blend(c.dst.r, c.src.r))),
                       static_cast<int>(std::lround(blend(c.dst.g, c.src.g))),
                       static_cast<int>(std::lround(blend(c.dst.b, c.src.b)))};
        const std::string what = "mode " + std::to_string(c.mode) + " param " + std::to_string(c.param);
        expectColour(at(screen, 50, 50), want, 2, what.c_str());
        expectColour(at(screen, 10, 10), c.dst, 0, (what + " outside").c_str());
    }
}

TEST_F(Render2D, BlendStatePersistsAcrossFrames) {
    // Set once, before the loop. If the clear dropped the mode, the box would come out as 200
    // instead of 200 * 128 / 255 = 100.
    kit::setBlendMode(kit::kBlendAdd, 128);
    for (int frame = 0; frame < 2; ++frame) {
        kit::clearDrawScreen();
        kit::drawBox(0, 0, 10, 10, kit::colourValue(200, 200, 200), 1);
        expectColour(pixel(5, 5), Rgb{100, 100, 100}, 2, "additive 128 over black");
    }
}

TEST_F(Render2D, ImageQuadMapsCornersAndUsesAlphaOnlyWhenAsked) {
    const int image = kit::loadImage(writePicturePng().c_str(), 0);
    // Image handles start at 0x40000. A failed load gives -1, and the draws below would then have
    // nothing to show, so the test stops here.
    ASSERT_GE(image, 0x40000);
    // Grey 40 differs both from the cleared black and from the hidden colour 10, 20, 30 of the
    // transparent texel, so each of the three outcomes can be told apart.
    kit::drawBox(0, 0, 1200, 600, kit::colourValue(40, 40, 40), 1);
    // One screen pixel per texel: exact texel colours.
    kit::drawImageQuad(100, 100, 104, 100, 104, 102, 100, 102, image, 1);
    kit::drawImageQuad(200, 100, 204, 100, 204, 102, 200, 102, image, 0);
    // Corners handed round: the image's top-left goes to the bottom-right point.
    kit::drawImageQuad(304, 102, 300, 102, 300, 100, 304, 100, image, 1);
    const auto screen = readScreen();
    // Column 3 is left out because its lower texel is transparent; it is checked separately below.
    // In the turned draw texel (0, 0) lands on (303, 101) and texel (2, 1) on (301, 100).
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            expectColour(at(screen, 100 + x, 100 + y), texel(x, y), 1, "transparent draw");
            expectColour(at(screen, 303 - x, 101 - y), texel(x, y), 1, "turned draw");
        }
    expectColour(at(screen, 103, 100), texel(3, 0), 1, "top-right texel");
    expectColour(at(screen, 103, 101), Rgb{40, 40, 40}, 1, "alpha 0 texel shows the background");
    expectColour(at(screen, 203, 101), texel(3, 1), 1, "alpha ignored without the transparency flag");
    expectColour(at(screen, 104, 100), Rgb{40, 40, 40}, 0, "right of the quad");
}

TEST_F(Render2D, RotatedImageTurnsClockwiseAndMirrors) {
    const int image = kit::loadImage(writePicturePng().c_str(), 0);
    ASSERT_GE(image, 0x40000);
    kit::drawImageRotated(200, 200, 1.0, 0.0, image, 1, 1);
    // The angle is in radians. The turn swaps the 4x2 extent to 2x4, so the picture covers
    // 399..400 x 198..201.
    kit::drawImageRotated(400, 200, 1.0, 3.14159265358979 / 2, image, 1, 0);
    kit::drawImageRotated(600, 200, 2.0, 0.0, image, 1, 0);
    const auto screen = readScreen();
    // Mirrored: texel row read right to left; the 4x2 picture covers 198..201 x 199..200.
    for (int x = 0; x < 4; ++x) expectColour(at(screen, 198 + x, 199), texel(3 - x, 0), 1, "mirrored");
    // A quarter turn clockwise: the top row becomes the right column, top to bottom.
    for (int x = 0; x < 4; ++x) expectColour(at(screen, 400, 198 + x), texel(x, 0), 1, "turned");
    // The bottom row becomes the left column. Its fourth texel is the transparent one, so the loop
    // stops before it and the cleared black is expected there.
    for (int x = 0; x < 3; ++x) expectColour(at(screen, 399, 198 + x), texel(x, 1), 1, "turned bottom row");
    expectColour(at(screen, 399, 201), Rgb{0, 0, 0}, 1, "turned transparent texel");
    // Scale 2: 8x4 pixels centred on (600,200). The outermost pixels sample outside the
    // outer texel centres, where the clamped edge gives that texel's own colour.
    expectColour(at(screen, 596, 198), texel(0, 0), 1, "scaled top-left");
    expectColour(at(screen, 603, 198), texel(3, 0), 1, "scaled top-right");
    expectColour(at(screen, 604, 198), Rgb{0, 0, 0}, 0, "right of scaled image");
}

// Images drawn at their own size in whole pixels may be sampled texel for
// texel; every other draw must still be filtered between texels.
TEST_F(Render2D, OnlyImagesAtTheirOwnSizeSkipFiltering) {
    const int image = kit::loadImage(writePicturePng().c_str(), 0);
    ASSERT_GE(image, 0x40000);
    kit::drawImageRotated(600, 200, 2.0, 0.0, image, 1, 0);     // 596..603 x 198..201
    kit::drawImageQuad(100, 300, 108, 300, 108, 304, 100, 304, image, 1);
    kit::drawImageRotated(200, 300, 1.0, 0.0, image, 1, 0);     // own size: 198..201 x 299..300
    const auto screen = readScreen();
    // The second pixel of a doubled row sits a quarter of the way from red to green.
    const Rgb quarter{191, 64, 0};
    // The centre of pixel 597 is 1.5 pixels into the image, or 0.75 texels. That is a quarter of
    // the way between the texel centres at 0.5 and 1.5, giving 191, 64, 0. Unfiltered sampling
    // would give pure red.
    expectColour(at(screen, 597, 198), quarter, 3, "scaled rotated draw is filtered");
    expectColour(at(screen, 101, 300), quarter, 3, "scaled quad is filtered");
    // Tolerance 0, because at its own size each texel must arrive unchanged, without even a
    // rounding error from filtering.
    for (int x = 0; x < 3; ++x) {
        expectColour(at(screen, 198 + x, 299), texel(x, 0), 0, "own size, top row");
        expectColour(at(screen, 198 + x, 300), texel(x, 1), 0, "own size, bottom row");
    }
}

TEST_F(Render2D, AdditiveImageAddsItsColourScaled) {
    const int image = kit::loadImage(writePicturePng().c_str(), 0);
    ASSERT_GE(image, 0x40000);
    // Drawn before the additive mode is set; afterwards its red of 100 would be scaled to about
    // 50.
    kit::drawBox(0, 0, 1200, 600, kit::colourValue(100, 0, 0), 1);
    kit::setBlendMode(kit::kBlendAdd, 128);
    kit::drawImageQuad(100, 100, 104, 100, 104, 102, 100, 102, image, 1);
    const auto screen = readScreen();
    // 100 + 255 * 128 / 255 = 228.
    expectColour(at(screen, 100, 100), Rgb{228, 0, 0}, 2, "red texel added at 128");
    expectColour(at(screen, 101, 100), Rgb{100, 128, 0}, 2, "green texel added at 128");
    // If the texel's alpha were ignored, its 10, 20, 30 would add about 5, 10, 15, which is well
    // beyond the tolerance.
    expectColour(at(screen, 103, 101), Rgb{100, 0, 0}, 1, "transparent texel adds nothing");
}

TEST_F(Render2D, BrokenImagesFailToLoad) {
    const std::string garbage = tempPath("render_garbage.png");
    writeFile(garbage, "this is no picture at all");
    const std::string truncated = tempPath("render_truncated.png");
    {
        std::FILE* f = std::fopen(writePicturePng().c_str(), "rb");
        ASSERT_NE(f, nullptr);
        // Forty bytes hold the PNG signature and the whole header chunk, but only the start of the
        // next chunk. The size can be read while the pixels are missing, so loading has to fail
        // later than for the garbage file.
        char head[40];
        const std::size_t n = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
        // The length is passed explicitly because PNG data contains zero bytes, at which a plain C
        // string would end.
        writeFile(truncated, std::string(head, n));
    }
    EXPECT_EQ(kit::loadImage(garbage.c_str(), 0), -1);
    EXPECT_EQ(kit::loadImage(truncated.c_str(), 0), -1);
    EXPECT_EQ(kit::loadImage(tempPath("render_no_such_file.png").c_str(), 0), -1);
    EXPECT_EQ(kit::loadImage(nullptr, 0), -1);
    // Invalid handles are refused without harm.
    EXPECT_EQ(kit::drawImageQuad(0, 0, 1, 0, 1, 1, 0, 1, -1, 1), -1);
    // This handle lies in the image range but belongs to no loaded image; the next one lies in the
    // range used for models.
    EXPECT_EQ(kit::drawImageRotated(0, 0, 1.0, 0.0, 0x40000 + 999, 1, 0), -1);
    EXPECT_EQ(kit::drawImageRotated(0, 0, 1.0, 0.0, 0x20000, 1, 0), -1);
}

// The glyph atlas's texture: one byte a texel, drawn as white with that
// alpha, times the vertex colour; an update shows in later draws only.
TEST_F(Render2D, CoverageTexturesAreWhiteWithThatAlphaAndKeepDrawingOrder) {
    const std::uint8_t full = 255;
    const unsigned texture = glkit::createCoverageTexture(1, 1, &full);
    ASSERT_NE(texture, 0u);
    // Builds two triangles that share a diagonal. All six vertices use the middle of the texture,
    // so the single texel colours the whole quad.
    auto quad = [](float x, float y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        std::vector<glkit::Vertex2D> v;
        const float xs[6] = {x, x + 10, x + 10, x, x + 10, x};
        const float ys[6] = {y, y, y + 10, y, y + 10, y + 10};
        for (int i = 0; i < 6; ++i) v.push_back(glkit::Vertex2D{xs[i], ys[i], 0.5f, 0.5f, r, g, b, 255});
        return v;
    };
    const auto a = quad(10, 10, 200, 100, 50);
    const auto b = quad(30, 10, 255, 255, 255);
    const auto c = quad(50, 10, 0, 255, 0);
    // Parameter 255 adds no fading of its own, so only the texel's alpha decides how much of the
    // quad shows.
    kit::setBlendMode(kit::kBlendAlpha, 255);
    glkit::drawTriangles2D(texture, a.data(), 6);
    const std::uint8_t twoFifths = 102;
    // The first quad must keep the old coverage of 255. If this update reached it, 200, 100, 50
    // would fade to 80, 40, 20.
    glkit::updateCoverageTexture(texture, 0, 0, 1, 1, &twoFifths);  // later draws only
    glkit::drawTriangles2D(texture, b.data(), 6);
    glkit::drawTriangles2D(0, c.data(), 6);          // texture 0: plain white
    kit::setBlendMode(kit::kBlendNone, 0);
    // Overlaps the green quad in 55..59 x 15..19. The probe at (57, 17) lies in that overlap, the
    // one at (52, 12) only in the green.
    kit::drawBox(55, 15, 65, 25, kit::colourValue(255, 0, 0), 1);  // over the green quad
    const auto screen = readScreen();
    expectColour(at(screen, 15, 15), Rgb{200, 100, 50}, 1, "white texel times vertex colour");
    expectColour(at(screen, 35, 15), Rgb{102, 102, 102}, 2, "updated coverage blended over black");
    expectColour(at(screen, 52, 12), Rgb{0, 255, 0}, 1, "white texture");
    expectColour(at(screen, 57, 17), Rgb{255, 0, 0}, 0, "box drawn later is on top");
    // Deleted only after the screen has been read, when the draws that use it are done.
    glkit::deleteTexture(texture);
}

}  // namespace
