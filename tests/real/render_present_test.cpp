// Showing the game picture in a window of any size: scaled to fit with its
// 2:1 kept and black bars, texel for texel at a whole multiple, while drawing
// and captures keep working on the 1200 x 600 picture.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/later_work.h"
#include "render_fixture.h"

namespace {

constexpr int kW = glkit::kScreenWidth;
constexpr int kH = glkit::kScreenHeight;

bool same(Rgb a, Rgb b, int tolerance = 0) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

const Rgb kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0};

// The game's window: colour only, the picture always drawn off screen.
class RenderPresent : public RenderTest {
protected:
    void TearDown() override {
        // Back to a window of the picture's own size.
        resizeWindow(kW, kH);
        glkit::rendererPresent(kW, kH);
        RenderTest::TearDown();
    }

    // Resizes the window and lets the driver see its new drawable.
    static void resizeWindow(int width, int height) {
        SDL_SetWindowSize(window_, width, height);
        for (int i = 0; i < 20; ++i) {
            SDL_PumpEvents();
            int w = 0, h = 0;
            SDL_GL_GetDrawableSize(window_, &w, &h);
            if (w == width && h == height) break;
            SDL_Delay(10);
        }
        SDL_GL_SwapWindow(window_);
    }

    // Four quarters in four colours, a one-pixel checker in the top-left
    // corner's 8 x 8 texels and a white cross through the middle.
    static void drawPattern() {
        kit::clearDrawScreen();
        kit::setBlendMode(kit::kBlendNone, 0);
        kit::drawBox(0, 0, kW / 2, kH / 2, kit::colourValue(255, 0, 0), 1);
        kit::drawBox(kW / 2, 0, kW, kH / 2, kit::colourValue(0, 255, 0), 1);
        kit::drawBox(0, kH / 2, kW / 2, kH, kit::colourValue(0, 0, 255), 1);
        kit::drawBox(kW / 2, kH / 2, kW, kH, kit::colourValue(255, 255, 0), 1);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                kit::drawBox(x, y, x + 1, y + 1,
                             (x + y) % 2 ? kit::colourValue(255, 255, 255) : kit::colourValue(0, 0, 0), 1);
        kit::drawBox(kW / 2 - 1, 0, kW / 2 + 1, kH, kit::colourValue(255, 255, 255), 1);
    }

    // One frame at the given drawable size: the frame before it switches the
    // target, this one is drawn where that size wants it and then shown.
    static void showFrameAt(int width, int height) {
        resizeWindow(width, height);
        glkit::rendererPresent(width, height);
        drawPattern();
        glkit::rendererPresent(width, height);
    }

    // The window's back buffer, top row first, as the player would see it.
    static std::vector<std::uint8_t> readWindow(int width, int height) {
        std::vector<std::uint8_t> raw(static_cast<std::size_t>(width) * height * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        std::vector<std::uint8_t> top(raw.size());
        const std::size_t row = static_cast<std::size_t>(width) * 4;
        for (int y = 0; y < height; ++y)
            std::copy(raw.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row),
                      raw.begin() + static_cast<std::ptrdiff_t>((height - y) * row),
                      top.begin() + static_cast<std::ptrdiff_t>(y * row));
        return top;
    }

    static Rgb windowAt(const std::vector<std::uint8_t>& px, int width, int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return Rgb{px[i], px[i + 1], px[i + 2]};
    }

