// Text on the real renderer: fonts from fontconfig/FreeType drawn through the
// glyph atlas, checked on pixels read back.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "render_fixture.h"

namespace {

// 記録更新！！ SCORE:12345 ★★★ 12.50％クリア (Shift-JIS)
constexpr const char kSample[] =
    "\x8b\x4c\x98\x5e\x8d\x58\x90\x56\x81\x49\x81\x49 SCORE:12345 \x81\x9a\x81\x9a\x81\x9a "
    "12.50\x81\x93\x83\x4e\x83\x8a\x83\x41";
// Each character takes two bytes, and some second bytes are ASCII values (0x5e, 0x58, 0x56), so
// text read byte by byte would show stray Latin characters here.
constexpr const char kRecord[] = "\x8b\x4c\x98\x5e\x8d\x58\x90\x56";   // 記録更新

// Tests that measure against black without a clear of their own need the base fixture to hand them
// a black screen.
class TextTest : public RenderTest {
public:
    // Each call asks for a new handle, and callers check it for a negative value before drawing
    // with it.
    static int font(int size, int thickness, int type = kit::kFontAntialiasEdge8x8) {
        return kit::CreateFontToHandle("Meiryo UI", size, thickness, type, -1, -1, 0, -1);
    }

    struct Box {
        // The box starts inside out so that the first pixel found sets all four sides: one pixel
        // at (100, 50) gives 100, 50, 101, 51. With no pixel found the sides keep these start
        // values and mean nothing, so look at `pixels` first.
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;   // x1, y1 exclusive
        long pixels = 0;
    };
    // Bounding box of pixels that differ from `background` in the rectangle.
    static Box inkBox(const std::vector<std::uint8_t>& screen, Rgb background, int rx0 = 0,
                      int ry0 = 0, int rx1 = glkit::kScreenWidth, int ry1 = glkit::kScreenHeight) {
        Box b;
        for (int y = ry0; y < ry1; ++y)
            for (int x = rx0; x < rx1; ++x) {
                const Rgb p = at(screen, x, y);
                // The three channel differences are added up, so on black (2, 2, 2) still counts
                // as background and (3, 2, 2) as ink.
                if (std::abs(p.r - background.r) + std::abs(p.g - background.g) +
                        std::abs(p.b - background.b) <= 6)
                    continue;
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x + 1);
                b.y1 = std::max(b.y1, y + 1);
                ++b.pixels;
            }
        return b;
    }
};

TEST_F(TextTest, WhiteTextInkStaysInItsLineBox) {
    const int f = font(20, 5);
    ASSERT_GE(f, 0);
    const int x = 100, y = 50;
    ASSERT_EQ(kit::drawFormatText(x, y, kit::colourValue(255, 255, 255), f, "%s A", kRecord), 0);
    const auto screen = readScreen();
    const Box ink = inkBox(screen, Rgb{0, 0, 0});
    // This has to stop the test when nothing was drawn, since the bounds below would then be the
    // start values of Box.
    ASSERT_GT(ink.pixels, 200);
    // Four full-width characters, a space and a Latin letter: about 4.8 em.
    EXPECT_GE(ink.x0, x);
    EXPECT_LE(ink.x0, x + 4);
    // 4.8 em at size 20 is about 96 pixels, and the limits of 80 and 110 leave room for the face's
    // own widths.
    EXPECT_GE(ink.x1, x + 80);
    EXPECT_LE(ink.x1, x + 110);
    // The line box's top is y and it is about one size tall.
    EXPECT_GE(ink.y0, y);
    EXPECT_LE(ink.y0, y + 5);
    EXPECT_LE(ink.y1, y + 26);
    EXPECT_GE(ink.y1, y + 15);
    // Full white where the strokes are.
    int white = 0;
    for (int yy = ink.y0; yy < ink.y1; ++yy)
        for (int xx = ink.x0; xx < ink.x1; ++xx) {
            const Rgb p = at(screen, xx, yy);
            if (p.r > 250 && p.g > 250 && p.b > 250) ++white;
        }
    EXPECT_GT(white, 50);
}

