// The generated pictures and icon decode to the sizes and transparency the title
// screen and the window expect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "assetgen.h"
#include "platform/assets/formats/image_decode.h"

namespace {

struct AlphaCounts {
    int clear = 0, solid = 0, partial = 0;
};

AlphaCounts countAlpha(const RgbaImage& img) {
    AlphaCounts c;
    for (std::size_t i = 3; i < img.pixels.size(); i += 4) {
        if (img.pixels[i] == 0)
            ++c.clear;
        else if (img.pixels[i] == 255)
            ++c.solid;
        else
            ++c.partial;
    }
    return c;
}

double meanOfRows(const RgbaImage& img, int y0, int y1, int channel) {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < img.width; ++x) sum += img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 4 + channel];
    return sum / ((y1 - y0) * img.width);
}

TEST(AssetgenImages, TitleBackgroundIsANightSkyJpeg) {
    const assetgen::Bytes jpeg = assetgen::encodeJpeg(assetgen::titleBackground(), 92);
    ASSERT_GE(jpeg.size(), 3u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    RgbaImage img;
    ASSERT_TRUE(decodeImage(jpeg.data(), jpeg.size(), img));
    EXPECT_EQ(img.width, 1200);
    EXPECT_EQ(img.height, 600);
    // Dark sky overhead, brighter glow and grid lower down.
    const double top = meanOfRows(img, 0, 100, 0) + meanOfRows(img, 0, 100, 1) + meanOfRows(img, 0, 100, 2);
    const double low = meanOfRows(img, 380, 600, 0) + meanOfRows(img, 380, 600, 1) + meanOfRows(img, 380, 600, 2);
    EXPECT_LT(top, 120.0);
    EXPECT_GT(low, top * 1.5);
}

// The start prompt is drawn additively at (580, 480), half size: where its
// letters stand the grid fades out, so the white letters never cross a line.
TEST(AssetgenImages, TitleGridClearsTheWayForTheStartPrompt) {
    const assetgen::Bytes jpeg = assetgen::encodeJpeg(assetgen::titleBackground(), 92);
    RgbaImage img;
    ASSERT_TRUE(decodeImage(jpeg.data(), jpeg.size(), img));
    // The lines are green; the haze beneath them is dark blue.
    auto brightest = [&](int x0, int x1, int y0, int y1) {
        int most = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                most = std::max<int>(most, img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 4 + 1]);
        return most;
    };
    EXPECT_LT(brightest(445, 715, 467, 494), 45);   // under the letters
    EXPECT_GT(brightest(60, 360, 467, 494), 120);    // the grid either side, on the same rows
    EXPECT_GT(brightest(800, 1100, 467, 494), 120);
}

struct PngCase {
    const char* name;
    assetgen::Image (*make)();
    int width, height;
};

TEST(AssetgenImages, LogoAndPromptArePngsWithTransparency) {
    const PngCase cases[] = {{"logo", assetgen::titleLogo, 800, 200},
                             {"prompt", assetgen::enterPrompt, 600, 100}};
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        const assetgen::Bytes png = assetgen::encodePng(c.make());
        RgbaImage img;
        ASSERT_TRUE(decodeImage(png.data(), png.size(), img));
        EXPECT_EQ(img.width, c.width);
        EXPECT_EQ(img.height, c.height);
        const AlphaCounts a = countAlpha(img);
        const int total = img.width * img.height;
        EXPECT_GT(a.clear, total / 4);     // background is see-through
        EXPECT_GT(a.solid, total / 50);    // the letters are solid
        EXPECT_GT(a.partial, total / 20);  // the glow fades out softly
        // The corners are empty: nothing is cut off at the edges.
        for (int corner : {0, img.width - 1, (img.height - 1) * img.width, img.height * img.width - 1})
            EXPECT_EQ(img.pixels[static_cast<std::size_t>(corner) * 4 + 3], 0);
    }
}

TEST(AssetgenImages, LogoGlowIsGreen) {
    const assetgen::Image img = assetgen::titleLogo();
    long red = 0, green = 0, blue = 0;
    for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
        const int a = img.rgba[i + 3];
        if (a == 0 || a == 255) continue;  // glow only
        red += img.rgba[i] * a;
        green += img.rgba[i + 1] * a;
        blue += img.rgba[i + 2] * a;
    }
    EXPECT_GT(green, red * 2);
    EXPECT_GT(green, blue);
}

