// Whole files read into memory for the loaders: every byte, up to the limit,
// whether or not the system can tell the length beforehand.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/assets/formats/file_read.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// A file of these bytes, removed with the object.
class TempFile {
public:
    explicit TempFile(const std::vector<std::uint8_t>& bytes) {
        // Named after the test too: ctest runs the tests of this file side by side.
        static int serial = 0;
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        path_ = (fs::temp_directory_path() / ("kestravon-read-" + test + "-" + std::to_string(++serial) + ".bin"))
                    .string();
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        if (f != nullptr) {
            if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
    ~TempFile() {
        std::error_code ec;
        fs::remove(path_, ec);
    }
    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
};

}  // namespace

TEST(FileRead, ReadsEveryByteUpToTheLimit) {
    struct Case {
        std::size_t size, limit;
        bool read;
    } const cases[] = {
        {0, 100, true},         {1, 100, true},           {100, 100, true},     {101, 100, false},
        {65536, 1 << 20, true}, {65537, 1 << 20, true},   {300000, 1 << 20, true}, {300000, 299999, false},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes = pattern(c.size);
        const TempFile file(bytes);
        std::vector<std::uint8_t> out{1, 2, 3};
        EXPECT_EQ(readWholeFile(file.path(), out, c.limit), c.read) << c.size << " of at most " << c.limit;
        if (c.read) EXPECT_EQ(out, bytes) << c.size;
        else EXPECT_TRUE(out.empty()) << c.size;
    }
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(readWholeFile((fs::temp_directory_path() / "kestravon-no-such-file").string().c_str(), out));
    EXPECT_FALSE(readWholeFile(nullptr, out));
}

// Sixteen-bit words hold the bytes in order; an odd length leaves the last
// word half filled, and the length read says where the file ends.
TEST(FileRead, IntoWordsKeepsTheBytesAndTheirLength) {
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{70001}}) {
        const std::vector<std::uint8_t> bytes = pattern(size);
        const TempFile file(bytes);
        std::vector<std::int16_t> words;
        std::size_t read = 99;
        ASSERT_TRUE(readWholeFile(file.path(), words, read)) << size;
        EXPECT_EQ(read, size);
        EXPECT_EQ(words.size(), (size + 1) / 2);
        const auto* got = reinterpret_cast<const std::uint8_t*>(words.data());
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), got)) << size;
    }
}

#ifdef __linux__
// A file whose length the system reports as nothing is read to its end.
TEST(FileRead, AFileOfUnknownLengthIsReadToItsEnd) {
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(readWholeFile("/proc/self/status", out));
    const std::string text(out.begin(), out.end());
    EXPECT_NE(text.find("Name:"), std::string::npos);
    EXPECT_NE(text.find("VmRSS"), std::string::npos);
}
#endif