TEST_F(TextTest, OutlineAroundWhiteTextOnGreyIsBlack) {
    const int f = font(20, 5);
    ASSERT_GE(f, 0);
    // The same text over two greys: pixels that change with the grey show the box.
    std::vector<std::uint8_t> screens[2];
    // An uncovered pixel differs by 64 between the two screens; one that text covers completely is
    // the same in both.
    const int greys[2] = {128, 64};
    for (int i = 0; i < 2; ++i) {
        kit::clearDrawScreen();
        // The box is drawn without blending so that the grey lands exactly as given; the text then
        // needs alpha blending for its soft edges.
        kit::setBlendMode(kit::kBlendNone, 0);
        kit::drawBox(50, 50, 350, 100, kit::colourValue(greys[i], greys[i], greys[i]), 1);
        kit::setBlendMode(kit::kBlendAlpha, 255);
        ASSERT_EQ(kit::drawFormatText(60, 60, kit::colourValue(255, 255, 255), f, "%s", kSample), 0);
        screens[i] = readScreen();
    }
    // Comparing red is enough on grey. A difference above 8 of the possible 64 means more than
    // about an eighth of the box shows through.
    auto showsBox = [&](int x, int y) { return std::abs(at(screens[0], x, y).r - at(screens[1], x, y).r) > 8; };
    int white = 0, black = 0, whiteTouchingBox = 0;
    // The scan stays one pixel inside the box, so the 3x3 neighbourhoods below never reach the
    // screen outside it, which is equal in both pictures.
    for (int y = 51; y < 99; ++y)
        for (int x = 51; x < 349; ++x) {
            const Rgb p = at(screens[0], x, y);
            if (p.r < 8 && p.g < 8 && p.b < 8) ++black;
            if (p.r < 250) continue;
            ++white;
            // Every neighbour of a white pixel must be hidden by fill or outline; a single gap in
            // the outline makes the count non-zero.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) whiteTouchingBox += showsBox(x + dx, y + dy);
        }
    EXPECT_GT(white, 200);
    EXPECT_GT(black, 200);
    EXPECT_EQ(whiteTouchingBox, 0);
}

TEST_F(TextTest, TextColourAndBlendState) {
    const int f = font(16, 8);
    ASSERT_GE(f, 0);
    kit::drawBox(0, 0, 400, 100, kit::colourValue(100, 100, 100), 1);
    const auto before = readScreen();

    // Additive with parameter 0 adds nothing, outline included.
    kit::setBlendMode(kit::kBlendAdd, 0);
    EXPECT_EQ(kit::drawFormatText(20, 20, kit::colourValue(255, 0, 0), f, "%s", kSample), 0);
    EXPECT_EQ(inkBox(readScreen(), Rgb{100, 100, 100}, 0, 0, 400, 100).pixels, 0);
    // inkBox forgives small differences and looked at the box alone, so the whole screen is also
    // compared byte for byte.
    EXPECT_EQ(readScreen(), before);

    // Full additive red: the fill raises red only, the black outline adds nothing.
    kit::setBlendMode(kit::kBlendAdd, 255);
    kit::drawFormatText(20, 20, kit::colourValue(255, 0, 0), f, "%s", kSample);
    const auto added = readScreen();
    int reddened = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 400; ++x) {
            const Rgb p = at(added, x, y);
            EXPECT_EQ(p.g, 100);
            EXPECT_EQ(p.b, 100);
            EXPECT_GE(p.r, 100);
            // Red saturates: 100 plus 255 is cut to 255, and a pixel about 0.61 covered already
            // gets there. Thinner edges stay in between.
            reddened += p.r == 255;
        }
    EXPECT_GT(reddened, 100);
}

