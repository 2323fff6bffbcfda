// What the Windows backend draws, read back through the kit's own capture:
// boxes and blending from the shared renderer on a WGL context, text from the
// system's fonts through GDI, the capture file's bytes; and sound that runs on
// with or without a device.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gl/glyph_source.h"
#include "win32_fixture.h"

namespace {

// GoogleTest takes ownership of the environment, so nothing here deletes it. Registration runs
// while globals are initialised, before the tests start; the pointer exists only to make that
// happen and is not read again.
[[maybe_unused]] ::testing::Environment* const kitEnvironment =
    ::testing::AddGlobalTestEnvironment(new KitEnvironment);

// 記録更新！！ SCORE:12345 ★★★ 12.50％クリア (Shift-JIS)
constexpr const char kSample[] =
    "\x8b\x4c\x98\x5e\x8d\x58\x90\x56\x81\x49\x81\x49 SCORE:12345 \x81\x9a\x81\x9a\x81\x9a "
    "12.50\x81\x93\x83\x4e\x83\x8a\x83\x41";

int gameFont(int size, int thickness) {
    return kit::CreateFontToHandle("Meiryo UI", size, thickness, kit::kFontAntialiasEdge8x8, -1, -1, 0, -1);
}

// Compares channel by channel, limit included: with the default of 2, a pixel off by 2 in all
// three channels still passes, one off by 3 in a single channel does not.
bool similar(Rgb a, Rgb b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// Counts the bright pixels of a half-open rectangle, x1 and y1 left out. The sum of the channels
// must exceed 384, so mid grey (128, 128, 128) is not ink, and neither is pure red at 255.
long inkIn(const Capture& c, int x0, int y0, int x1, int y1) {
    long ink = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgb p = c.at(x, y);
            if (p.r + p.g + p.b > 3 * 128) ++ink;
        }
    return ink;
}

using PictureTest = Win32KitTest;

TEST_F(PictureTest, CaptureIsAWholeBottomUpBmpOfTheRectangle) {
    // Left half red, top right quarter green: orientation shows in the file.
    kit::drawBox(0, 0, 600, 600, kit::colourValue(255, 0, 0), 1);
    kit::drawBox(600, 0, 1200, 300, kit::colourValue(0, 255, 0), 1);
    const Capture whole = capture();
    ASSERT_EQ(whole.width, kScreenWidth);
    ASSERT_EQ(whole.height, kScreenHeight);
    // No padding term here: 1200 pixels make rows of 3600 bytes, already a multiple of four.
    const std::size_t dataBytes = static_cast<std::size_t>(kScreenWidth) * 3 * kScreenHeight;
    ASSERT_EQ(whole.file.size(), 54 + dataBytes);
    EXPECT_EQ(whole.file[0], 'B');
    EXPECT_EQ(whole.file[1], 'M');
    EXPECT_EQ(littleEndian(whole.file, 2, 4), 54 + dataBytes);   // the file's size, header included
    // The pixels follow 14 bytes of file header and 40 of info header directly, with no palette
    // between, as 24-bit colour needs none.
    EXPECT_EQ(littleEndian(whole.file, 10, 4), 54u);
    EXPECT_EQ(littleEndian(whole.file, 14, 4), 40u);
    EXPECT_EQ(littleEndian(whole.file, 28, 2), 24u);
    EXPECT_TRUE(similar(whole.at(10, 10), Rgb{255, 0, 0}));
    EXPECT_TRUE(similar(whole.at(10, 590), Rgb{255, 0, 0}));
    // A picture upside down would have black here and green at y 590; one mirrored left to right
    // would have red here.
    EXPECT_TRUE(similar(whole.at(1190, 10), Rgb{0, 255, 0}));
    EXPECT_TRUE(similar(whole.at(1190, 590), Rgb{0, 0, 0}));
    // Right and bottom edges are exclusive.
    EXPECT_TRUE(similar(whole.at(599, 300), Rgb{255, 0, 0}));
    EXPECT_TRUE(similar(whole.at(600, 300), Rgb{0, 0, 0}));
    EXPECT_TRUE(similar(whole.at(700, 299), Rgb{0, 255, 0}));
    EXPECT_TRUE(similar(whole.at(700, 300), Rgb{0, 0, 0}));

    // A rectangle: its own size, rows padded to four bytes.
    const Capture part = capture(598, 298, 603, 302);
    ASSERT_EQ(part.width, 5);
    ASSERT_EQ(part.height, 4);
    // Five pixels take 15 bytes, padded to 16, in each of four rows.
    EXPECT_EQ(part.file.size(), 54u + 16u * 4u);
    // The rectangle straddles the corner where the colours meet: its (0, 0) is screen (598, 298),
    // (4, 0) is (602, 298) and (4, 3) is (602, 301), just below the green.
    EXPECT_TRUE(similar(part.at(0, 0), Rgb{255, 0, 0}));
    EXPECT_TRUE(similar(part.at(4, 0), Rgb{0, 255, 0}));
    EXPECT_TRUE(similar(part.at(4, 3), Rgb{0, 0, 0}));
}

TEST_F(PictureTest, BlendModesMixAsOnLinux) {
    // The grey must be down first, since the later boxes mix with what is already there.
    kit::drawBox(0, 0, 300, 100, kit::colourValue(100, 100, 100), 1);
    kit::setBlendMode(kit::kBlendAdd, 128);
    kit::drawBox(0, 0, 100, 100, kit::colourValue(200, 0, 255), 1);
    kit::setBlendMode(kit::kBlendAlpha, 64);
    kit::drawBox(100, 0, 200, 100, kit::colourValue(255, 255, 255), 1);
    kit::setBlendMode(kit::kBlendAdd, 0);   // draws nothing
    kit::drawBox(200, 0, 300, 100, kit::colourValue(255, 255, 255), 1);
    kit::setBlendMode(kit::kBlendNone, 0);
    const Capture c = capture();
    // Red gains 200 * 128/255, about 100, green gains nothing and blue gains 128.
    EXPECT_TRUE(similar(c.at(50, 50), Rgb{200, 100, 228}, 3));     // 100 + c * 128/255, saturated
    EXPECT_TRUE(similar(c.at(150, 50), Rgb{139, 139, 139}, 3));    // 100 + (255 - 100) * 64/255
    EXPECT_TRUE(similar(c.at(250, 50), Rgb{100, 100, 100}));
}

TEST_F(PictureTest, JapaneseTextHasInkAndNoMissingGlyphBoxes) {
    const int font = gameFont(20, 5);
    ASSERT_GE(font, 0);
    ASSERT_EQ(kit::drawFormatText(40, 40, kit::colourValue(255, 255, 255), font, "%s", kSample), 0);
    const Capture c = capture();
    // The text starts at y 40. Rows 38, 39, 70 and 71 are in none of the three checks, which
    // leaves slack at the edges of the line.
    EXPECT_GT(inkIn(c, 40, 40, 1200, 70), 300);
    EXPECT_EQ(inkIn(c, 0, 0, 1200, 38), 0);
    EXPECT_EQ(inkIn(c, 0, 72, 1200, 600), 0);

    // Each Japanese character of the game's texts draws a glyph of its own,
    // not the face's missing-glyph box (what a private-use character gets).
    fonttext::FontSettings settings;
    settings.size = 20;
    settings.weight = 500;
    const auto source = fonttext::openGlyphSource("Meiryo UI", settings);
    ASSERT_NE(source, nullptr);
    EXPECT_GT(source->lineHeight(), 16);
    EXPECT_GT(source->ascender(), 10);
    fonttext::GlyphBitmap box;
    // Rasterising succeeds for a character without a glyph too, so success alone proves nothing
    // below; this box is what the others are compared with.
    ASSERT_TRUE(source->rasterise(U'\uE000', box));
    const char32_t japanese[] = {U'\u8a18', U'\u9332', U'\u66f4', U'\u65b0', U'\uff01', U'\u2605',
                                 U'\uff05', U'\u30af', U'\u30ea', U'\u30a2', U'\u30d0', U'\u30fc',
                                 U'\u30b8', U'\u30e7', U'\u30f3', U'\u60c5', U'\u5831', U'\uff1a',
                                 U'\u56de', U'\u76ee', U'\u5e74', U'\u6708', U'\u65e5', U'\u6642',
                                 U'\u5206', U'\u79d2', U'\u30b9', U'\u30c6', U'\u7dcf', U'\u5408'};
    for (char32_t ch : japanese) {
        SCOPED_TRACE(static_cast<unsigned>(ch));
        fonttext::GlyphBitmap glyph;
        ASSERT_TRUE(source->rasterise(ch, glyph));
        EXPECT_GT(glyph.advance, 0);
        const long ink = std::count_if(glyph.coverage.begin(), glyph.coverage.end(),
                                       [](std::uint8_t v) { return v > 128; });
        // Rules out a blank glyph, which would differ from the box and so pass the next check.
        EXPECT_GT(ink, 3);
        EXPECT_FALSE(glyph.width == box.width && glyph.height == box.height &&
                     glyph.coverage == box.coverage);
    }
    fonttext::GlyphBitmap space;
    ASSERT_TRUE(source->rasterise(U' ', space));
    EXPECT_GT(space.advance, 0);
    // A space may come without a bitmap or with an empty one; only its advance has to be there.
    EXPECT_TRUE(space.coverage.empty() ||
                std::all_of(space.coverage.begin(), space.coverage.end(), [](std::uint8_t v) { return v == 0; }));
}

TEST_F(PictureTest, OutlinedTextHasABlackRimOnGrey) {
    const int font = gameFont(40, 15);
    ASSERT_GE(font, 0);
    // On the black background the rim could not be told from its surroundings.
    kit::drawBox(0, 0, 1200, 200, kit::colourValue(128, 128, 128), 1);
    ASSERT_EQ(kit::drawFormatText(100, 50, kit::colourValue(255, 255, 255), font, "STAGE:1"), 0);
    const Capture c = capture(0, 0, 1200, 200);
    // Every white pixel of the letters has black within two pixels: the rim
    // separates them from the grey.
    long white = 0, rimmed = 0, black = 0;
    // Staying two pixels inside the capture keeps the search around each pixel within it: y runs
    // from 2 to 197, so y + dy from 0 to 199.
    for (int y = 2; y < 198; ++y)
        for (int x = 2; x < 1198; ++x) {
            const Rgb p = c.at(x, y);
            // Counted before the test for white, which skips the rest of the loop for dark pixels.
            black += p.r < 20 && p.g < 20 && p.b < 20;
            if (p.r < 240 || p.g < 240 || p.b < 240) continue;
            ++white;
            bool nearBlack = false;
            for (int dy = -2; dy <= 2 && !nearBlack; ++dy)
                for (int dx = -2; dx <= 2 && !nearBlack; ++dx) {
                    const Rgb q = c.at(x + dx, y + dy);
                    // Looser than the limit of 20 above, so a rim pixel lightened by smoothing
                    // still counts as a neighbour.
                    nearBlack = q.r < 40 && q.g < 40 && q.b < 40;
                }
            rimmed += nearBlack;
        }
    EXPECT_GT(white, 300);
    EXPECT_GT(black, 150);
    // Letters are wider than the rim's reach, so their middles are far from black.
    EXPECT_GT(rimmed, white / 4);
    // At least one white pixel must lie beyond the rim's reach, so letters worn down to thin lines
    // fail.
    EXPECT_LT(rimmed, white);
}

TEST_F(PictureTest, SoundsLoadAndPlayWithOrWithoutADevice) {
    const std::string data = KESTRAVON_DATA_DIR;
    const int sound = kit::loadSound((data + "/getcoin.wav").c_str(), 3, -1);
    ASSERT_GE(sound, 0);
    // Four plays in a row, one more than the 3 given to loadSound, and each must be accepted. Only
    // return values are checked, so the test needs no audible output.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(kit::playSound(sound, kit::kPlayOnce, 1), 0);
    EXPECT_EQ(kit::setSoundVolume(sound, 200), 0);
    EXPECT_EQ(kit::loadSound((data + "/no such sound.wav").c_str(), 3, -1), -1);
    // The handle of a failed load is -1, so passing it on unchecked gives an error, not a sound.
    EXPECT_EQ(kit::playSound(-1, kit::kPlayOnce, 1), -1);
}

}  // namespace
