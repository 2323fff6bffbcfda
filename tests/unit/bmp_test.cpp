/*
 * Checks the 24-bit BMP encoder and the class that writes its result to a file that must be new.
 * One small picture from pattern() feeds the tests: the encoder's bytes are first checked field by
 * field and pixel by pixel, and later serve as the expected content of a written file. The file
 * tests share a fixture that gives each of them an empty folder and removes it afterwards. Because
 * the file object cleans up when it is destroyed, those tests put it in a block of its own and
 * look at the disk after the block.
 */
#include "platform/assets/formats/bmp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "process_limits.h"

namespace {

namespace fs = std::filesystem;

// Goes from the highest byte down, so the byte at `at` ends up lowest: 42 4D reads as 0x4D42.
// `size` is at most 4, or the top bytes are shifted out.
std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int size) {
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | b[at + i];
    return v;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A 10 x 5 picture: every pixel its own colour, so a pixel out of place shows.
std::vector<std::uint8_t> pattern() {
    std::vector<std::uint8_t> rgba(10 * 5 * 4);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x) {
            std::uint8_t* p = rgba.data() + (y * 10 + x) * 4;
            // The largest values are 9 * 20 = 180 and 4 * 40 = 160, so nothing wraps in a byte,
            // and red with green alone tells any two pixels apart.
            p[0] = static_cast<std::uint8_t>(x * 20);
            p[1] = static_cast<std::uint8_t>(y * 40);
            p[2] = static_cast<std::uint8_t>(x + y);
            p[3] = 255;
        }
    return rgba;
}

class NewBmp : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folders.
        dir_ = fs::path(::testing::TempDir()) / ("bmp_test_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

}  // namespace

TEST(Bmp, HeaderAndRowsFollowTheFormat) {
    const std::vector<std::uint8_t> b = encodeBmp24(pattern().data(), 10, 5);
    // Fatal on a mismatch, since the checks below index up to the last of these 214 bytes.
    ASSERT_EQ(b.size(), 54u + 32u * 5u);   // 30 bytes a row, padded to 32
    const struct {
        std::size_t at;
        int size;
        std::uint32_t value;
    } header[] = {
        {0, 2, 0x4D42}, {2, 4, 54 + 32 * 5}, {6, 2, 0}, {8, 2, 0}, {10, 4, 54},
        {14, 4, 40},    {18, 4, 10},         {22, 4, 5}, {26, 2, 1}, {28, 2, 24},
        {30, 4, 0},     {34, 4, 0},          {38, 4, 0}, {42, 4, 0}, {46, 4, 0},
        {50, 4, 0},
    };
    for (const auto& f : header) EXPECT_EQ(le(b, f.at, f.size), f.value) << "header offset " << f.at;
    // Bottom row first, blue green red, padding zero.
    for (int row = 0; row < 5; ++row) {
        // File row 0 holds picture row 4.
        const int y = 4 - row;
        for (int x = 0; x < 10; ++x) {
            const std::size_t at = 54 + static_cast<std::size_t>(row) * 32 + x * 3;
            EXPECT_EQ(b[at], x + y);
            EXPECT_EQ(b[at + 1], y * 40);
            EXPECT_EQ(b[at + 2], x * 20);
        }
        EXPECT_EQ(b[54 + row * 32 + 30], 0);
        EXPECT_EQ(b[54 + row * 32 + 31], 0);
    }
    EXPECT_TRUE(encodeBmp24(pattern().data(), 0, 5).empty());
    EXPECT_TRUE(encodeBmp24(nullptr, 10, 5).empty());
}

TEST_F(NewBmp, WritesANewFileAndNeverReplacesOne) {
    const std::string fresh = path("new.bmp");
    {
        NewBmpFile file(fresh.c_str());
        ASSERT_TRUE(file.created());
        EXPECT_FALSE(file.nameTaken());
        EXPECT_TRUE(file.write(pattern().data(), 10, 5));
    }
    const std::vector<std::uint8_t> encoded = encodeBmp24(pattern().data(), 10, 5);
    EXPECT_EQ(readFile(fresh), std::string(encoded.begin(), encoded.end()));

    NewBmpFile again(fresh.c_str());
    EXPECT_FALSE(again.created());
    EXPECT_TRUE(again.nameTaken());
    EXPECT_FALSE(again.write(pattern().data(), 10, 5));
    EXPECT_EQ(readFile(fresh), std::string(encoded.begin(), encoded.end()));

    fs::create_directory(path("folder.bmp"));
    NewBmpFile folder(path("folder.bmp").c_str());
    EXPECT_TRUE(folder.nameTaken());
    EXPECT_TRUE(fs::is_directory(path("folder.bmp")));

    // Without its folder the file cannot be made, yet the name is not taken: a caller can tell the
    // two failures apart.
    NewBmpFile nowhere(path("no-such-folder/x.bmp").c_str());
    EXPECT_FALSE(nowhere.created());
    EXPECT_FALSE(nowhere.nameTaken());
}

TEST_F(NewBmp, APictureNotWrittenWholeLeavesNoFile) {
    // Created, then never written.
    { NewBmpFile unused(path("unused.bmp").c_str()); }
    EXPECT_FALSE(fs::exists(path("unused.bmp")));

    // The disk fills up part way.
    if (!limitFileSize(100)) GTEST_SKIP() << "no file size limit on this system";
    // Starts as true, so the check below passes only if write() itself reported the failure.
    bool written = true;
    {
        NewBmpFile file(path("full.bmp").c_str());
        ASSERT_TRUE(file.created());
        written = file.write(pattern().data(), 10, 5);
    }
    // Lifted only after the block, so the file object is destroyed while the limit still holds.
    liftFileSizeLimit();
    EXPECT_FALSE(written);
    EXPECT_FALSE(fs::exists(path("full.bmp")));
}
