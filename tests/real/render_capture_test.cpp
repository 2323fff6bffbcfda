// Screen capture: the saved BMP's header and pixel order, the rectangle, an
// existing file that is never replaced and a file that cannot be created.
#include <fstream>
#include <iterator>

#include "render_fixture.h"

namespace {

using RenderCapture = RenderTest;

std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int size) {
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | b[at + i];
    return v;
}

TEST_F(RenderCapture, WholeScreenIsSavedAsBottomUpBgrBmp) {
    kit::drawBox(0, 0, 1, 1, kit::colourValue(255, 0, 0), 1);          // top-left
    kit::drawBox(0, 599, 1, 600, kit::colourValue(0, 255, 0), 1);      // bottom-left
    kit::drawBox(1199, 599, 1200, 600, kit::colourValue(0, 0, 255), 1);  // bottom-right
    kit::drawBox(600, 300, 601, 301, kit::colourValue(10, 20, 30), 1);
    const std::string path = tempPath("render_capture.bmp");
    ASSERT_EQ(kit::SaveDrawScreen(0, 0, 1200, 600, path.c_str(), 0, 80, 1, -1), 0);
    const auto b = readBytes(path);
    ASSERT_EQ(b.size(), 54u + 3600u * 600u);
    struct Field {
        std::size_t at;
        int size;
        std::uint32_t value;
    } const header[] = {
        {0, 2, 0x4D42}, {2, 4, 54 + 3600 * 600}, {6, 2, 0}, {8, 2, 0}, {10, 4, 54},
        {14, 4, 40},    {18, 4, 1200},          {22, 4, 600}, {26, 2, 1}, {28, 2, 24},
        {30, 4, 0},     {34, 4, 0},             {38, 4, 0},   {42, 4, 0}, {46, 4, 0},
        {50, 4, 0},
    };
    for (const Field& f : header) EXPECT_EQ(le(b, f.at, f.size), f.value) << "header offset " << f.at;
    auto px = [&](int x, int yFromTop) {
        const std::size_t i = 54 + static_cast<std::size_t>(599 - yFromTop) * 3600 + x * 3;
        return Rgb{b[i + 2], b[i + 1], b[i]};
    };
    EXPECT_EQ(b[54], 0);  // first stored pixel: bottom-left, green, as blue green red
    EXPECT_EQ(b[55], 255);
    EXPECT_EQ(b[56], 0);
    const Rgb tl = px(0, 0), br = px(1199, 599), mid = px(600, 300), off = px(601, 300);
    EXPECT_EQ(tl.r, 255);
    EXPECT_EQ(tl.g, 0);
    EXPECT_EQ(br.b, 255);
    EXPECT_EQ(br.r, 0);
    EXPECT_EQ(mid.r, 10);
    EXPECT_EQ(mid.g, 20);
    EXPECT_EQ(mid.b, 30);
    EXPECT_EQ(off.r + off.g + off.b, 0);
}

TEST_F(RenderCapture, RectangleIsSavedWithPaddedRows) {
    kit::drawBox(10, 10, 11, 11, kit::colourValue(1, 2, 3), 1);
    kit::drawBox(19, 14, 20, 15, kit::colourValue(4, 5, 6), 1);
    const std::string path = tempPath("render_rect.bmp");
    ASSERT_EQ(kit::SaveDrawScreen(10, 10, 20, 15, path.c_str(), 0, 80, 1, -1), 0);
    const auto b = readBytes(path);
    ASSERT_EQ(b.size(), 54u + 32u * 5u);  // 10 pixels: 30 bytes, padded to 32
    EXPECT_EQ(le(b, 18, 4), 10u);
    EXPECT_EQ(le(b, 22, 4), 5u);
    // Top-left of the rectangle is in the last stored row.
    EXPECT_EQ(b[54 + 4 * 32 + 0], 3);
    EXPECT_EQ(b[54 + 4 * 32 + 2], 1);
    // Bottom-right of the rectangle is the last pixel of the first stored row.
    EXPECT_EQ(b[54 + 27], 6);
    EXPECT_EQ(b[54 + 29], 4);
}

TEST_F(RenderCapture, AnExistingFileIsNeverReplaced) {
    const std::string path = tempPath("render_earlier.bmp");
    const std::string earlier = "an earlier picture";
    writeFile(path, earlier);
    EXPECT_EQ(kit::SaveDrawScreen(0, 0, 1200, 600, path.c_str(), 0, 80, 1, -1), kit::kNameTaken);
    const auto b = readBytes(path);
    EXPECT_EQ(std::string(b.begin(), b.end()), earlier);
}

TEST_F(RenderCapture, FileThatCannotBeCreatedIsSkipped) {
    kit::drawBox(0, 0, 10, 10, kit::colourValue(255, 255, 255), 1);
    EXPECT_EQ(kit::SaveDrawScreen(0, 0, 1200, 600, tempPath("render_no_dir/x.bmp").c_str(), 0, 80, 1, -1), -1);
    EXPECT_EQ(kit::SaveDrawScreen(0, 0, 1200, 600, nullptr, 0, 80, 1, -1), -1);
    // The picture is still there to be drawn on.
    EXPECT_EQ(pixel(5, 5).r, 255);
}

}  // namespace
