// The PNG and JPEG structure readers the Windows decoder checks files with:
// they accept what libpng and libjpeg decode, refuse what those refuse.
#include "platform/assets/formats/image_structure.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "image_samples.h"
#include "platform/assets/formats/image_decode.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The samples are built once and kept in a static, so the returned reference stays valid after the
// call. An unknown name fails the test and yields an empty file.
const Bytes& sample(const std::string& name) {
    static const std::vector<ImageSample> all = imageSamples();
    for (const ImageSample& s : all)
        if (s.name == name) return s.bytes;
    static const Bytes none;
    ADD_FAILURE() << "no sample " << name;
    return none;
}

// Chooses the reader by signature, treating anything that is not a PNG as a JPEG. For a PNG, width
// and height are overwritten even when the result is false, so they mean something only on
// success.
bool accepted(const Bytes& file, std::uint32_t& width, std::uint32_t& height) {
    if (hasPngSignature(file.data(), file.size())) {
        PngStructure png;
        const bool ok = readPngStructure(file.data(), file.size(), png);
        width = png.width;
        height = png.height;
        return ok;
    }
    return readJpegStructure(file.data(), file.size(), width, height);
}

TEST(ImageStructure, EverySampleIsWholeWithTheDecodersSize) {
    const std::vector<ImageSample> all = imageSamples();
    // Keeps the loop below from passing just because the list came back short or empty.
    ASSERT_GE(all.size(), 18u);
    for (const ImageSample& s : all) {
        SCOPED_TRACE(s.name);
        RgbaImage image;
        ASSERT_TRUE(decodeImage(s.bytes.data(), s.bytes.size(), image));
        std::uint32_t width = 0, height = 0;
        ASSERT_TRUE(accepted(s.bytes, width, height));
        EXPECT_EQ(width, static_cast<std::uint32_t>(image.width));
        EXPECT_EQ(height, static_cast<std::uint32_t>(image.height));
        for (std::size_t length = 0; length < s.bytes.size(); ++length) {
            // The copy ends exactly at the cut, so a read past the given length leaves the vector
            // instead of landing on the rest of the sample.
            const Bytes cut(s.bytes.begin(), s.bytes.begin() + static_cast<std::ptrdiff_t>(length));
            EXPECT_FALSE(accepted(cut, width, height)) << "cut at " << length;
        }
    }
}

TEST(ImageStructure, ColourKeysAtTheImagesDepth) {
    struct Case {
        const char* name;
        bool keyed;
        // In the image's own sample depth: 8-bit keys stay below 256, while 16-bit keys use both
        // bytes. The gray image's key is expected in all three places.
        std::uint16_t key[3];
    } cases[] = {
        {"rgb8_trns.png", true, {0, 29, 58}},
        {"rgb16_trns.png", true, {0x001D, 0x3A57, 0x7491}},
        {"gray1_trns.png", true, {0, 0, 0}},
        {"palette2_trns.png", false, {}},   // palette alpha is the decoder's
        {"rgba8.png", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes& file = sample(c.name);
        PngStructure png;
        ASSERT_TRUE(readPngStructure(file.data(), file.size(), png));
        EXPECT_EQ(png.hasColourKey, c.keyed);
        for (int k = 0; c.keyed && k < 3; ++k) EXPECT_EQ(png.key[k], c.key[k]) << k;
    }
}

// Returns the offset of the type letters, not of the length before them; the chunk's data starts 4
// further on. The search begins past the signature, so 0 can only mean not found.
std::size_t chunkAt(const Bytes& png, const char* type) {
    for (std::size_t i = 8; i + 4 <= png.size(); ++i)
        if (std::memcmp(png.data() + i, type, 4) == 0) return i;
    ADD_FAILURE() << "no " << type << " chunk";
    return 0;
}

// A bad checksum fails the image in a critical chunk; an ancillary chunk with
// one is dropped, and with it the transparency, as libpng does.
TEST(ImageStructure, DamagedChunks) {
    Bytes file = sample("rgb8_trns.png");
    const std::size_t trns = chunkAt(file, "tRNS");
    // The key is stored as two bytes per channel, so this is the low byte of red. It turns 0 into
    // 1 while the stored checksum stays the same.
    file[trns + 5] ^= 0x01;
    PngStructure png;
    ASSERT_TRUE(readPngStructure(file.data(), file.size(), png));
    EXPECT_FALSE(png.hasColourKey);
    RgbaImage image;
    ASSERT_TRUE(decodePng(file.data(), file.size(), image));
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) ASSERT_EQ(image.pixels[i], 255);

    for (const char* type : {"IHDR", "IDAT", "IEND"}) {
        // A new copy each time, so that only one chunk is damaged at once.
        Bytes damaged = sample("rgb8_adam7.png");
        damaged[chunkAt(damaged, type) + 4] ^= 0x01;   // first data byte, or IEND's checksum
        EXPECT_FALSE(readPngStructure(damaged.data(), damaged.size(), png)) << type;
        EXPECT_FALSE(decodePng(damaged.data(), damaged.size(), image)) << type;
    }
}

TEST(ImageStructure, JpegSizesAndMarkers) {
    const Bytes& good = sample("rgb_odd_size.jpg");
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(readJpegStructure(good.data(), good.size(), width, height));
    // Neither side is a multiple of 8, though JPEG codes whole blocks. The reader has to report
    // the true size and not a padded 40 by 24.
    EXPECT_EQ(width, 37u);
    EXPECT_EQ(height, 21u);

    std::size_t sof = 0;
    for (std::size_t i = 2; i + 1 < good.size() && !sof; ++i)
        if (good[i] == 0xFF && good[i + 1] == 0xC0) sof = i;
    ASSERT_NE(sof, 0u);
    Bytes zeroWidth = good;
    // The width follows the height in the frame header, at offsets 7 and 8 from the marker.
    zeroWidth[sof + 7] = zeroWidth[sof + 8] = 0;
    EXPECT_FALSE(readJpegStructure(zeroWidth.data(), zeroWidth.size(), width, height));
    Bytes stray = good;
    stray.insert(stray.begin() + static_cast<std::ptrdiff_t>(sof), 0x42);   // a byte between segments
    EXPECT_FALSE(readJpegStructure(stray.data(), stray.size(), width, height));
    RgbaImage image;
    EXPECT_FALSE(decodeJpeg(stray.data(), stray.size(), image));

    // An application segment too short for its own length field: libjpeg
    // reads on after the field, and so does the reader.
    Bytes emptyApp = good;
    // Goes in right after the two-byte start marker. A segment's length counts its own two bytes,
    // so 2 is the smallest regular value and 0 falls short of it.
    emptyApp.insert(emptyApp.begin() + 2, {0xFF, 0xE5, 0x00, 0x00});
    EXPECT_TRUE(decodeJpeg(emptyApp.data(), emptyApp.size(), image));
    EXPECT_TRUE(readJpegStructure(emptyApp.data(), emptyApp.size(), width, height));
}

}  // namespace