TEST_F(TextTest, HandlesAreDistinctAndInvalidOnesDrawNothing) {
    const int a = font(20, 5);
    const int b = font(20, 5);
    ASSERT_GE(a, 0x10000);
    ASSERT_GE(b, 0x10000);
    EXPECT_NE(a, b);
    // 0xFFFF lies just below the lowest handle accepted above, and b + 1000 is a number this test
    // was never given.
    for (int bad : {-1, 0, 1, 0xFFFF, b + 1000}) {
        EXPECT_EQ(kit::drawFormatText(10, 10, kit::colourValue(255, 255, 255), bad, "%s", kSample), -1);
    }
    EXPECT_EQ(inkBox(readScreen(), Rgb{0, 0, 0}).pixels, 0);
    // Both equal handles draw the same.
    kit::drawFormatText(10, 10, kit::colourValue(255, 255, 255), a, "%d", 42);
    const auto first = readScreen();
    // Without the clear, the second text would blend over the first and its soft edges would come
    // out heavier.
    kit::clearDrawScreen();
    kit::drawFormatText(10, 10, kit::colourValue(255, 255, 255), b, "%d", 42);
    EXPECT_EQ(readScreen(), first);
}

TEST_F(TextTest, FormatsBeforeDrawingWithHalvesRoundedAway) {
    const int f = font(20, 5);
    ASSERT_GE(f, 0);
    const Colour white = kit::colourValue(255, 255, 255);
    // Position, colour and font are fixed here, so two screens can differ only through the
    // formatted text.
    auto draw = [&](auto... args) {
        kit::clearDrawScreen();
        kit::drawFormatText(30, 30, white, f, args...);
        return readScreen();
    };
    // 2.5 lies exactly between 2 and 3, where a printf that rounds halves to even gives 2. The
    // bytes 81 93 are a full-width percent sign and hold no ASCII '%', so they need no escape.
    const auto formatted = draw("%.2f\x81\x93 %.0f %d", 12.5, 2.5, 12345);
    EXPECT_EQ(formatted, draw("12.50\x81\x93 3 12345"));
    // Shows that the comparison can tell a 3 from a 2, without which the check above would prove
    // little.
    EXPECT_NE(formatted, draw("12.50\x81\x93 2 12345"));
}

TEST_F(TextTest, GameTextAtItsSizesLooksRight) {
    struct Line {
        int size, thickness, y;
    } const lines[] = {{12, 5, 20}, {16, 8, 50}, {20, 5, 90}, {40, 15, 140}};
    // The box covers only the lower half. The white lines above it stay on black, where they can
    // be measured, and the yellow copies 300 pixels down show the text on a colour.
    kit::drawBox(0, 300, 1200, 600, kit::colourValue(90, 110, 160), 1);
    for (const Line& l : lines) {
        const int f = font(l.size, l.thickness);
        ASSERT_GE(f, 0);
        kit::setBlendMode(kit::kBlendAlpha, 255);
        ASSERT_EQ(kit::drawFormatText(20, l.y, kit::colourValue(255, 255, 255), f, "%s", kSample), 0);
        ASSERT_EQ(kit::drawFormatText(20, l.y + 300, kit::colourValue(255, 220, 40), f, "%s", kSample), 0);
    }
    const auto screen = readScreen();
    for (const Line& l : lines) {
        // The windows of neighbouring lines do not overlap: size 12 at y 20 is searched from 18 up
        // to 38, and the next starts at 48. Each ends below the limit checked next, so ink that
        // hangs too low is still seen.
        const Box ink = inkBox(screen, Rgb{0, 0, 0}, 0, l.y - 2, 1200, l.y + l.size + l.size / 2);
        EXPECT_GE(ink.y0, l.y - 1) << "size " << l.size;
        EXPECT_LE(ink.y1, l.y + l.size * 13 / 10 + 2) << "size " << l.size;
        // 36 characters, roughly 0.55 to 1 em each.
        EXPECT_GT(ink.x1 - ink.x0, l.size * 15) << "size " << l.size;
        // At size 12 the width must lie between 180 and 360 pixels.
        EXPECT_LT(ink.x1 - ink.x0, l.size * 30) << "size " << l.size;
    }
    const std::string path = tempPath("text_sample.bmp");
    EXPECT_EQ(kit::SaveDrawScreen(0, 0, 1200, 600, path.c_str(), 0, 0, 0, 0), 0);
    // With the variable set, a copy goes to the path it names for viewing by eye. The result is
    // not checked, so a failed copy does not fail the test.
    if (const char* keep = std::getenv("KESTRAVON_TEXT_SAMPLE"))
        kit::SaveDrawScreen(0, 0, 1200, 600, keep, 0, 0, 0, 0);
}

}  // namespace
