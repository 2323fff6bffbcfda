// The generated pictures and icon decode to the sizes and transparency the title
// screen and the window expect.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "assetgen.h"
#include "platform/formats/image_decode.h"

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

}  // namespace