    static void checkScaledBetweenBlackBars() {
        struct Case {
            int width, height;
            int x, y, w, h;   // where the picture must land
        };
        const Case cases[] = {
            {1000, 700, 0, 100, 1000, 500},   // taller: bars above and below
            {1500, 600, 150, 0, 1200, 600},   // wider: bars left and right
            {900, 450, 0, 0, 900, 450},       // smaller, same shape
        };
        for (const Case& c : cases) {
            showFrameAt(c.width, c.height);
            const std::vector<std::uint8_t> px = readWindow(c.width, c.height);
            auto at = [&](int x, int y) { return windowAt(px, c.width, x, y); };
            const std::string where = std::to_string(c.width) + "x" + std::to_string(c.height);
            // Bars, every pixel of them: the last size's picture may still lie
            // in the buffer where a bar is now.
            int notBlack = 0;
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    const bool inPicture = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                    if (!inPicture && !same(at(x, y), kBlack)) ++notBlack;
                }
            EXPECT_EQ(notBlack, 0) << where;
            // The quarters, sampled well inside so filtering does not matter.
            EXPECT_TRUE(same(at(c.x + c.w / 4, c.y + c.h / 4 + 10), kRed, 8)) << where;
            EXPECT_TRUE(same(at(c.x + 3 * c.w / 4, c.y + c.h / 4), kGreen, 8)) << where;
            EXPECT_TRUE(same(at(c.x + c.w / 4, c.y + 3 * c.h / 4), kBlue, 8)) << where;
            EXPECT_TRUE(same(at(c.x + 3 * c.w / 4, c.y + 3 * c.h / 4), kYellow, 8)) << where;
            // The picture reaches the edges of its rectangle.
            EXPECT_TRUE(same(at(c.x + c.w - 1, c.y + c.h - 1), kYellow, 8)) << where;
            EXPECT_TRUE(same(at(c.x + c.w - 1, c.y + 1 + c.h / 4), kGreen, 8)) << where;
        }
    }
};

// A window with depth: at the picture's own size the renderer draws straight
// into it, scaled pictures still come from off screen.
class RenderPresentInPlace : public RenderPresent {
public:
    static void SetUpTestSuite() { openWindow(glkit::WindowPicture::DrawnInPlace); }
};

TEST_F(RenderPresent, OtherShapesGetThePictureScaledBetweenBlackBars) { checkScaledBetweenBlackBars(); }

TEST_F(RenderPresentInPlace, OtherShapesGetThePictureScaledBetweenBlackBars) { checkScaledBetweenBlackBars(); }

TEST_F(RenderPresent, WholeMultipleShowsEveryTexelAsABlock) {
    showFrameAt(2 * kW, 2 * kH);
    const std::vector<std::uint8_t> px = readWindow(2 * kW, 2 * kH);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const Rgb want = (x / 2 + y / 2) % 2 ? Rgb{255, 255, 255} : kBlack;
            ASSERT_TRUE(same(windowAt(px, 2 * kW, x, y), want)) << x << ", " << y;
        }
    // The two-pixel cross is four pixels wide, sharp on both sides.
    const int mid = kW;   // the cross starts at picture x 599, window x 1198
    EXPECT_TRUE(same(windowAt(px, 2 * kW, mid - 3, 700), kBlue));
    for (int x = mid - 2; x < mid + 2; ++x) EXPECT_TRUE(same(windowAt(px, 2 * kW, x, 700), Rgb{255, 255, 255}));
    EXPECT_TRUE(same(windowAt(px, 2 * kW, mid + 2, 700), kYellow));
}

TEST_F(RenderPresent, CaptureSavesThePictureWhateverTheWindow) {
    resizeWindow(1000, 700);
    glkit::rendererPresent(1000, 700);
    drawPattern();
    const std::string path = tempPath("scaled_capture.bmp");
    ASSERT_EQ(kit::SaveDrawScreen(0, 0, kW, kH, path.c_str(), 0, 80, 1, -1), 0);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<std::uint8_t> bmp(54 + 3600 * 600);
    ASSERT_EQ(std::fread(bmp.data(), 1, bmp.size(), f), bmp.size());
    EXPECT_EQ(std::fgetc(f), EOF);
    std::fclose(f);
    std::remove(path.c_str());
    // Bottom-up rows of blue, green, red: the picture at its own size.
    auto pixel = [&](int x, int y) {
        const std::size_t i = 54 + static_cast<std::size_t>(kH - 1 - y) * 3600 + static_cast<std::size_t>(x) * 3;
        return Rgb{bmp[i + 2], bmp[i + 1], bmp[i]};
    };
    EXPECT_TRUE(same(pixel(0, 0), kBlack));
    EXPECT_TRUE(same(pixel(1, 0), Rgb{255, 255, 255}));
    EXPECT_TRUE(same(pixel(300, 150), kRed));
    EXPECT_TRUE(same(pixel(kW - 1, 0), kGreen));
    EXPECT_TRUE(same(pixel(0, kH - 1), kBlue));
    EXPECT_TRUE(same(pixel(kW - 1, kH - 1), kYellow));
    EXPECT_TRUE(same(pixel(kW / 2 - 2, 299), kRed));
    EXPECT_TRUE(same(pixel(kW / 2 - 1, 299), Rgb{255, 255, 255}));
}