TEST(AssetgenIcon, InitialiserHoldsTheIconRowsTopFirst) {
    const assetgen::Image icon = assetgen::iconImage();
    ASSERT_EQ(icon.width, 48);
    ASSERT_EQ(icon.height, 48);
    const std::string text = assetgen::iconInitialiser(icon);
    std::vector<int> values;
    const char* p = text.c_str();
    while (*p) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p) {
            ++p;
            continue;
        }
        values.push_back(static_cast<int>(v));
        p = end;
    }
    ASSERT_EQ(values.size(), 48u * 48u * 4u);
    for (std::size_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i], icon.rgba[i]) << i;
    for (char ch : text) ASSERT_TRUE((ch >= '0' && ch <= '9') || ch == ',' || ch == '\n');

    // Rounded tile: corners clear, centre opaque; and there is a green trail.
    EXPECT_EQ(icon.rgba[3], 0);
    EXPECT_EQ(icon.rgba[(24 * 48 + 24) * 4 + 3], 255);
    int greenPixels = 0;
    for (std::size_t i = 0; i < icon.rgba.size(); i += 4)
        if (icon.rgba[i + 3] == 255 && icon.rgba[i + 1] > 150 && icon.rgba[i + 1] > icon.rgba[i] + 60) ++greenPixels;
    EXPECT_GT(greenPixels, 100);
}

// Reads the .ico back the way Windows does: directory, then each entry's
// header, colour rows bottom-up in BGRA and the transparency mask.
TEST(AssetgenIcon, IcoFileHoldsTheIconAtEachSizeWithItsMask) {
    const int sizes[] = {48, 32, 16};
    std::vector<assetgen::Image> pictures;
    for (int size : sizes) pictures.push_back(assetgen::iconImage(size));
    const assetgen::Bytes ico = assetgen::iconFile(pictures);
    auto u16 = [&](std::size_t at) { return static_cast<unsigned>(ico.at(at) | ico.at(at + 1) << 8); };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    ASSERT_GE(ico.size(), 6u);
    EXPECT_EQ(u16(0), 0u);
    EXPECT_EQ(u16(2), 1u);
    ASSERT_EQ(u16(4), 3u);

    std::size_t expectedOffset = 6 + 3 * 16;
    for (int e = 0; e < 3; ++e) {
        SCOPED_TRACE(sizes[e]);
        const std::size_t dir = 6 + static_cast<std::size_t>(e) * 16;
        const int size = sizes[e];
        EXPECT_EQ(ico[dir], size);
        EXPECT_EQ(ico[dir + 1], size);
        EXPECT_EQ(u16(dir + 6), 32u);
        const std::size_t bytes = u32(dir + 8), offset = u32(dir + 12);
        ASSERT_EQ(offset, expectedOffset);
        const std::size_t maskRow = static_cast<std::size_t>((size + 31) / 32) * 4;
        ASSERT_EQ(bytes, 40 + static_cast<std::size_t>(size) * size * 4 + maskRow * size);
        ASSERT_LE(offset + bytes, ico.size());
        expectedOffset += bytes;

        EXPECT_EQ(u32(offset), 40u);
        EXPECT_EQ(u32(offset + 4), static_cast<unsigned>(size));
        EXPECT_EQ(u32(offset + 8), static_cast<unsigned>(size * 2));
        EXPECT_EQ(u16(offset + 14), 32u);

        const assetgen::Image& picture = pictures[static_cast<std::size_t>(e)];
        const std::size_t pixels = offset + 40;
        const std::size_t mask = pixels + static_cast<std::size_t>(size) * size * 4;
        int masked = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const std::size_t row = static_cast<std::size_t>(size - 1 - y);   // bottom-up
                const std::uint8_t* p = &ico[pixels + (row * size + x) * 4];
                const std::uint8_t* want = &picture.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
                ASSERT_EQ(p[0], want[2]);
                ASSERT_EQ(p[1], want[1]);
                ASSERT_EQ(p[2], want[0]);
                ASSERT_EQ(p[3], want[3]);
                const bool clear = (ico[mask + row * maskRow + x / 8] >> (7 - x % 8)) & 1;
                ASSERT_EQ(clear, want[3] == 0) << x << "," << y;
                masked += clear;
            }
        // The rounded tile's corners are (nearly, at 16 px) see-through; the centre is not.
        if (size == 48) {
            EXPECT_GT(masked, 0);
        }
        EXPECT_LT(picture.rgba[3], 16);
        EXPECT_EQ(picture.rgba[((size / 2) * size + size / 2) * 4 + 3], 255);
    }
    EXPECT_EQ(expectedOffset, ico.size());
}

// The desktop's icons show the window icon's picture at their own size: each,
// averaged down to 48 px, is close to the 48 px icon, with sharp edges of its
// own (clear corners, an opaque centre).
TEST(AssetgenIcon, DesktopSizesShowTheWindowIconsPicture) {
    const assetgen::Image small = assetgen::iconImage();
    for (const int size : assetgen::kDesktopIconSizes) {
        SCOPED_TRACE(size);
        const assetgen::Image icon = assetgen::iconImage(size);
        ASSERT_EQ(icon.width, size);
        ASSERT_EQ(icon.height, size);
        ASSERT_EQ(icon.rgba.size(), static_cast<std::size_t>(size) * size * 4);
        EXPECT_EQ(icon.rgba[3], 0);
        EXPECT_EQ(icon.rgba[((size / 2) * size + size / 2) * 4 + 3], 255);
        // A pixel one in from the corner of the tile is still clear at any size.
        EXPECT_EQ(icon.rgba[(1 * size + 1) * 4 + 3], 0);

        // Premultiplied box average of each 48 px cell; the sizes are not all
        // multiples of 48, so a cell takes the pixels whose centres fall in it.
        double totalDifference = 0;
        for (int cy = 0; cy < 48; ++cy)
            for (int cx = 0; cx < 48; ++cx) {
                double sum[4] = {0, 0, 0, 0};
                int count = 0;
                for (int y = cy * size / 48; y < (cy + 1) * size / 48; ++y)
                    for (int x = cx * size / 48; x < (cx + 1) * size / 48; ++x) {
                        const std::uint8_t* p = &icon.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
                        for (int c = 0; c < 3; ++c) sum[c] += p[c] * p[3] / 255.0;
                        sum[3] += p[3];
                        ++count;
                    }
                const std::uint8_t* q = &small.rgba[(static_cast<std::size_t>(cy) * 48 + cx) * 4];
                for (int c = 0; c < 4; ++c) {
                    const double reference = c < 3 ? q[c] * q[3] / 255.0 : q[3];
                    totalDifference += std::abs(sum[c] / count - reference);
                }
            }
        const double meanDifference = totalDifference / (48.0 * 48.0 * 4.0);
        EXPECT_LT(meanDifference, 4.0);
    }
}

// The browser's maskable icon is opaque to every edge, and holds the icon's
// picture in its middle, where any mask a home screen uses keeps it: a round
// mask of 80 % cuts none of the trail.
TEST(AssetgenIcon, MaskableIconIsOpaqueWithThePictureInItsMiddle) {
    const int size = assetgen::kWebMaskableIconSize;
    const assetgen::Image icon = assetgen::maskableIconImage(size);
    ASSERT_EQ(icon.width, size);
    ASSERT_EQ(icon.rgba.size(), static_cast<std::size_t>(size) * size * 4);
    const auto at = [&](int x, int y) { return &icon.rgba[(static_cast<std::size_t>(y) * size + x) * 4]; };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) ASSERT_EQ(at(x, y)[3], 255) << x << ", " << y;
    // Outside the middle the tile's dark ground, the same in every corner.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{size - 1, 0}, std::pair{0, size - 1}, std::pair{size - 1, size - 1}})
        EXPECT_EQ(std::vector<int>(at(x, y), at(x, y) + 3), std::vector<int>(at(0, 0), at(0, 0) + 3));
    EXPECT_LT(at(0, 0)[0] + at(0, 0)[1] + at(0, 0)[2], 60);
    // The trail's green lies inside the circle of 40 % around the centre.
    int green = 0, outside = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const std::uint8_t* p = at(x, y);
            if (p[1] < 150 || p[1] < p[0] + 60) continue;
            ++green;
            if (std::hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0) > 0.4 * size) ++outside;
        }
    EXPECT_GT(green, size * size / 50);
    EXPECT_EQ(outside, 0);
}

}  // namespace