TEST_F(RenderPresent, AtItsOwnSizeTheWindowShowsThePictureTexelForTexel) {
    showFrameAt(1000, 700);
    showFrameAt(kW, kH);
    const std::vector<std::uint8_t> window = readWindow(kW, kH);
    const std::vector<std::uint8_t> picture = readScreen();
    ASSERT_EQ(window.size(), picture.size());
    int differing = 0;
    for (std::size_t i = 0; i < window.size(); i += 4)
        if (window[i] != picture[i] || window[i + 1] != picture[i + 1] || window[i + 2] != picture[i + 2])
            ++differing;
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(same(windowAt(window, kW, 1, 0), Rgb{255, 255, 255}));
    EXPECT_TRUE(same(windowAt(window, kW, 300, 150), kRed));
}

TEST_F(RenderPresentInPlace, PictureOfItsOwnSizeIsDrawnStraightIntoTheWindow) {
    showFrameAt(1000, 700);
    resizeWindow(kW, kH);
    glkit::rendererPresent(kW, kH);
    GLint bound = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0) << "at 1200 x 600 the picture needs no off-screen pass";
    drawPattern();
    const std::vector<std::uint8_t> screen = readScreen();
    EXPECT_TRUE(same(at(screen, 300, 150), kRed));
    EXPECT_TRUE(same(at(screen, kW - 1, kH - 1), kYellow));
}

}  // namespace

// Start-up work the title does not need waits until its first picture is on
// the screen (the second present), then runs a piece a frame, in order.
class LaterWork : public RenderTest {
public:
    static void SetUpTestSuite() { openWindow(glkit::WindowPicture::AlwaysCopied); }
    static std::vector<int>& done() {
        static std::vector<int> d;
        return d;
    }
};

TEST_F(LaterWork, WaitsForTheFirstPictureThenRunsAPieceAFrameInOrder) {
    done().clear();
    for (int piece = 1; piece <= 3; ++piece) laterwork::afterFirstPicture([](int which) { done().push_back(which); }, piece);
    const std::vector<std::vector<int>> afterEachFrame = {{}, {}, {1}, {1, 2}, {1, 2, 3}, {1, 2, 3}};
    for (std::size_t frame = 0; frame < afterEachFrame.size(); ++frame) {
        if (frame > 0) glkit::rendererPresent(kW, kH);
        kit::clearDrawScreen();
        EXPECT_EQ(done(), afterEachFrame[frame]) << "frame " << frame + 1;
    }
}

// A font is made when first drawn with, also before its turn comes.
TEST_F(LaterWork, AFontDrawnBeforeItsTurnIsMadeThen) {
    const int font = kit::CreateFontToHandle("Meiryo UI", 40, 15, kit::kFontAntialiasEdge8x8, -1, -1, 0, -1);
    ASSERT_GE(font, 0);
    EXPECT_EQ(kit::drawFormatText(100, 100, kit::colourValue(255, 255, 255), font, "%s", "GO"), 0);
    const std::vector<std::uint8_t> pixels = readScreen();
    int lit = 0;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) lit += pixels[i] > 200 && pixels[i + 1] > 200;
    EXPECT_GT(lit, 100);
}
